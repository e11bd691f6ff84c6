#pragma once
// The voice balance of a stroke: how loud each string sounds relative to the
// stroke's velocity. The centre voice keeps the velocity; the voices above
// and below it move away from it step by step, by a balance that itself
// depends on how hard the stroke is (a curve over the input velocity through
// up to three points), on the direction and muting of the strum, and on how
// many voices each side has. Integer arithmetic in a fixed order.

namespace ptx {

class KnobSet;

// Which balance Knobs a note uses.
enum class BalanceKind : int {
    Normal = 0,
    Muted = 1,
    Slow = 2,
    Strings = 3, // single strings, basses and graces
};

// [rt] The velocity of the voice at `position` (0 = the highest voice of the
// stroke) among `voices`, for the stroke velocity `velocity` (add velocities
// included). Not limited: the note scheduler limits to 1..127.
int voiceVelocity(const KnobSet& knobs, int position, int voices, int velocity, bool up, BalanceKind kind) noexcept;

} // namespace ptx
