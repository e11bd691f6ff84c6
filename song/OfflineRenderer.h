#pragma once
// OfflineRenderer: a song played alone from its start to its end, as fast
// as the machine goes — the MIDI export and `plektora render`. It plays
// exactly what real-time playback plays (the same pattern track rendering,
// chord tracking rule, player, manual play and strum generator), but it
// owns everything it touches, so it works without the real-time side's
// locks and searches:
//   - the pattern track is rendered window after window with a cursor that
//     only moves forward, into a buffer of pending events kept in the order
//     an output context's queue keeps them;
//   - chord tracking walks the chord entries with a cursor and tells where
//     the next chord comes in;
//   - the clock does not tick through every millisecond. Real-time playback
//     moves it in 1 ms steps and lets the player follow after each; here it
//     jumps straight to the next step at which something happens — a string
//     due to start or end, a chord taking over, a delayed stroke of manual
//     play, the step after a delivery — and to each event's tick, with the
//     position and clock a stepping context would have there. The steps it
//     leaves out would have found nothing to do.
// The player's messages go to an OfflineContext, which writes the note
// track at the file ticks a recording context would choose.
//
// The chart is locked once for the whole render (the real-time side skips
// its blocks meanwhile, as it does while the editor holds the chart). [ui]

#include "realtime/MidiFile.h"
#include "realtime/TimeTypes.h"

#include <cstdint>
#include <functional>

namespace ptx {

class SongEngine;

struct OfflineRenderSettings {
    // The tempo the strum milliseconds convert at (500000: 120 bpm).
    std::uint32_t microsPerQuarter = 500000;
    // Start the way playback starts on a port: the player follows once
    // before the first stroke and sends the output channel setup its Knobs
    // ask for (bank, program, volume, pan, chorus, reverb). Off, the player
    // sends only what the export of the plug-in sends.
    bool playbackStart = false;
};

struct OfflineRender {
    MidiTrack notes;          // every message the player sent (no End of Track yet)
    std::int32_t endTick = 0; // where the song ends, 240 per quarter
    std::uint64_t refused = 0; // messages that could not be written (out of memory, not a channel message)
};

// Rendering proceeds in windows of this many ticks (240 per quarter);
// progress is reported after each.
inline constexpr std::int32_t kOfflineWindowTicks = 4 * 960;

// [ui] Renders the whole song: from tick 0 (earlier when the time shift Knob
// moves strokes before it) to the end of the last pattern entry, then every
// string still sounding ends there. progress(done, total) in chart ticks,
// may be empty.
OfflineRender renderSongOffline(SongEngine& engine, const OfflineRenderSettings& settings,
                                const std::function<void(std::int32_t, std::int32_t)>& progress = {});

} // namespace ptx
