#pragma once
// The reference host's clock: microseconds on CLOCK_MONOTONIC. Every part of
// the host (transport, task thread, audio blocks, recording) reads this one
// clock, so a recorded note and the song position it was played at are
// measured against the same time line. Finer than the plug-in's millisecond
// clock on purpose: the recording must not add its own rounding.

#include <cstdint>

namespace ptx::host {

// [any]
std::int64_t nowMicros() noexcept;

// [any] Sleeps until `deadline` (nowMicros() time line); returns at once when
// it has passed.
void sleepUntilMicros(std::int64_t deadline) noexcept;

} // namespace ptx::host
