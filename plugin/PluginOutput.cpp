/*
 * Holds one instance's output choice and routes its port context. select() repoints the PortSwitch
 * and turns the context on or off, and openConfigured() adapts a stored choice through
 * planConfiguredOutput before selecting it. block() and applyBlock() move the choice, plus the
 * stored editor fields, to and from the song's output block.
 */
#include "plugin/PluginOutput.h"

#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "plugin/hostlink/HostLink.h"
#include "plugin/outputs/InstrumentScanner.h"

namespace ptx {

namespace {

// A null list reads as the empty static one, so planning never dereferences null.
const InstrumentList& listOrNone(const InstrumentList* instruments)
{
    static const InstrumentList none;
    return instruments != nullptr ? *instruments : none;
}

} // namespace

PluginOutput::PluginOutput(HostLink& link, RtTimer& timer, const InstrumentList* instruments)
    : link_(link), instruments_(instruments), context_(link.tempoMap(), link, switch_, timer)
{
    stored_.showEditor = true; // the instrument's editor shows until a song says otherwise
}

void PluginOutput::select(const OutputChoice& choice)
{
    choice_ = choice;
    if (choice.isInstrument() || choice.isHostMidi()) {
        switch_.select(NullMidiPort::instance());
        context_.setPortHandle(0);
        context_.setActive(false);
        return;
    }
    HostServices& services = link_.services();
    const std::intptr_t handle = portHandleOf(choice.name, services.ports());
    switch_.select(services.port(handle));
    context_.setPortHandle(static_cast<std::int32_t>(handle));
    context_.setActive(true);
}

void PluginOutput::openConfigured(const OutputChoice& stored, Prompter& prompter)
{
    const ConfiguredOutput plan = planConfiguredOutput(stored, listOrNone(instruments_), link_.services().ports(), hostMidiOffer_);
    // Any note from the plan is shown before the output switches.
    if (plan.message)
        prompter.message(*plan.message);
    select(plan.select);
}

OutputBlock PluginOutput::block() const
{
    // Starts from the last block read so its editor fields survive; the current choice then
    // overrides name and item.
    OutputBlock block = stored_;
    block.name = choice_.name;
    block.item = choice_.item;
    block.instrument.reset(); // no instrument is ever loaded on this side
    return block;
}

std::vector<std::uint8_t> PluginOutput::encodedBlock() const
{
    ByteArrayStream out;
    writeOutputBlock(out, block());
    return out.takeBytes();
}

void PluginOutput::applyBlock(const OutputBlock& block, Prompter& prompter)
{
    stored_ = block;
    stored_.instrument.reset(); // nothing to load it into: read and dropped
    // Opens the block's choice through the same planning as at start, which may prompt.
    openConfigured(OutputChoice{block.name, block.item}, prompter);
}

} // namespace ptx
