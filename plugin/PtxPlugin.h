#pragma once
// PtxPlugin: one instance of the plug-in as the host sees it. Owns for its
// whole life the song engine (knobs, chart, patterns, playback), the editor
// object, the chunk buffer handed to the host, the audio clock, the hosted
// instrument while one is the output, and the instance lock.
//
// Declared to the host: an instrument (synth) with 0 inputs and 2 outputs,
// processReplacing, programs as chunks (the chunk is the song state), no
// parameters and no programs.
//
// Wiring: the instance registers with the process's host link, keeps a port
// context (PluginOutput) on the chosen host port for its whole life, attaches
// it to the song engine over the link's tempo map, and reads and writes its
// knob files through a KnobStore while it lives. With the host MIDI output
// chosen the host MIDI context is attached instead: the audio blocks drive
// generation and each block's messages go to the host with
// audioMasterProcessEvents (at most one call per block).
//
// Threads: the dispatcher and the chunk calls on the host's UI thread; the
// process calls on its audio thread; the host-clock notifications on the host
// link's real-time thread. The instance lock guards the hosted instrument:
// shared for processing and forwarding, exclusive to replace it.

#include "platform/ByteStreams.h"
#include "plugin/AudioClock.h"
#include "plugin/PtxEditor.h"
#include "plugin/PluginSetup.h"
#include "plugin/SharedLock.h"
#include "plugin/outputs/OutputSelection.h"
#include "plugin/hostlink/HostLinkClient.h"
#include "plugin/vst2/AudioEffectX.h"
#include "song/SongEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ptx {

class HostLink;
class KnobStore;
class PluginOutput;
class Prompter;
class RhythmLibrary;

// What the plug-in declares (the effect record and the text opcodes).
namespace plugin_id {
inline constexpr std::int32_t kUniqueId = vst2::fourCC("VPtx");
inline constexpr std::int32_t kEffectVersion = 1;
inline constexpr std::int32_t kVendorVersion = 202;
inline constexpr std::int32_t kVstVersion = 2200;
inline constexpr const char* kEffectName = "Plektora";
inline constexpr const char* kVendor = "Velmorin, Inc.";
inline constexpr const char* kProduct = "Velmorin Plektora for Cubase";
inline constexpr const char* kPinLabel = "Ptx";
} // namespace plugin_id

// The hosted VST instrument as the dispatcher and the audio block see it.
// The loading and wrapping of a real instrument come with the hosted
// instrument; this is the seam it plugs into.
class HostedInstrument {
public:
    virtual ~HostedInstrument() = default;
    // [ui] Whether an opcode goes on to the instrument (sample rate, block
    // size, mains, bypass, ... and nothing while the instrument is unusable).
    virtual bool forwards(std::int32_t opcode) const noexcept = 0;
    // [ui] The instrument's answer; calls into it are contained (0 on a throw).
    virtual std::intptr_t dispatch(const vst2::DispatchCall& call) noexcept = 0;
    // [ui] The host's MIDI for the plug-in: dropped, the plug-in ignores it.
    virtual void receiveHostEvents(vst2::VstEvents* /*events*/) noexcept {}
    // [rt] Marks the instrument context suspended or running.
    virtual void setSuspended(bool /*suspended*/) noexcept {}
    // [rt] Renders the instrument into the plug-in's two outputs (replacing
    // or accumulating); the block's events were handed over before.
    virtual void render(float** /*inputs*/, float** /*outputs*/, std::int32_t /*frames*/,
                        bool /*replacing*/) noexcept {}
};

class PtxPlugin final : public vst2::AudioEffectX, public HostLinkClient {
public:
    // [ui] Builds the instance in the documented order; check failed() after.
    // `library` may be null (inline patterns only); `setup` says what the
    // instance is connected to (by default: no host services, no knob files).
    PtxPlugin(vst2::HostCallback host, RhythmLibrary* library, Prompter& prompter, PluginSetup setup = {});
    ~PtxPlugin() override;

    // [ui] True when a construction step failed; the entry point then
    // destroys the instance and answers the host with null.
    bool failed() const noexcept { return failed_; }

    std::intptr_t dispatcher(const vst2::DispatchCall& call) override; // [ui]

    // The dispatcher's answers. [ui]
    void suspend() override;
    void resume() override;
    std::int32_t getChunk(void** data, bool isPreset) override;
    std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;
    std::int32_t processEvents(vst2::VstEvents* events) override;
    bool getOutputProperties(std::int32_t index, vst2::VstPinProperties* properties) override;
    bool getInputProperties(std::int32_t index, vst2::VstPinProperties* properties) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    std::int32_t getVendorVersion() override { return plugin_id::kVendorVersion; }
    std::int32_t canDo(const char* text) override;
    std::int32_t idle() override { return 1; }
    std::int32_t getVstVersion() override { return plugin_id::kVstVersion; }
    std::int32_t keysRequired() override { return 1; }

    // The audio block. [rt]
    void process(float** inputs, float** outputs, std::int32_t frames) noexcept override;
    void processReplacing(float** inputs, float** outputs, std::int32_t frames) noexcept override;
    void processBlock(float** outputs, std::int32_t frames, bool replacing) noexcept;

