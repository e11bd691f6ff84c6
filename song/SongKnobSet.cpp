/*
 * Passes each Knob change first to the player, when one is set, and then to every listener slot
 * that holds a listener. Listeners claim and release slots by compare-and-swap, so none of these
 * paths locks or allocates.
 */
#include "song/SongKnobSet.h"

#include "song/Player.h"

namespace ptx {

bool SongKnobSet::addListener(KnobListener* listener) noexcept
{
    for (auto& slot : listeners_) {
        KnobListener* expected = nullptr;
        // Only an empty slot is claimed, so adding a listener twice fills two slots and it hears
        // each change twice.
        if (slot.compare_exchange_strong(expected, listener, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void SongKnobSet::removeListener(KnobListener* listener) noexcept
{
    for (auto& slot : listeners_) {
        KnobListener* expected = listener;
        slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
}

void SongKnobSet::knobChanged(int index) noexcept
{
    if (Player* player = player_.load(std::memory_order_acquire))
        player->knobChanged(index);
    for (auto& slot : listeners_)
        if (KnobListener* listener = slot.load(std::memory_order_acquire))
            listener->knobChanged(index);
}

} // namespace ptx
