#pragma once
// PendingVoicing: the hand-over of a chord change to the strum generator.
// Whoever changes the chord in force (chord tracking and the push request on
// the real-time thread, the chart view's audition on the UI thread) publishes
// the new chord's voicing here and the change is counted; the player's thread
// takes the latest one over before its next stroke.
//
// Lock-free single slot, built as a triple buffer: three voicings, one the
// writer fills, one the reader holds, and one in the middle that the two
// exchange atomically. Nothing is ever read while it is written, so there is
// no torn voicing and no data race. Only the newest voicing matters; an
// older one the reader never took is simply overwritten.
//
// Two threads may write. They share the writer's slot through a flag taken
// with a single try: the real-time writer never waits (publish() then
// reports false and the caller tries again at its next follow), the UI writer
// spins for the few nanoseconds a copy of a voicing takes.

#include "strum/StrumVoicing.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ptx {

class PendingVoicing {
public:
    PendingVoicing() noexcept = default;
    PendingVoicing(const PendingVoicing&) = delete;
    PendingVoicing& operator=(const PendingVoicing&) = delete;

    // [rt] Publishes a voicing and counts the change. False when the other
    // writer held the slot: nothing was published.
    bool tryPublish(const StrumVoicing& voicing) noexcept;
    // [ui] Publishes, waiting for the real-time writer if it is in the slot.
    void publish(const StrumVoicing& voicing) noexcept;

    // [rt] The reader: true and the voicing when a change was published
    // since the last take.
    bool take(StrumVoicing& out) noexcept;

    // [any] Changes published so far (wraps around).
    std::uint32_t changeCount() const noexcept { return changes_.load(std::memory_order_acquire); }

private:
    static constexpr std::uint8_t kFresh = 0x4; // the middle slot holds an untaken voicing
    static constexpr std::uint8_t kIndex = 0x3;

    void publishLocked(const StrumVoicing& voicing) noexcept;

    std::array<StrumVoicing, 3> slots_{};
    std::uint8_t back_ = 0;                // the writers' slot (under writing_)
    std::uint8_t front_ = 1;               // the reader's slot
    std::atomic<std::uint8_t> middle_{2};  // index | kFresh
    std::atomic_flag writing_ = ATOMIC_FLAG_INIT;
    std::atomic<std::uint32_t> changes_{0};
};

} // namespace ptx
