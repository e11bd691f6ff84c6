/*
 * Reads and sleeps on CLOCK_MONOTONIC in whole microseconds, the single time line that the host's
 * parts share.
 */
#include "host/HostClock.h"

#include <cerrno>
#include <ctime>

namespace ptx::host {

std::int64_t nowMicros() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are truncated, not rounded, to microseconds.
    return std::int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

void sleepUntilMicros(std::int64_t deadline) noexcept
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1000000);
    ts.tv_nsec = static_cast<long>(deadline % 1000000) * 1000;
    // An absolute sleep interrupted by a signal is restarted with the same deadline, so the wake
    // time does not drift.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace ptx::host
