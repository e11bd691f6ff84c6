#pragma once
// SongKnobSet: the Knob values of one song engine. Every change is forwarded
// to the real-time player (which reacts to the output channel Knobs at its
// next follow) and to the listeners the engine and its front ends register
// (the song engine copies transpose, velocity offset and time shift into its
// output context; an editor repaints its panels).
//
// Notifications come on the thread that made the change: the UI thread for
// values, the real-time side for runtime values. Listener slots are fixed
// atomics, so the real-time side walks them without a lock or allocation.

#include "knobs/KnobSet.h"

#include <array>
#include <atomic>

namespace ptx {

class Player;

class KnobListener {
public:
    virtual ~KnobListener() = default;
    // [any] Must neither block nor allocate (it may come on the real-time side).
    virtual void knobChanged(int index) noexcept = 0;
};

class SongKnobSet final : public KnobSet {
public:
    static constexpr int kMaxListeners = 4;

    using KnobSet::KnobSet;

    // [ui] The player that hears every change (null: none).
    void setPlayer(Player* player) noexcept { player_.store(player, std::memory_order_release); }
    // [ui] False when every slot is taken.
    bool addListener(KnobListener* listener) noexcept;
    void removeListener(KnobListener* listener) noexcept;

protected:
    void knobChanged(int index) noexcept override;

private:
    std::atomic<Player*> player_{nullptr};
    std::array<std::atomic<KnobListener*>, kMaxListeners> listeners_{};
};

} // namespace ptx