    // The host clock (the host link's real-time thread). [rt] While a
    // hosted instrument is ready the audio blocks drive generation instead.
    // Start, stop and locate are posted to the port context, which the
    // timer thread carries out; ranges wait until it has.
    void hostStarted(Tick tick) noexcept override;
    void hostStopped() noexcept override;
    // A locate while playing starts playback again at the new tick.
    void hostLocated(Tick tick) noexcept override;
    // Skipped while the document is being replaced; the next range catches up.
    void hostTickRange(Tick from, Tick to) noexcept override;

    // [ui] Replaces the hosted instrument under the exclusive lock (null
    // removes it). The instrument is ready (the audio clock drives the
    // generator) while one is set.
    void setInstrument(std::unique_ptr<HostedInstrument> instrument);
    // [any] Whether a hosted instrument is set (its controls are usable).
    bool instrumentReady() const noexcept { return instrumentReady_.load(std::memory_order_acquire); }
    // [ui] The output panel's choice: the output is replaced under the
    // exclusive lock and the song's output block follows it.
    void selectOutput(const OutputChoice& choice);

    // [any] The most recently created instance still alive (null when none).
    static PtxPlugin* current() noexcept { return current_.load(std::memory_order_acquire); }
    static void setCurrent(PtxPlugin* plugin) noexcept { current_.store(plugin, std::memory_order_release); }

    SongEngine& engine() noexcept { return engine_; }                  // [ui]
    // [ui] The output side (null when construction failed before it).
    PluginOutput* output() noexcept { return output_.get(); }
    // [ui] The knob files (null without knob folders).
    KnobStore* knobStore() noexcept { return knobStore_.get(); }
    HostLink& hostLink() noexcept { return *link_; }                   // [any]
    SharedLock& instanceLock() noexcept { return lock_; }              // [any]
    RhythmLibrary* library() const noexcept { return library_; }      // [any]
    // [ui] Sets the host's song position to a chart tick (240 per quarter).
    void locateHost(std::int32_t chartTick);
    EditorSize editorSize() const noexcept { return editorSize_; }     // [ui]
    void setEditorSize(EditorSize size) noexcept { editorSize_ = size; } // [ui]
    bool suspended() const noexcept { return suspended_.load(std::memory_order_relaxed); } // [any]
    std::int32_t hostVersion() const noexcept { return hostVersion_; } // [any]
    // [any] Chunks refused because they did not read as a song.
    std::int32_t rejectedChunks() const noexcept { return rejectedChunks_; }
    // [any] Whether the host MIDI output is the output (the audio clock drives it).
    bool hostMidiActive() const noexcept { return hostMidi_.load(std::memory_order_acquire); }
    // [any] Audio blocks left silent because the instance lock was taken exclusively.
    std::int64_t skippedBlocks() const noexcept { return skippedBlocks_.load(std::memory_order_relaxed); }

private:
    class ClockTarget;
    class HostMidiTarget;
    void declare();
    void finishConstruction(const PluginSetup& setup);
    void openOutput(const PluginSetup& setup);
    void takeOutputBlock();
    void useChosenContext();
    void runHostMidiBlock(const BlockTime& time, std::int32_t frames) noexcept;
    void releaseHostMidiNotes();
    // [any] The hosted instrument or the host MIDI output: the audio blocks
    // drive generation, the host clock does not.
    bool audioClockDrives() const noexcept
    {
        return instrumentReady_.load(std::memory_order_acquire) || hostMidi_.load(std::memory_order_acquire);
    }
    void putOutputBlock();
    std::intptr_t forward(const vst2::DispatchCall& call, std::intptr_t ownAnswer);
    bool loadChunk(std::span<const std::uint8_t> bytes);
    void loadStartSong(const std::filesystem::path& path);
    // A song file is a few hundred kilobytes; more is no song.
    static constexpr std::uintmax_t kMaxStartSongBytes = 64u << 20;

    static inline std::atomic<PtxPlugin*> current_{nullptr};

    class EngineLastChart;

    Prompter& prompter_;
    RhythmLibrary* library_;
    SongEngine engine_;
    std::shared_ptr<HostLink> link_;
    std::unique_ptr<EngineLastChart> lastChart_;
    std::unique_ptr<KnobStore> knobStore_;
    std::unique_ptr<PluginOutput> output_;
    std::vector<std::uint8_t> chunk_;
    AudioClock clock_;
    std::unique_ptr<HostedInstrument> instrument_;
    std::atomic<bool> instrumentReady_{false};
    std::atomic<bool> hostMidi_{false};
    SharedLock lock_;
    std::int32_t hostVersion_ = 2;
    HostMidiOffer hostMidiOffer_ = HostMidiOffer::None;
    EditorSize editorSize_;
    std::atomic<bool> suspended_{true};
    bool failed_ = false;
    std::int32_t rejectedChunks_ = 0;
    std::atomic<std::int64_t> skippedBlocks_{0};
};

} // namespace ptx
