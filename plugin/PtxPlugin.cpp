#include "plugin/PtxPlugin.h"

#include "knobs/KnobIndex.h"

#include "platform/ByteStream.h"
#include "platform/Prompter.h"
#include "plugin/PluginOutput.h"
#include "plugin/hostlink/HostLink.h"
#include "realtime/RtContext.h"
#include "realtime/RtTimer.h"
#include "platform/MulDiv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace ptx {

namespace {

// Knob 12: the output MIDI channel. Its table range includes 0, but an output
// needs a real channel.
constexpr int kOutputChannelKnob = knobIndex("CWch");

// Until the host link runs, the audio clock counts 1920 ticks per quarter
// with no bar offset, as with a host that offers no real-time services.
constexpr std::int32_t kDefaultTicksPerQuarter = 1920;

void silence(float** outputs, std::int32_t frames) noexcept
{
    if (outputs == nullptr || frames <= 0)
        return;
    for (int channel = 0; channel < 2; ++channel)
        if (outputs[channel] != nullptr)
            std::fill_n(outputs[channel], frames, 0.0f);
}

} // namespace

// The audio clock drives the engine (and, with the instrument context, the
// context) through this.
class PtxPlugin::ClockTarget final : public BlockTarget {
public:
    explicit ClockTarget(SongEngine& engine) noexcept : engine_(engine) {}
    bool playing() const noexcept override { return engine_.playing(); }
    void stop() noexcept override { engine_.stop(); }
    void startAt(Tick tick) noexcept override
    {
        if (RtContext* context = engine_.context())
            context->locate(tick);
        engine_.start(tick);
    }
    void generate(Tick from, Tick to) noexcept override
    {
        if (RtContext* context = engine_.context())
            engine_.renderRange(from, to, *context);
    }
    void advanceIdle(Millis) noexcept override {}

private:
    SongEngine& engine_;
};

// The audio clock drives the engine and the host MIDI context through this:
// generated ranges are stepped through at once, so the block's messages are
// in the event list when the block ends.
class PtxPlugin::HostMidiTarget final : public BlockTarget {
public:
    HostMidiTarget(SongEngine& engine, HostMidiContext& context) noexcept : engine_(engine), context_(context) {}
    bool playing() const noexcept override { return engine_.playing(); }
    void stop() noexcept override
    {
        engine_.stop();
        context_.stop();  // the player ends every sounding string: note-offs into this block
        context_.start(); // and goes on stepping (auditions) while stopped
    }
    void startAt(Tick tick) noexcept override
    {
        context_.locate(tick);
        engine_.start(tick);
    }
    void generate(Tick from, Tick to) noexcept override
    {
        engine_.renderRange(from, to, context_);
        context_.advanceToTick(to, true);
    }
    void advanceIdle(Millis step) noexcept override { context_.advanceToTime(context_.now() + step); }

private:
    SongEngine& engine_;
    HostMidiContext& context_;
};

// The last-state chart of the knob files is the engine's chart.
class PtxPlugin::EngineLastChart final : public LastChartFile {
public:
    explicit EngineLastChart(SongEngine& engine) noexcept : engine_(engine) {}
    bool loadLastChart(const std::filesystem::path& path) override { return engine_.loadChart(path); }
    bool saveLastChart(const std::filesystem::path& path) override { return engine_.saveChart(path); }
    std::int32_t chartChangeCount() const override { return engine_.chart().changeCount(); }

private:
    SongEngine& engine_;
};

