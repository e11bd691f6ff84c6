#pragma once
// MidiExport: the whole song as a Standard MIDI File, played offline through
// the same rendering as real-time playback (song/OfflineRenderer.h), with a
// player of its own, so the real-time player never notices.
//
// Two forms of the file, both format 1, two tracks, 240 ticks per quarter,
// the second track holding every message the player sends:
//   - the plug-in's export (MidiExportForm::plugin): the first track holds
//     only its End of Track. The ticks are musical time and the host places
//     them at its own tempo, so strum milliseconds convert at the host's
//     tempo (120 bpm when there is none). Knobs 14 to 16 (transpose,
//     velocity offset, time shift) apply as on any output. The note track
//     ends with its last message.
//   - the player's file (MidiExportForm::playerFile): a file that plays
//     right on its own. The first track holds the song's name, its tempo
//     (songTempo) and the chart's meter changes at their ticks; the second
//     starts with the output channel setup a port would receive when
//     playback starts (bank, program, volume, pan, chorus, reverb, as the
//     Knobs ask), and the strum milliseconds convert at the song's tempo.
//     Both tracks end at the song's end.
// The song ends at the end of its last pattern entry; without entries the
// note track holds no notes. [ui]

#include <cstdint>
#include <functional>
#include <string>

namespace ptx {

class ByteStream;
class ChartData;
class MidiFile;
class SongEngine;

// [any] The tempo a song plays at on its own, in beats per minute: the
// chart settings' number (a text chart's `tempo:`) when it is one from 20 to
// 400, else 120.
std::int32_t songTempo(const ChartData& chart);

struct MidiExportForm {
    bool playerFile = false;
    std::int32_t bpm = 120;   // the tempo strum milliseconds convert at
    std::string name;          // the player's file: the first track's name (none when empty)

    // [any]
    static MidiExportForm plugin(std::int32_t hostBpm = 120) { return {false, hostBpm, {}}; }
    // [ui] The song's tempo; `name` is the chart's title, else `fallbackName`.
    static MidiExportForm playerFileOf(const SongEngine& engine, const std::string& fallbackName = {});
};

// [ui] The file in memory. progress(done, total) in chart ticks, may be
// empty. `refused` (may be null) counts the messages the file could not
// hold (a system message a song's Knobs ask for; memory running out).
MidiFile renderSongAsMidiFile(SongEngine& engine, const MidiExportForm& form = {},
                              const std::function<void(std::int32_t, std::int32_t)>& progress = {},
                              std::uint64_t* refused = nullptr);

// [ui] The file written to a stream. Throws StreamError when the stream fails.
void exportSongToMidi(SongEngine& engine, ByteStream& stream, const MidiExportForm& form = {},
                      const std::function<void(std::int32_t, std::int32_t)>& progress = {});

} // namespace ptx
