#pragma once
// ConductorClock: the tick/millisecond conversions of a Standard MIDI
// File's conductor track, read once into stretches of constant tempo
// instead of walking the track's bytes for every question. A recording
// context answers its conversions here, and so does the offline renderer,
// so both place every strum millisecond on exactly the same file tick.
//
// Rounding is MidiTempo.h's: tick to milliseconds truncates the
// microseconds of each stretch, then the total to whole milliseconds;
// milliseconds to tick truncates; the nearest tick rounds halves up.
// Besides the conversions it answers the two questions a renderer that
// skips idle milliseconds asks: the first millisecond whose tick reaches a
// given tick, and the last one whose tick stays at or before it.
//
// An immutable value after construction: [any].

#include "realtime/MidiFile.h"
#include "realtime/TimeTypes.h"

#include <cstdint>
#include <vector>

namespace ptx {

class ConductorClock {
public:
    // [any] One tempo from tick 0 (500000 µs per quarter is 120 bpm).
    explicit ConductorClock(std::int16_t division, std::uint32_t microsPerQuarter = 500000);
    // [ui] The tempo events of `track` (none: 120 bpm), as MidiTempo reads them.
    ConductorClock(const MidiTrack& track, std::int16_t division);

    std::int16_t division() const noexcept { return division_; }

    // [any] As tickToMillis / millisToTick / nearestTickAt of MidiTempo.h.
    std::int64_t tickToMillis(std::int64_t tick) const noexcept;
    std::int64_t millisToTick(std::int64_t millis) const noexcept;
    std::int64_t nearestTickAt(std::int64_t millis) const noexcept;

    // [any] The same as a context counts: the millisecond of a file tick in
    // 32 bits, and the tick at a millisecond in the context's own ticks
    // (`ticksPerQuarter` a quarter).
    Millis contextMillis(std::int64_t fileTick) const noexcept;
    Tick contextTick(Millis millis, std::int32_t ticksPerQuarter) const noexcept;

    // [any] The first millisecond (not before `from`) whose millisToTick is
    // at least `tick`.
    std::int64_t firstMillisReaching(std::int64_t tick, std::int64_t from) const noexcept;
    // [any] The last millisecond whose millisToTick is at most `tick`
    // (at least `from` - 1 when even `from` lies beyond it).
    std::int64_t lastMillisWithin(std::int64_t tick, std::int64_t from) const noexcept;

private:
    __extension__ typedef __int128 Wide;
    struct Stretch {
        Wide tick = 0;
        Wide micros = 0;
        Wide tempo = 500000;
    };

    const Stretch& stretchOfTick(Wide tick) const noexcept;
    const Stretch& stretchOfMicros(Wide micros) const noexcept;
    // The first microsecond at which millisToTick-like truncation reaches `tick`.
    Wide microsReaching(Wide tick) const noexcept;

    // One tempo from tick 0 (the offline renderer's case): positive ticks
    // and moments then convert in 64 bits, without a search.
    bool singleTempo() const noexcept { return stretches_.size() <= 2 && stretches_.back().tick == 0; }
    std::int64_t tempo() const noexcept { return static_cast<std::int64_t>(stretches_.back().tempo); }
    static constexpr std::int64_t kFastLimit = std::int64_t{1} << 31; // keeps every product in 64 bits

    std::int16_t division_;
    std::vector<Stretch> stretches_; // never empty; in tick order
};

} // namespace ptx
