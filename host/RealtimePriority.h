#pragma once
// Real-time scheduling for the host's own timing threads (the task thread,
// the audio clock), as sequencers run theirs: on a busy machine an ordinary
// thread wakes milliseconds late, and every late pass is a late note. Where
// the system refuses (no privilege, no rtprio limit) the thread simply stays
// ordinary.

namespace ptx::host {

// [any] Puts the calling thread under SCHED_FIFO at `priority` (1..99);
// false when refused.
bool raiseToRealtimePriority(int priority) noexcept;

} // namespace ptx::host
