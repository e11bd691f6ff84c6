#pragma once
// OutputStage: what an output context hands its due events to — the song
// engine's player for that output. The context calls deliver() for every
// due event and every posted message, and tells the stage where the song
// position is (followPosition, exactly once per dispatch of a running
// context and always before the first due event), when the position jumped
// back, and when the context stopped. The generator reaches the same player
// through send(), whose path ends in the context's sendNow().
//
// Every [rt] call comes on the thread that drives the context: the timer
// thread for a port context, the audio thread for an instrument context,
// the caller's thread for a recording context.

#include "realtime/MidiMessage.h"
#include "realtime/RtEvent.h"
#include "realtime/TimeTypes.h"

namespace ptx {

class OutputStage {
public:
    virtual ~OutputStage() = default;

    // [rt] A due event or a posted message. `muted` is set while the
    // plug-in is suspended (never for posted messages).
    virtual void deliver(const RtEvent& event, bool muted) noexcept = 0;

    // [rt] One outgoing channel message through the player's send path
    // (doubling, channel processing, velocity offset), ending in the
    // context's sendNow().
    virtual void send(MidiMessage message) noexcept = 0;

    // [rt] The song position the context has reached; the player services
    // its pending string notes and the song engine its playback here.
    virtual void followPosition(Tick position) noexcept = 0;

    // [rt] The position went back (a jump or a loop); `position` is the new one.
    virtual void positionJumpedBack(Tick position) noexcept = 0;

    // The context stopped: on the thread that drives it (a port context's
    // timer thread, which owns the port), else on the thread that stopped it.
    virtual void contextStopped() noexcept = 0;
};

} // namespace ptx
