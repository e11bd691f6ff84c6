#pragma once
// ChordTracker: keeps the chord in force in step with the song position.
// Each follow looks at the chart position of hostTick + the push offset (knob
// 76 `CHPs` milliseconds converted to ticks at the tempo there), so every
// chord change takes effect that much before its slot; when the chord found
// there starts later than the current one, or the position went backwards (a
// locate), it becomes the chord in force: its voicing is published as the
// pending voicing and the chart view hears of it through a display event
// (kind 5, slot + 32 × measure in the upper three bytes).
//
// A push request (the keyboard's push key or controller, knob 78) brings the
// next chord in at once when it lies within knob 77's window (a percentage
// of the shorter of beat and slot) plus knob 76 ms of the current tick; it is
// ignored before a no-chord or when no chord follows.
//
// One tracker per player: the real-time one and the export's own. All [rt]
// unless marked: noexcept, no allocation, the chart taken with tryLock; a
// busy chart leaves the state as it was and the next follow tries again.

#include "chords/GuitarVoicing.h"
#include "realtime/TimeTypes.h"
#include "song/ChartPosition.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ptx {

class ChartData;
class KnobSet;
class PendingVoicing;
class RtContext;
class TempoMap;
struct ChordEntry;

inline constexpr std::uint8_t kChartPositionDisplay = 5;

// [any] The display event of a chart position.
constexpr std::uint32_t chartPositionDisplay(ChartPosition p) noexcept
{
    const auto packed = std::uint32_t(p.slot) + 32u * std::uint32_t(p.measure);
    return kChartPositionDisplay | ((packed & 0xFFFFFF) << 8);
}

// Where the tracker's display events go (the song engine). [any]
class ChordDisplay {
public:
    virtual ~ChordDisplay() = default;
    virtual void displayEvent(std::uint32_t item) noexcept = 0;
};

class ChordTracker {
public:
    ChordTracker(const ChartData& chart, const KnobSet& knobs, PendingVoicing& pending, ChordDisplay* display) noexcept;

    // [any] Forgets the chord in force and the push cache (playback
    // starts); done by the tracking thread at its next follow, so the state
    // has one writer.
    void requestReset() noexcept { resetRequested_.store(true, std::memory_order_release); }

    // Follows the song position of `context` (host ticks). True when a new
    // chord came into force.
    bool follow(Tick hostTick, const RtContext& context) noexcept;

    // Makes the chord in force at `position` the pending chord at once.
    // `tryOnly`: the real-time caller (tryLock); otherwise the UI waits for
    // the chart lock. False when the chart was busy or the position invalid.
    bool gotoChordAt(ChartPosition position, bool tryOnly = true) noexcept;

    // The push request at the context's position. True when granted.
    bool pushChordChange(const RtContext& context) noexcept;

    // The push offset in host ticks at `hostTick` (cached until the tempo,
    // the resolution or knob 76 changes).
    Tick pushOffset(Tick hostTick, const RtContext& context) noexcept;

    // [any] The chord in force: its position (measure -1 before the first).
    ChartPosition currentChord() const noexcept;

    // [any] The rule behind pushOffset, uncached: knob 76's `knobMs` after
    // the moment of `hostTick`, in host ticks along the context's
    // conversions. The offline renderer's chord cursor uses it too.
    static Tick pushOffsetAt(Tick hostTick, std::int32_t knobMs, const RtContext& context) noexcept;
    // [any] Whether the chord entry in force at the followed position (it
    // starts at `entryTick`, 240 per quarter) takes over from the current
    // one (at `currentTick`): when none is in force yet, when it starts
    // later, or after a move back unless it is the same chord.
    static bool takesChord(bool haveChord, bool movedBack, std::int32_t entryTick, std::int32_t currentTick) noexcept;

    // [ui] The tempo map behind the context's conversions, when there is one:
    // the push offset is then cached up to the next tempo change. Without it
    // (a recording, whose tempo never changes) it is cached for good.
    void setTempoMap(const TempoMap* map) noexcept { tempoMap_ = map; }

private:
    void resetIfRequested() noexcept;
    bool takeChord(const ChordEntry* entry, ChartPosition shown) noexcept;

    const ChartData& chart_;
    const KnobSet& knobs_;
    PendingVoicing& pending_;
    ChordDisplay* display_;
    const TempoMap* tempoMap_ = nullptr;

    std::atomic<bool> resetRequested_{false};
    std::atomic<std::int32_t> current_{-1}; // packed chord position, -1 none
    std::int32_t currentTick_ = -1;         // the chord's start at 240 per quarter
    ChartPosition lastFollowed_{-1, -1};
    bool haveChord_ = false;
    bool retry_ = false;                    // a publish lost to the UI writer
    ChartPosition retryAt_{};

    struct PushCache {
        bool valid = false;
        std::int32_t knobMs = 0;
        std::int32_t ticksPerQuarter = 0;
        Tick from;   // the cache holds for host ticks [from, until)
        Tick until;
        Tick offset;
        std::uint64_t mapVersion = 0;
    } push_;
};

} // namespace ptx
