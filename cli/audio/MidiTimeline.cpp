/*
 * Turns a MIDI file into channel messages stamped with sample frames. Tempo changes and channel
 * messages from every track are collected through MidiFileWalker, each list is stably sorted by
 * tick, and FrameClock then walks the ticks forward once, converting each to a frame. The time is
 * kept in 128-bit integers as microseconds times a million, so the only rounding is the final one
 * to the nearest frame. The clock only moves forward, so ticks must be asked in non-decreasing
 * order, which the sort gives.
 */
#include "cli/audio/MidiTimeline.h"

#include "realtime/MidiFileWalker.h"
#include "realtime/MidiTempo.h"

#include <algorithm>
#include <stdexcept>

namespace ptx::audio {

namespace {

// A tempo change: from this tick on, a quarter note lasts this many microseconds.
struct TempoAt {
    std::int64_t tick;
    std::uint32_t micros;
};

// The tick is kept beside the message until the clock has turned it into a frame.
struct TickedMessage {
    std::int64_t tick;
    TimedMessage message;
};

// Ticks to frames along the tempo changes, for ticks asked in order.
class FrameClock {
public:
    FrameClock(std::vector<TempoAt> tempos, int division, int rate)
        : tempos_(std::move(tempos)), division_(division), rate_(rate)
    {
    }

    // Each tempo change at or before the tick closes a segment: the time from tick_ to the change
    // is added at the old tempo. The rest is then added at the new tempo. Example: division 480,
    // tempo 500000, rate 44100, tick 480 gives 5e11 scaled microseconds, 22050.5 after the rate
    // and the +500000, so frame 22050.
    std::int64_t frameOf(std::int64_t tick)
    {
        while (next_ < tempos_.size() && tempos_[next_].tick <= tick) {
            // One tick lasts tempo / division microseconds; multiplying by a million before
            // dividing keeps six decimal places of that fraction.
            micros_ += Wide{tempos_[next_].tick - tick_} * tempo_ * 1000000 / division_;
            tick_ = tempos_[next_].tick;
            tempo_ = tempos_[next_].micros;
            ++next_;
        }
        // Microseconds scaled by a million to keep the fraction; the frame
        // is rounded to the nearest.
        const Wide microsE6 = micros_ + Wide{tick - tick_} * tempo_ * 1000000 / division_;
        return static_cast<std::int64_t>((microsE6 * rate_ / 1000000 + 500000) / 1000000);
    }

private:
    // Ticks times tempo times a million times the rate can pass the 64-bit range, hence the
    // 128-bit arithmetic.
    __extension__ typedef __int128 Wide;
    std::vector<TempoAt> tempos_;
    Wide division_;
    Wide rate_;
    std::size_t next_ = 0;
    std::int64_t tick_ = 0;
    // Until the first tempo change, kDefaultMicrosPerQuarter sets the time per quarter note.
    Wide tempo_ = kDefaultMicrosPerQuarter;
    Wide micros_ = 0; // at tick_, in millionths of a microsecond
};

} // namespace

MidiTimeline timelineOf(const MidiFile& file, int sampleRate)
{
    // Only a positive division counts ticks per quarter note, which FrameClock divides by.
    if (file.division <= 0)
        throw std::runtime_error("a MIDI file in SMPTE time cannot be rendered to audio");
    std::vector<TempoAt> tempos;
    std::vector<TickedMessage> ticked;
    std::int64_t lastTick = 0;
    MidiFileWalker walker(file);
    WalkedEvent e;
    while (walker.next(e)) {
        // Every event, End of Track and other metas included, can extend the end; only tempo metas
        // and channel messages are kept.
        lastTick = std::max(lastTick, e.tick);
        // A tempo meta carries a 3-byte big-endian count of microseconds per quarter; a payload of
        // any other length is skipped.
        if (e.event.isMeta() && e.event.data1 == kMetaTempo && e.event.payload.size() == 3) {
            const auto& p = e.event.payload;
            const std::uint32_t micros = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            // A zero tempo is dropped, since it would put every later tick on the same frame.
            if (micros != 0)
                tempos.push_back({e.tick, micros});
        } else if (e.event.isChannel()) {
            // The frame is left at 0 here and filled in once the ticks are sorted.
            ticked.push_back({e.tick, {0, e.event.status, e.event.data1, e.event.data2}});
        }
    }
    // Damage the walker reports throws with its description, so nothing from a damaged file is
    // rendered.
    if (walker.damage())
        throw std::runtime_error(walker.damage()->describe());
    // Tempo changes on the same tick keep their walk order, so the later one is applied last by
    // frameOf and wins.
    std::stable_sort(tempos.begin(), tempos.end(), [](const TempoAt& a, const TempoAt& b) { return a.tick < b.tick; });
    // The walk goes track after track: a stable sort by tick keeps the
    // track order among equal ticks.
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const TickedMessage& a, const TickedMessage& b) { return a.tick < b.tick; });
    FrameClock clock(std::move(tempos), file.division, sampleRate);
    MidiTimeline timeline;
    timeline.messages.reserve(ticked.size());
    // Messages come in ascending tick order, which the forward-only clock requires.
    for (TickedMessage& t : ticked) {
        t.message.frame = clock.frameOf(t.tick);
        timeline.messages.push_back(t.message);
    }
    // lastTick is at least every message tick, so asking for it last keeps the clock's order.
    timeline.endFrame = clock.frameOf(lastTick);
    return timeline;
}

} // namespace ptx::audio
