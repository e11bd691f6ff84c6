#pragma once
// The chart's clipboard and drag formats as MIME data: chords as
// application/x-plektora-song with their MIDI as audio/midi (and, for a
// drag, text/uri-list naming the chords' MIDI file), pattern entries as
// application/x-plektora-pattern. Reading takes at most kMaxClipBytes of
// any format; more counts as nothing offered. [ui]

#include "editor/model/ChartCommands.h"

class QMimeData;

namespace ptx::editor {

inline constexpr const char* kMidiMimeType = "audio/midi";

// [ui] New MIME data holding the clip (null for an empty clip); `file`, when
// not empty, is offered as text/uri-list.
QMimeData* toMimeData(const ChartClip& clip, const std::filesystem::path& file = {});
// [ui] What MIME data offers the chart: our formats, else MIDI data, and
// the local files of its URL list.
ChartDrop fromMimeData(const QMimeData& data);
// [ui] Whether the data holds one of our two formats.
bool hasChartFormat(const QMimeData& data);

} // namespace ptx::editor
