#pragma once
// MidiExport: the whole song as a Standard MIDI File, played offline through
// the same rendering as real-time playback (the engine's renderPatternTrack,
// chord tracking, strum generator and send path), with a player of its own
// into a recording context, so the real-time player never notices.
//
// The file: format 1, two tracks, 240 ticks per quarter; the first track holds
// only its End of Track (the file's ticks are musical time; the host places
// them at its own tempo); the second every message the player sends. Knobs 14
// to 16 (transpose, velocity offset, time shift) apply as on any output. The
// song ends at the end of its last pattern entry; without entries the file
// has two empty tracks. [ui]

#include <cstdint>
#include <functional>

namespace ptx {

class ByteStream;
class SongEngine;

// Rendering proceeds in blocks of this many ticks (240 per quarter); progress
// is reported after each.
inline constexpr std::int32_t kExportBlockTicks = 960;

// [ui] Throws StreamError when the stream fails. progress(done, total) in
// chart ticks, may be empty.
void exportSongToMidi(SongEngine& engine, ByteStream& stream,
                      const std::function<void(std::int32_t, std::int32_t)>& progress = {});

} // namespace ptx
