#pragma once
// HostEvents: what a host-services backend reports to the host link — the
// client events, the periodic task's callbacks and new tempo lists. The
// backend translates its host's form (exported callbacks, JACK transport
// polling) into these calls; all of them arrive on the host's one
// real-time thread, never concurrently.

#include "realtime/Meter.h"
#include "realtime/TempoMap.h"
#include "realtime/TimeTypes.h"

#include <optional>
#include <utility>
#include <vector>

namespace ptx {

// A host tempo list reduced to what the tempo map needs.
struct HostTempoList {
    std::vector<TempoListEntry> tempos; // in list order, host ticks
    std::optional<Meter> meter; // the first valid meter entry
    bool truncated = false; // the walk stopped at its bound (a looping or endless list)
};

class HostEvents {
public:
    virtual ~HostEvents() = default;

    // [rt] Client events.
    virtual void hostStopped() noexcept = 0;
    virtual void hostStarted(Tick hostTick) noexcept = 0;
    virtual void hostPositions(Tick locateTo, Tick other) noexcept = 0;
    virtual void hostTempoChanged() noexcept = 0;
    virtual void hostNewTempoList(const HostTempoList& list) noexcept = 0;

    // [rt] The periodic task.
    virtual void taskTick() noexcept = 0;
    virtual void taskLocate() noexcept = 0;
    virtual void taskRefresh() noexcept = 0;
};

} // namespace ptx
