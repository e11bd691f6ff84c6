#pragma once
// HostLinkClient: what the host link asks of every registered plug-in
// instance. All calls come on the host's real-time thread while the link
// holds its instance-list lock; they must not block and must not register
// or unregister instances.

#include "realtime/TimeTypes.h"

namespace ptx {

class HostLinkClient {
public:
    virtual ~HostLinkClient() = default;

    // [rt] The host started playing at song tick `at` (tick offset added).
    virtual void hostStarted(Tick at) noexcept = 0;
    // [rt]
    virtual void hostStopped() noexcept = 0;
    // [rt] The host's task located to song tick `at`.
    virtual void hostLocated(Tick at) noexcept = 0;
    // [rt] Generate song ticks from..to (both included), half a quarter
    // ahead of the host.
    virtual void hostTickRange(Tick from, Tick to) noexcept = 0;

private:
    friend class HostLink;
    // The link's intrusive instance list: registering never allocates.
    HostLinkClient* prev_ = nullptr;
    HostLinkClient* next_ = nullptr;
    bool linked_ = false;
};

} // namespace ptx
