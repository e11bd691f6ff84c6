#pragma once
// The song played through the real-time path, to hold the offline renderer
// against. Both references record into a real RecordingContext (a stepping
// context: the clock moves in 1 ms steps and the player follows after
// each):
//   - renderInPeriods: the song engine's own real-time player and chord
//     tracker, driven in 1 ms periods as a timer would (render the range,
//     advance the context), started the way playback starts on a port;
//   - renderInBlocks: the MIDI export as it was built on the recording
//     context — a player, tracker and stage of its own, 960-tick blocks —
//     whose bytes the plug-in's export must keep.
// Auto audition is switched off first: an audition is no part of the song.

#include "platform/ByteStreams.h"
#include "realtime/RecordingContext.h"
#include "song/ChordTracker.h"
#include "song/PendingVoicing.h"
#include "song/SongEngine.h"
#include "song/SongEngineStage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ptx::test {

inline constexpr int kAutoAuditionKnob = 83;

// The file of the real-time player at `bpm`, its note track ending with the
// last message.
inline std::vector<std::uint8_t> renderInPeriods(SongEngine& engine, std::int32_t bpm)
{
    engine.knobs().setValue(kAutoAuditionKnob, 0);
    RecordingContext rec(std::int16_t(kSongTicksPerQuarter), kSongTicksPerQuarter);
    rec.setMeterKeyTempo(Meter{}, 0, bpm * 100);
    engine.attachContext(rec);
    const Tick end{engine.songEndTick()};
    rec.start();
    engine.start(Tick{0});
    rec.advanceToTick(Tick{0}, true); // playback starts: the player follows before the first stroke
    if (end > Tick{0}) {
        for (std::int32_t ms = 0;; ++ms) {
            const Tick target = std::min(rec.millisToTick(Millis{ms + 1}), end);
            const Tick last = std::min(target, end - Tick{1});
            engine.renderRange(last, last, rec); // renders from where the last period ended
            rec.advanceToTick(target, true);
            if (target == end)
                break;
        }
    }
    engine.stop();
    rec.stop();
    ByteArrayStream out;
    rec.finish(out);
    engine.detachContext();
    return out.bytes();
}

// The plug-in's export as the recording context rendered it (120 bpm).
inline std::vector<std::uint8_t> renderInBlocks(SongEngine& engine)
{
    engine.knobs().setValue(kAutoAuditionKnob, 0);
    PendingVoicing pending;
    ChordTracker tracker(engine.chart(), engine.knobs(), pending, nullptr);
    Player player(engine.knobs());
    SongEngineStage stage(engine, player, tracker, pending);
    RecordingContext rec(std::int16_t(kSongTicksPerQuarter), kSongTicksPerQuarter);
    struct Source final : RtSource {
        bool playing() const noexcept override { return true; }
        void displayEvent(std::uint32_t) noexcept override {}
    } source;
    rec.setTranspose(std::int8_t(engine.knobs().value(14)));
    rec.setVelocityOffset(std::int8_t(engine.knobs().value(15)));
    rec.setTimeShift(engine.knobs().value(16));
    rec.open(source, stage);
    stage.attach(&rec);
    stage.setTracking(true);
    stage.setAutoAudition(false);
    rec.start();
    const std::int32_t end = engine.songEndTick();
    if (end > 0) {
        const auto lock = engine.chart().lock();
        const Tick offset = rec.timeShift();
        Tick from{std::min(0, offset.value)};
        const Tick last{end - 1};
        while (from <= last) {
            Tick windowEnd = std::min(from + Tick{959}, last);
            engine.renderPatternTrack(from, rec, offset, kSongTicksPerQuarter, windowEnd);
            windowEnd = std::max(windowEnd, from);
            rec.advanceToTick(windowEnd, true);
            from = windowEnd + Tick{1};
        }
        rec.advanceToTick(Tick{end}, true);
    }
    player.contextStopped();
    ByteArrayStream out;
    rec.finish(out);
    rec.close();
    stage.attach(nullptr);
    return out.bytes();
}

} // namespace ptx::test
