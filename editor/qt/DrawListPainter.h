#pragma once
// Rasterises the model's draw list with a QPainter: the chart widget paints
// into an off-screen pixmap with it, plektora-draw into an image or a PDF.
// Our own glyphs (clef, meter digits, accidentals, note heads) are vector
// shapes drawn here. [ui]

#include "editor/model/DrawList.h"

class QPainter;

namespace ptx::editor {

class QtTextMetrics;

void paintDrawList(QPainter& painter, const DrawList& list, const QtTextMetrics& fonts);

} // namespace ptx::editor
