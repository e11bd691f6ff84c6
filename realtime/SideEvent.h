#pragma once
// SideEvent: a song-engine notification that must happen at a song position.
// The song engine alone gives `item` its meaning; the scheduler only keeps
// side events in time order next to the events and hands them back when
// their tick is due. [any]

#include "realtime/TimeTypes.h"

#include <cstdint>

namespace ptx {

struct SideEvent {
    std::uint32_t item = 0;
    Tick tick;

    friend constexpr bool operator==(const SideEvent&, const SideEvent&) noexcept = default;
};

} // namespace ptx
