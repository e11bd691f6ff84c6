#pragma once
// PluginOutput: the output side of one instance — the port context every
// instance keeps for its whole life, the port it sends to, and the output
// choice (name and item) with the rest of the song's output block.
//
// The host MIDI output has a context of its own (HostMidiContext, on the
// audio clock) whose messages collect in the block's VstEvents list; the
// plug-in attaches whichever context the choice needs to the song engine.
//
// Hosting an instrument is not part of this side: an instrument choice is
// kept (and written back with the song) but the port context goes inactive,
// so the instance stays silent until a port is chosen.

#include "plugin/HostMidiContext.h"
#include "plugin/HostMidiEvents.h"
#include "plugin/PortSwitch.h"
#include "plugin/outputs/OutputBlock.h"
#include "plugin/outputs/OutputSelection.h"
#include "realtime/PortContext.h"

#include <cstdint>
#include <vector>

namespace ptx {

class HostLink;
class InstrumentList;
class Prompter;
class RtTimer;

class PluginOutput {
public:
    // [ui] The port context over the link's tempo map and transport, not yet
    // opened (the song engine opens it); it sends to no port until select().
    PluginOutput(HostLink& link, RtTimer& timer, const InstrumentList* instruments);
    PluginOutput(const PluginOutput&) = delete;
    PluginOutput& operator=(const PluginOutput&) = delete;

    PortContext& context() noexcept { return context_; }            // [any]
    HostMidiContext& hostMidiContext() noexcept { return hostMidiContext_; } // [any]
    HostMidiEvents& hostMidiEvents() noexcept { return hostMidiEvents_; }    // [any]
    // [ui] Whether and where the output list offers the host MIDI output
    // (from the host's answer to canDo "receiveVstMidiEvent").
    void setHostMidiOffer(HostMidiOffer offer) noexcept { hostMidiOffer_ = offer; }
    HostMidiOffer hostMidiOffer() const noexcept { return hostMidiOffer_; }
    MidiPort& port() const noexcept { return switch_.selected(); }  // [any]
    const OutputChoice& choice() const noexcept { return choice_; } // [ui]

    // [ui] Makes `choice` the output: a port sends to the host port of that
    // exact name (none when the host has no such port) and the context
    // becomes active; an instrument or the host MIDI output leaves the port
    // context inactive.
    void select(const OutputChoice& choice);
    // [ui] A stored choice as this host and machine can honour it (an
    // instrument that is not installed: the message, then the first port).
    void openConfigured(const OutputChoice& stored, Prompter& prompter);

    // [ui] The song's output block for the current choice, and taking one
    // read from a song (its choice is opened, its editor sizes kept).
    OutputBlock block() const;
    std::vector<std::uint8_t> encodedBlock() const;
    void applyBlock(const OutputBlock& block, Prompter& prompter);

private:
    HostLink& link_;
    const InstrumentList* instruments_;
    PortSwitch switch_;
    PortContext context_;
    HostMidiEvents hostMidiEvents_;
    HostMidiContext hostMidiContext_{hostMidiEvents_};
    HostMidiOffer hostMidiOffer_ = HostMidiOffer::None;
    OutputChoice choice_;
    OutputBlock stored_; // the editor fields of the last block read
};

} // namespace ptx
