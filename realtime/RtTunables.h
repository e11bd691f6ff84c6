#pragma once
// RtTunables: the "Undocumented" profile values of the real-time engine,
// read (and clamped) once when a context opens, turned into the sizes each
// kind of context allocates. [ui]

#include "platform/Profile.h"
#include "realtime/Config.h"
#include "realtime/RtContext.h"

#include <cstdint>

namespace ptx {

struct RtTunables {
    std::int32_t portRing = config::kPortRingSize.defaultValue;
    std::int32_t portQueue = config::kPortQueueSize.defaultValue;
    std::int32_t portSideQueue = config::kPortSideQueueSize.defaultValue;
    std::int32_t timerApproxLimit = config::kTimerApproxLimit.defaultValue; // 1/24 quarter notes
    std::int32_t instrumentRing = config::kInstrumentRingSize.defaultValue;
    std::int32_t instrumentQueue = config::kInstrumentQueueSize.defaultValue;
    std::int32_t instrumentStepMs = config::kInstrumentStepMs.defaultValue;

    // [ui]
    static RtTunables fromProfile(const Profile& profile)
    {
        return RtTunables{profile.tunable(config::kPortRingSize),      profile.tunable(config::kPortQueueSize),
                          profile.tunable(config::kPortSideQueueSize), profile.tunable(config::kTimerApproxLimit),
                          profile.tunable(config::kInstrumentRingSize), profile.tunable(config::kInstrumentQueueSize),
                          profile.tunable(config::kInstrumentStepMs)};
    }

    // [any] Values set in code are clamped as well.
    ContextCapacities port() const noexcept
    {
        return {config::kPortRingSize.clamp(portRing), config::kPortQueueSize.clamp(portQueue),
                config::kPortSideQueueSize.clamp(portSideQueue)};
    }
    ContextCapacities instrument() const noexcept
    {
        // The instrument context's side queue is not tunable; it follows its event queue.
        const std::int32_t queue = config::kInstrumentQueueSize.clamp(instrumentQueue);
        return {config::kInstrumentRingSize.clamp(instrumentRing), queue, queue};
    }
    std::int32_t approxLimit() const noexcept { return config::kTimerApproxLimit.clamp(timerApproxLimit); }
    std::int32_t stepMs() const noexcept { return config::kInstrumentStepMs.clamp(instrumentStepMs); }
};

} // namespace ptx
