#include "song/PendingVoicing.h"

namespace ptx {

void PendingVoicing::publishLocked(const StrumVoicing& voicing) noexcept
{
    slots_[back_] = voicing;
    // The filled slot goes to the middle; whatever was there (taken or not)
    // becomes the writers' next slot.
    const std::uint8_t old = middle_.exchange(std::uint8_t(back_ | kFresh), std::memory_order_acq_rel);
    back_ = std::uint8_t(old & kIndex);
    changes_.fetch_add(1, std::memory_order_release);
}

bool PendingVoicing::tryPublish(const StrumVoicing& voicing) noexcept
{
    if (writing_.test_and_set(std::memory_order_acquire))
        return false;
    publishLocked(voicing);
    writing_.clear(std::memory_order_release);
    return true;
}

void PendingVoicing::publish(const StrumVoicing& voicing) noexcept
{
    while (writing_.test_and_set(std::memory_order_acquire)) {
        // The real-time writer holds the slot for one copy only.
    }
    publishLocked(voicing);
    writing_.clear(std::memory_order_release);
}

bool PendingVoicing::take(StrumVoicing& out) noexcept
{
    if ((middle_.load(std::memory_order_acquire) & kFresh) == 0)
        return false;
    const std::uint8_t old = middle_.exchange(front_, std::memory_order_acq_rel);
    front_ = std::uint8_t(old & kIndex);
    out = slots_[front_];
    return true;
}

} // namespace ptx
