#pragma once
// HostTransport: what a port context asks the host about the song position —
// whether the transport plays, where it is (host ticks with the tick offset
// added), and how late the host's MIDI output sounds. The host link answers
// it in the plug-in; tests script it. [rt] calls come on the timer thread.

#include "realtime/TimeTypes.h"

namespace ptx {

struct TransportState {
    bool playing = false;
    Tick position; // host position + tick offset
};

class HostTransport {
public:
    virtual ~HostTransport() = default;

    // [rt]
    virtual TransportState transport() const noexcept = 0;
    // [rt] Delay between sending a message and hearing it (0 when unknown).
    virtual Millis outputLatency() const noexcept = 0;
};

} // namespace ptx
