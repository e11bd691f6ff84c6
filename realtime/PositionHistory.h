#pragma once
// PositionHistory: where the host's song position was at each millisecond,
// so that a port context can play at the position of (now - output latency)
// — the host's MIDI output sounds that much later than it reports. The host
// position moves in coarse steps (once per host task period or audio block);
// the history holds the last position while the host reports no new one,
// and when it does, redraws the milliseconds since the previous change on
// the line to the new position. With an output latency longer than the
// host's reporting period the context thus reads a smoothly moving position.
// A jump back, or a step forward larger than the interpolation limit (a
// locate), is taken at once.
//
// One entry per millisecond in a ring of at least kPositionHistoryMin
// entries, allocated by reset(). Used by the timer thread only. [rt] unless
// marked.

#include "realtime/TimeTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ptx {

class PositionHistory {
public:
    // [ui] Room for `latency` milliseconds back (at least the minimum
    // history); false when the allocation failed.
    bool reset(Millis latency);

    // Forgets the past: the next record() starts afresh.
    void restart() noexcept { started_ = false; }

    // Records the host position `host` seen at `now`. `limit` is the largest
    // step forward that is interpolated.
    void record(Millis now, Tick host, Tick limit) noexcept;

    // The position at `now - latency`; the oldest known one when the history
    // does not reach that far back, the host position before any record.
    Tick at(Millis now, Millis latency) const noexcept;

    // [any]
    std::size_t length() const noexcept { return size_; }

private:
    Tick& entry(std::int64_t ms) noexcept { return entries_[static_cast<std::size_t>(ms) % size_]; }
    Tick entry(std::int64_t ms) const noexcept { return entries_[static_cast<std::size_t>(ms) % size_]; }
    void fill(std::int64_t from, std::int64_t to, Tick value) noexcept;
    void ramp(std::int64_t from, std::int64_t to, Tick host) noexcept;

    std::unique_ptr<Tick[]> entries_;
    std::size_t size_ = 0;
    bool started_ = false;
    std::int64_t first_ = 0;      // oldest millisecond recorded since the restart
    std::int64_t lastFilled_ = 0; // newest millisecond recorded
    std::int64_t changeTime_ = 0; // where the host position last changed
    Tick changePosition_;
    Tick lastHost_;
};

} // namespace ptx
