#include "platform/MonotonicClock.h"

#include <time.h>

namespace ptx {

namespace {

std::int64_t monotonicMillis() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Taken during static initialisation, so the real-time path never meets a
// first-use guard.
const std::int64_t gEpoch = monotonicMillis();

} // namespace

SystemClock& SystemClock::instance() noexcept
{
    static SystemClock clock;
    return clock;
}

std::int64_t SystemClock::nowMillis() const noexcept
{
    return monotonicMillis() - gEpoch;
}

std::int64_t SystemClock::monotonicMicros(std::int64_t millis) noexcept
{
    return (millis + gEpoch) * 1000;
}

} // namespace ptx
