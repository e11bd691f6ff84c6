#pragma once
// The plug-in side of the VST 2 ABI as a C++ base class: it owns the AEffect
// record the host sees, routes the host's calls (dispatcher, process,
// processReplacing, parameters) to virtual operations, and answers every
// opcode the plug-in does not override with the interface's defaults (no
// programs, no parameters, empty names, 0).
//
// Threads: the dispatcher is called on the host's UI thread, process and
// processReplacing on its audio thread.

#include <cstdint>

#include "plugin/vst2/AEffEditor.h"
#include "plugin/vst2/AEffect.h"
#include "plugin/vst2/Events.h"
#include "plugin/vst2/Opcodes.h"
#include "plugin/vst2/PinProperties.h"
#include "plugin/vst2/TimeInfo.h"

namespace ptx::vst2 {

// One dispatcher call as the host made it.
struct DispatchCall {
    std::int32_t opcode = 0;
    std::int32_t index = 0;
    std::intptr_t value = 0;
    void* ptr = nullptr;
    float opt = 0;
};

class AudioEffectX {
public:
    AudioEffectX(HostCallback host, std::int32_t numPrograms, std::int32_t numParams) noexcept;
    virtual ~AudioEffectX();
    AudioEffectX(const AudioEffectX&) = delete;
    AudioEffectX& operator=(const AudioEffectX&) = delete;

    // [any] The record handed to the host.
    AEffect* effect() noexcept { return &effect_; }
    // [any] The instance behind a record this class built; null for a foreign one.
    static AudioEffectX* from(AEffect* effect) noexcept;

    // [ui] Routes an opcode to the operations below. Subclasses override to add
    // work around the defaults (and call this one).
    virtual std::intptr_t dispatcher(const DispatchCall& call);

    // [ui] Declarations made while constructing.
    void setNumInputs(std::int32_t n) noexcept { effect_.numInputs = n; }
    void setNumOutputs(std::int32_t n) noexcept { effect_.numOutputs = n; }
    void setUniqueID(std::int32_t id) noexcept { effect_.uniqueID = id; }
    void setVersion(std::int32_t v) noexcept { effect_.version = v; }
    void setFlag(std::int32_t flag, bool on) noexcept;
    // [ui] Takes ownership; sets or clears effFlagsHasEditor with `announce`.
    void setEditor(AEffEditor* editor, bool announce) noexcept;
    AEffEditor* editor() const noexcept { return editor_; }

    // [any]
    float sampleRate() const noexcept { return sampleRate_; }
    std::int32_t blockSize() const noexcept { return blockSize_; }

    // [any] Calls the host; 0 when there is no host callback.
    std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0) const noexcept;
    // [rt] The host's time information for the current block, or null.
    const VstTimeInfo* hostTime(std::int32_t filter) const noexcept;

    // Operations the dispatcher reaches, with the interface's defaults. [ui]
    virtual void open() {}
    virtual void close() {}
    virtual void setSampleRate(float rate) { sampleRate_ = rate; }
    virtual void setBlockSize(std::int32_t size) { blockSize_ = size; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual std::int32_t getChunk(void** data, bool isPreset);
    virtual std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset);
    virtual std::int32_t processEvents(VstEvents* events);
    virtual bool getOutputProperties(std::int32_t index, VstPinProperties* properties);
    virtual bool getInputProperties(std::int32_t index, VstPinProperties* properties);
    virtual std::int32_t getPlugCategory();
    virtual bool getEffectName(char* text);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual std::int32_t getVendorVersion() { return 0; }
    virtual std::int32_t canDo(const char* text);
    virtual std::int32_t idle() { return 0; }
    virtual std::int32_t getVstVersion() { return 2200; }
    virtual std::int32_t keysRequired() { return 0; }

    // The audio operations. [rt]
    virtual void process(float** inputs, float** outputs, std::int32_t frames) noexcept = 0;
    virtual void processReplacing(float** inputs, float** outputs, std::int32_t frames) noexcept = 0;
    virtual void setParameter(std::int32_t /*index*/, float /*value*/) noexcept {}
    virtual float getParameter(std::int32_t /*index*/) noexcept { return 0; }

private:
    std::intptr_t dispatchEditor(const DispatchCall& call);

    AEffect effect_;
    HostCallback host_;
    float sampleRate_ = 44100.0f;
    std::int32_t blockSize_ = 1024;
    AEffEditor* editor_ = nullptr;
};

// [any] Copies text into a host buffer of `capacity` bytes, always terminated.
void copyHostString(char* destination, const char* text, int capacity) noexcept;

} // namespace ptx::vst2
