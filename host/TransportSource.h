#pragma once
// TransportSource: a transport outside the host that the host transport
// follows instead of its own clock — JACK transport with `--jack`. The host
// transport asks it for its state on every pass of the task thread and
// turns what changed (started, stopped, relocated) into the client events
// the plug-in expects; the host's own transport commands become requests to
// the source, so the state has one owner.

#include <cstdint>

namespace ptx::host {

// The source's state at the moment it was asked.
struct SourceState {
    bool rolling = false;
    double seconds = 0;           // position from the source's start, now
    double sinceCycle = 0;        // of which played since the source's last cycle began
    std::int32_t tempoMilli = 0;  // the tempo it announces (1/1000 bpm); 0: none
};

class TransportSource {
public:
    virtual ~TransportSource() = default;
    // [any] Never blocks.
    virtual SourceState query() noexcept = 0;
    // [ui] Requests; the source carries them out in its own time, and the
    // host transport learns the outcome from query() like any other change.
    virtual void start() noexcept = 0;
    virtual void stop() noexcept = 0;
    virtual void locate(double seconds) noexcept = 0;
};

} // namespace ptx::host