PtxPlugin::PtxPlugin(vst2::HostCallback host, RhythmLibrary* library, Prompter& prompter, PluginSetup setup)
    : AudioEffectX(host, 0, 0),
      prompter_(prompter),
      library_(library),
      engine_(library, prompter),
      link_(setup.link != nullptr ? std::move(setup.link) : HostLink::acquire(nullptr))
{
    hostVersion_ = static_cast<std::int32_t>(callHost(vst2::audioMasterVersion));
    declare();
    // Whether the host passes our MIDI on decides where the host MIDI output
    // is offered (the text is not written to, the ABI's pointer is not const).
    hostMidiOffer_ = hostMidiOfferFor(
        callHost(vst2::audioMasterCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")));
    try {
        auto* editor = new PtxEditor(*this);
        editor->setWindowFactory(setup.editorFactory, setup.dataDir);
        setEditor(editor, true);
        if (setup.editorWidth > 0 && setup.editorHeight > 0)
            editorSize_ = {setup.editorWidth, setup.editorHeight};
        finishConstruction(setup);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: the instance could not be set up: %s\n", error.what());
        failed_ = true;
    }
}

PtxPlugin::~PtxPlugin()
{
    // First off the link: no real-time call reaches the instance while it
    // is taken apart.
    link_->unregisterClient(*this);
    PtxPlugin* self = this;
    current_.compare_exchange_strong(self, nullptr); // no dangling current instance
    engine_.stop();
    if (output_ != nullptr) {
        output_->context().stop();
        engine_.detachContext();
    }
    if (knobStore_ != nullptr) {
        try {
            knobStore_->close();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Plektora: the last state could not be saved: %s\n", error.what());
        }
    }
    {
        ExclusiveGuard guard(lock_);
        instrumentReady_.store(false);
        instrument_.reset();
    }
    output_.reset();
}

void PtxPlugin::declare()
{
    setNumInputs(0);
    setNumOutputs(2);
    setFlag(vst2::effFlagsCanReplacing, true);
    setFlag(vst2::effFlagsHasVu, false);
    setFlag(vst2::effFlagsHasClip, false);
    setFlag(vst2::effFlagsIsSynth, true);
    setFlag(vst2::effFlagsProgramChunks, true);
    setUniqueID(plugin_id::kUniqueId);
    setVersion(plugin_id::kEffectVersion);
}

void PtxPlugin::finishConstruction(const PluginSetup& setup)
{
    engine_.setStripStep(setup.stripStep);
    if (setup.knobFolders) {
        lastChart_ = std::make_unique<EngineLastChart>(engine_);
        knobStore_ = std::make_unique<KnobStore>(engine_.knobs(), *setup.knobFolders, setup.presets, lastChart_.get());
        knobStore_->open();
        if (!knobStore_->lastError().empty())
            std::fprintf(stderr, "Plektora: %s\n", knobStore_->lastError().c_str());
    }
    openOutput(setup);
    if (failed_)
        return;
    KnobSet& knobs = engine_.knobs();
    KnobCatalog& catalog = knobs.catalog();
    catalog.setRange(kOutputChannelKnob, 1, catalog.info(kOutputChannelKnob).max);
    catalog.setDefault(kOutputChannelKnob, 1);
    if (knobs.value(kOutputChannelKnob) < 1)
        knobs.setValue(kOutputChannelKnob, 1); // clamped and notified like any change
    output_->context().start();
    output_->openConfigured(OutputChoice{}, prompter_);
    useChosenContext();
    putOutputBlock();
    if (!setup.startSong.empty())
        loadStartSong(setup.startSong);
    suspend();
    link_->registerClient(*this);
}

void PtxPlugin::openOutput(const PluginSetup& setup)
{
    RtTimer& timer = setup.timer != nullptr ? *setup.timer : RtTimer::shared();
    output_ = std::make_unique<PluginOutput>(*link_, timer, setup.instruments, setup.tunables);
    output_->setHostMidiOffer(hostMidiOffer_);
    if (!engine_.attachContext(output_->context(), &link_->tempoMap())) {
        std::fprintf(stderr, "Plektora: the output context could not be opened\n");
        output_.reset();
        failed_ = true;
    }
}

// The song's output block travels as the engine's extension block; the
// engine keeps it opaque and this side gives it meaning.
void PtxPlugin::putOutputBlock()
{
    if (output_ != nullptr)
        engine_.extension() = SongExtensionBlock{kOutputBlockTag, output_->encodedBlock()};
}

void PtxPlugin::takeOutputBlock()
{
    const std::optional<SongExtensionBlock>& extension = engine_.extension();
    if (output_ != nullptr && extension && extension->tag == kOutputBlockTag) {
        try {
            MemoryByteStream in(extension->bytes);
            output_->applyBlock(readOutputBlock(in, output_->block()), prompter_);
            useChosenContext();
        } catch (const StreamError& error) {
            // The rest of the song is sound: it stays, the output stays as it was.
            std::fprintf(stderr, "Plektora: the song's output block is damaged (%s); the output stays\n", error.what());
        }
    }
    putOutputBlock();
}

void PtxPlugin::selectOutput(const OutputChoice& choice)
{
    if (output_ == nullptr)
        return;
    {
        ExclusiveGuard guard(lock_); // no block or host tick sees a half-replaced output
        output_->select(choice);
        useChosenContext();
    }
    putOutputBlock();
}

void PtxPlugin::locateHost(std::int32_t chartTick)
{
    const std::int32_t tpq = link_->ticksPerQuarter();
    link_->locateHost(Tick{MulDiv(std::max(chartTick, 0), tpq, kSongTicksPerQuarter)} + link_->tickOffset());
}

// The engine plays into the context the output needs: the port context on
// the host clock, or the host MIDI context on the audio clock. Called while
// nothing else can run the engine (construction, or under the exclusive
// lock of a chunk load).
void PtxPlugin::useChosenContext()
{
    const bool hostMidi = output_->choice().isHostMidi();
    RtContext& wanted = hostMidi ? static_cast<RtContext&>(output_->hostMidiContext()) : output_->context();
    if (engine_.context() != &wanted) {
        engine_.stop();
        if (RtContext* old = engine_.context())
            old->stop(); // what still sounds there ends
        // The host MIDI context converts at the host's block tempo itself.
        if (!engine_.attachContext(wanted, hostMidi ? nullptr : &link_->tempoMap())) {
            std::fprintf(stderr, "Plektora: the %s could not be opened\n",
                         hostMidi ? "host MIDI output" : "output context");
            hostMidi_.store(false, std::memory_order_release);
            return;
        }
        wanted.setSuspended(suspended());
        wanted.start();
    }
    hostMidi_.store(hostMidi, std::memory_order_release);
}

// ---- Dispatcher --------------------------------------------------------------

std::intptr_t PtxPlugin::dispatcher(const vst2::DispatchCall& call)
{
    std::intptr_t answer = AudioEffectX::dispatcher(call);
    if (instrument_ != nullptr)
        answer = forward(call, answer);
    // Hosts stop idling a plug-in that answers 0 once.
    return call.opcode == vst2::effIdle ? 1 : answer;
}

std::intptr_t PtxPlugin::forward(const vst2::DispatchCall& call, std::intptr_t ownAnswer)
{
    SharedGuard guard(lock_);
    if (instrument_ == nullptr)
        return ownAnswer;
    if (call.opcode == vst2::effProcessEvents) {
        instrument_->receiveHostEvents(static_cast<vst2::VstEvents*>(call.ptr));
        return ownAnswer;
    }
    return instrument_->forwards(call.opcode) ? instrument_->dispatch(call) : ownAnswer;
}

void PtxPlugin::setInstrument(std::unique_ptr<HostedInstrument> instrument)
{
    ExclusiveGuard guard(lock_);
    instrument_ = std::move(instrument);
    if (instrument_ != nullptr)
        instrument_->setSuspended(suspended());
    instrumentReady_.store(instrument_ != nullptr, std::memory_order_release);
}

void PtxPlugin::suspend()
{
    if (hostMidi_.load(std::memory_order_acquire))
        releaseHostMidiNotes();
    suspended_.store(true, std::memory_order_relaxed);
    if (RtContext* context = engine_.context())
        context->setSuspended(true);
    if (instrument_ != nullptr) {
        SharedGuard guard(lock_);
        if (instrument_ != nullptr)
            instrument_->setSuspended(true);
    }
}

void PtxPlugin::resume()
{
    suspended_.store(false, std::memory_order_relaxed);
    if (RtContext* context = engine_.context())
        context->setSuspended(false);
    if (instrument_ != nullptr) {
        SharedGuard guard(lock_);
        if (instrument_ != nullptr)
            instrument_->setSuspended(false);
    }
    callHost(vst2::audioMasterWantMidi, 0, 1);
}

// ---- Chunks --------------------------------------------------------------------

std::int32_t PtxPlugin::getChunk(void** data, bool /*isPreset: bank and program carry the same song*/)
{
    *data = nullptr;
    chunk_.clear();
    ByteArrayStream out(std::move(chunk_)); // keeps the capacity, so the address stays while it fits
    try {
        engine_.writeSong(out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: the song state could not be written: %s\n", error.what());
        chunk_ = out.takeBytes();
        chunk_.clear();
        return 0;
    }
    chunk_ = out.takeBytes();
    *data = chunk_.data();
    return static_cast<std::int32_t>(chunk_.size());
}

std::int32_t PtxPlugin::setChunk(void* data, std::int32_t byteSize, bool /*isPreset*/)
{
    if (data == nullptr || byteSize <= 0) {
        ++rejectedChunks_;
        return 0;
    }
    return loadChunk({static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(byteSize)}) ? 1 : 0;
}

bool PtxPlugin::loadChunk(std::span<const std::uint8_t> bytes)
{
    // The song is read whole before anything of the instance changes, so a
    // refused chunk leaves the instance as it was.
    ExclusiveGuard guard(lock_); // the document is replaced
    MemoryByteStream in(bytes);
    const SongLoad load = engine_.readSong(in);
    if (load.ok) {
        takeOutputBlock();
        return true;
    }
    ++rejectedChunks_;
    std::fprintf(stderr, "Plektora: a saved state of %zu bytes was refused (%s); the instance keeps its song\n",
                 bytes.size(), load.error.empty() ? "not a song" : load.error.c_str());
    return false;
}

// The profile's start song, read as a chunk would be: a damaged or missing
// file leaves the fresh instance as it is, and says why.
void PtxPlugin::loadStartSong(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxStartSongBytes) {
        std::fprintf(stderr, "Plektora: the start song %s cannot be read%s\n", path.c_str(),
                     error ? "" : " (empty or too large)");
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const bool read = file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr)
        std::fclose(file);
    if (!read || !loadChunk(bytes))
        std::fprintf(stderr, "Plektora: the start song %s is no song this plug-in can read\n", path.c_str());
}

// ---- Answers -------------------------------------------------------------------

std::int32_t PtxPlugin::processEvents(vst2::VstEvents* /*events*/)
{
    return 1; // the host's MIDI is accepted and ignored (forwarding drops it)
}

bool PtxPlugin::getOutputProperties(std::int32_t /*index*/, vst2::VstPinProperties* properties)
{
    if (properties == nullptr)
        return false;
    *properties = {};
    vst2::copyHostString(properties->label, plugin_id::kPinLabel, vst2::kVstMaxLabelLen);
    vst2::copyHostString(properties->shortLabel, plugin_id::kPinLabel, vst2::kVstMaxShortLabelLen);
    properties->flags = vst2::kVstPinIsActive | vst2::kVstPinIsStereo;
    return true;
}

bool PtxPlugin::getInputProperties(std::int32_t, vst2::VstPinProperties*) { return false; }

bool PtxPlugin::getEffectName(char* text)
{
    vst2::copyHostString(text, plugin_id::kEffectName, vst2::kVstMaxEffectNameLen);
    return true;
}

bool PtxPlugin::getVendorString(char* text)
{
    vst2::copyHostString(text, plugin_id::kVendor, vst2::kVstMaxVendorStrLen);
    return true;
}

bool PtxPlugin::getProductString(char* text)
{
    vst2::copyHostString(text, plugin_id::kProduct, vst2::kVstMaxProductStrLen);
    return true;
}

std::int32_t PtxPlugin::canDo(const char* text)
{
    // Exact, case-sensitive names only. The send answers make hosts and
    // their scanners count a MIDI output (the host MIDI output).
    static constexpr const char* kCan[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents",
                                           "sendVstMidiEvent"};
    if (text == nullptr)
        return -1;
    for (const char* can : kCan)
        if (std::strcmp(text, can) == 0)
            return 1;
    return -1;
}

// ---- Audio -----------------------------------------------------------------------

void PtxPlugin::process(float** inputs, float** outputs, std::int32_t frames) noexcept
{
    (void)inputs;
    processBlock(outputs, frames, false);
}

void PtxPlugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) noexcept
{
    (void)inputs;
    processBlock(outputs, frames, true);
}

void PtxPlugin::processBlock(float** outputs, std::int32_t frames, bool replacing) noexcept
{
    const BlockTime time = validateTimeInfo(hostTime(kBlockTimeMask));
    if (replacing)
        silence(outputs, frames);
    if (!instrumentReady_.load(std::memory_order_acquire) && hostMidi_.load(std::memory_order_acquire)) {
        runHostMidiBlock(time, frames);
        return;
    }
    if (!instrumentReady_.load(std::memory_order_acquire)) {
        clock_.skipBlock(time);
        return;
    }
    TrySharedGuard guard(lock_);
    if (!guard || instrument_ == nullptr) {
        // The instrument is being replaced: a silent block, never a wait.
        skippedBlocks_.fetch_add(1, std::memory_order_relaxed);
        clock_.skipBlock(time);
        return;
    }
    ClockTarget target(engine_);
    clock_.runBlock(time, kDefaultTicksPerQuarter, Tick{0}, frames, target);
    instrument_->render(nullptr, outputs, frames, replacing);
}

// One block of the host MIDI output: the clock steps through the block's
// ticks, the player's messages collect in the block's list with their frames,
// and the host gets them in one call.
void PtxPlugin::runHostMidiBlock(const BlockTime& time, std::int32_t frames) noexcept
{
    TrySharedGuard guard(lock_);
    if (!guard || !hostMidi_.load(std::memory_order_acquire)) {
        skippedBlocks_.fetch_add(1, std::memory_order_relaxed);
        clock_.skipBlock(time);
        return;
    }
    HostMidiContext& context = output_->hostMidiContext();
    HostMidiEvents& events = output_->hostMidiEvents();
    context.setTempo(time.tempo);
    context.beginBlock();
    events.beginBlock(context.blockStart(), time.sampleRate, frames);
    HostMidiTarget target(engine_, context);
    clock_.runBlock(time, kDefaultTicksPerQuarter, Tick{0}, frames, target);
    if (events.size() > 0)
        callHost(vst2::audioMasterProcessEvents, 0, 0, events.list());
}

// effMainsChanged(0) with the host MIDI output: playback stops and every
// sounding note gets its note-off, handed to the host at once (no block may
// follow before the host resumes the plug-in).
void PtxPlugin::releaseHostMidiNotes()
{
    ExclusiveGuard guard(lock_); // no block runs meanwhile
    HostMidiContext& context = output_->hostMidiContext();
    HostMidiEvents& events = output_->hostMidiEvents();
    events.beginBlock(context.now(), sampleRate(), 1);
    HostMidiTarget(engine_, context).stop();
    if (events.size() > 0)
        callHost(vst2::audioMasterProcessEvents, 0, 0, events.list());
    events.beginBlock(context.now(), sampleRate(), 1);
}

// ---- Host clock -------------------------------------------------------------------

// The context only posts these for the timer thread; nothing here waits on
// a lock the timer holds or allocates.
void PtxPlugin::hostStarted(Tick tick) noexcept
{
    if (audioClockDrives())
        return;
    if (RtContext* context = engine_.context())
        context->requestStart(tick);
    engine_.start(tick);
}

void PtxPlugin::hostStopped() noexcept
{
    if (audioClockDrives())
        return;
    if (RtContext* context = engine_.context())
        context->requestStop(); // the player releases what still sounds
    engine_.stop();
}

void PtxPlugin::hostLocated(Tick tick) noexcept
{
    // The engine renders on from where it stopped: after a jump it must
    // start again at the new position, and what was queued for the old one
    // must not play.
    if (!engine_.playing() || audioClockDrives())
        return;
    engine_.stop();
    if (RtContext* context = engine_.context())
        context->requestRestart(tick);
    engine_.start(tick);
}

void PtxPlugin::hostTickRange(Tick from, Tick to) noexcept
{
    if (audioClockDrives())
        return;
    TrySharedGuard guard(lock_);
    if (!guard)
        return; // the document is being replaced
    // A start or locate the timer has not carried out yet would empty the
    // queues after this range went in: the next range catches up.
    if (RtContext* context = engine_.context(); context != nullptr && !context->transportPending())
        engine_.renderRange(from, to, *context);
}

} // namespace ptx
