#pragma once
// A chord symbol as the chart draws it: the root letter, a small sharp or
// flat glyph, then the type name with its markup — '.' raises what follows
// by a third of the text height (superscript), ',' returns to the baseline,
// '-' advances 2 pixels, '[' and ']' return to the baseline and remember the
// pen, '/' raises the next alteration above the previous one from the
// remembered pen — and a slash bass. User chords show their name in plain
// text; a chord without a root shows "NC". [ui]

#include "editor/model/DrawList.h"

namespace ptx {
struct Chord;
}

namespace ptx::editor {

class TextMetrics;

// [ui] Appends the symbol's operations with its baseline starting at
// `origin`; returns the right edge of what was drawn.
int drawChordSymbol(const Chord& chord, Point origin, const TextMetrics& metrics, DrawList& out);
// [ui] The width the symbol takes, without drawing it.
int chordSymbolWidth(const Chord& chord, const TextMetrics& metrics);

} // namespace ptx::editor
