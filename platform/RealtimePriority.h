#pragma once
// Real-time scheduling for timing threads (the port contexts' timer, the
// reference host's task thread and audio clock), as sequencers run theirs:
// on a busy machine an ordinary thread wakes milliseconds late, and every
// late pass is a late note. Where the system refuses (no privilege, no
// rtprio limit) the thread simply stays ordinary.

namespace ptx {

// [any] Puts the calling thread under SCHED_FIFO at `priority` (1..99);
// false when refused.
bool raiseToRealtimePriority(int priority) noexcept;

} // namespace ptx
