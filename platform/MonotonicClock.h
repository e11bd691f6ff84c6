#pragma once
// MonotonicClock: milliseconds since the process epoch (the moment the
// program started), never going back. The real-time engine reads its time
// only through this interface, so tests can drive time by hand with
// ManualClock and replay exactly the same schedule every run.

#include <atomic>
#include <cstdint>

namespace ptx {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // [any]
    virtual std::int64_t nowMillis() const noexcept = 0;
};

// CLOCK_MONOTONIC, counted from the process epoch.
class SystemClock final : public MonotonicClock {
public:
    // [any] The process-wide system clock.
    static SystemClock& instance() noexcept;
    // [rt]
    std::int64_t nowMillis() const noexcept override;
    // [any] A time of this clock as microseconds of CLOCK_MONOTONIC itself,
    // the time line other processes (a host, JACK) share.
    static std::int64_t monotonicMicros(std::int64_t millis) noexcept;
};

// Time that moves only when told to (tests, offline rendering).
class ManualClock final : public MonotonicClock {
public:
    explicit ManualClock(std::int64_t start = 0) noexcept : now_(start) {}
    // [any]
    std::int64_t nowMillis() const noexcept override { return now_.load(std::memory_order_acquire); }
    void set(std::int64_t millis) noexcept { now_.store(millis, std::memory_order_release); }
    void advance(std::int64_t millis) noexcept { now_.fetch_add(millis, std::memory_order_acq_rel); }

private:
    std::atomic<std::int64_t> now_;
};

} // namespace ptx
