#pragma once
// PluginLoader: one VST 2 plug-in loaded into the reference host — the
// shared object opened with dlopen(RTLD_NOW | RTLD_LOCAL), its entry point
// (VSTPluginMain, else main) called with our host callback, and the
// dispatcher and process calls the host makes on it.
//
// The host callback answers what the plug-in asks of a host:
// audioMasterVersion 2400, audioMasterGetTime (the time info of the block
// being processed, else the transport now), the sample rate and block size,
// the product string "plektora-host"; with a HostMidiInput (--host-midi)
// canDo "receiveVstMidiEvent" and "receiveVstEvents" answer 1 and
// audioMasterProcessEvents hands the plug-in's MIDI to it (without one the
// two canDo answer -1 and the events are refused); everything else 0. The
// callback has no context argument for its first call (the effect does not
// exist yet): the loaders of one session (several instances of a plug-in
// share its transport, format and MIDI input) answer through the first of
// them.

#include "plugin/vst2/AEffect.h"
#include "plugin/vst2/TimeInfo.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>
#include <stdexcept>
#include <string>

namespace ptx::host {

class HostMidiInput;
class HostTransport;

// A plug-in that could not be loaded, with the reason for the user.
class PluginLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioFormat {
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 512;
};

// [any] The time info of `transport` at `micros` (host clock) for a block
// starting at song frame `samplePos`.
vst2::VstTimeInfo timeInfoAt(const HostTransport& transport, std::int64_t micros, double samplePos,
                             double sampleRate);

class PluginLoader {
public:
    // [ui] Loads the plug-in and calls its entry point. Throws
    // PluginLoadError when the file does not load, has no entry point, the
    // entry point refuses (answers null) or the record is no VST 2 effect.
    PluginLoader(const std::filesystem::path& path, HostTransport& transport, AudioFormat format,
                 HostMidiInput* hostMidi = nullptr);
    // [ui] effClose when still open, then unloads.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // [ui]
    vst2::AEffect& effect() noexcept { return *effect_; }
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0);

    // [ui] The host's start-up sequence: effOpen, sample rate, block size.
    void open();
    // [ui] effMainsChanged 1 / 0.
    void resume();
    void suspend();
    // [ui] Hands the song state over (effSetChunk, bank form: the whole state); the
    // plug-in's answer.
    std::intptr_t setChunk(std::span<const std::uint8_t> bytes);
    // [ui] The song state as the plug-in hands it out (effGetChunk, bank
    // form); empty when it gives none.
    std::vector<std::uint8_t> getChunk();
    // [ui] effClose (once).
    void close();

    // [rt] One audio block into two output channels; `time` is what
    // audioMasterGetTime answers while it runs.
    void processReplacing(float** outputs, std::int32_t frames, const vst2::VstTimeInfo& time) noexcept;

    static constexpr std::intptr_t kHostVersion = 2400;
    static constexpr const char* kProductString = "plektora-host";

private:
    static std::intptr_t hostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float opt);
    std::intptr_t answer(std::int32_t opcode, void* ptr);
    void release() noexcept;
    std::intptr_t canDo(const char* text) const noexcept;

    HostTransport& transport_;
    AudioFormat format_;
    HostMidiInput* hostMidi_;
    std::int64_t blocks_ = 0; // audio blocks processed (the audio thread's count)
    void* library_ = nullptr;
    vst2::AEffect* effect_ = nullptr;
    bool opened_ = false;
};

} // namespace ptx::host
