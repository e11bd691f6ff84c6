#pragma once
// JackTransportSource: JACK transport as the source the host transport
// follows with `--jack`. The position is JACK's current transport frame
// (extrapolated by JACK from its last cycle) in seconds at the server's
// sample rate; a timebase master's BBT tempo, when it gives a valid one, is
// the tempo it announces. Meter and bar numbers of the master are not used:
// the song keeps its own meter.

#include "host/TransportSource.h"

#include <jack/jack.h>

namespace ptx::host {

class JackTransportSource final : public TransportSource {
public:
    // [ui] `client` stays open for the source's life.
    explicit JackTransportSource(jack_client_t* client) noexcept : client_(client) {}

    // [any] jack_transport_query and jack_get_current_transport_frame, both
    // allowed on any thread; "starting" (slow-sync clients still getting
    // ready) counts as not rolling yet.
    SourceState query() noexcept override;
    // [ui]
    void start() noexcept override;
    void stop() noexcept override;
    void locate(double seconds) noexcept override;

private:
    jack_client_t* client_;
};

} // namespace ptx::host
