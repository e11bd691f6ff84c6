/*
 * Connects the C function pointers of the AEffect record to an AudioEffectX instance. The
 * constructor fills the record with file-local entry functions, and each one recovers the instance
 * from the record's magic and object fields before forwarding the call. The dispatcher sends
 * editor opcodes to the attached AEffEditor and looks up the others in a fixed table of handlers;
 * any opcode in neither answers 0. The virtual defaults answer as a plug-in with no chunks, no
 * events, no pins and no names. Exceptions from dispatching are caught at the entry, and effClose
 * deletes the instance, record included.
 */
#include "plugin/vst2/AudioEffectX.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <cstring>

namespace ptx::vst2 {

namespace {

// The C entry points of the record: each finds its instance through `object`.
std::intptr_t dispatcherEntry(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                              void* ptr, float opt)
{
    // Null for a null record or one whose magic is not kEffectMagic; such a call answers 0 and
    // deletes nothing.
    AudioEffectX* self = AudioEffectX::from(effect);
    if (self == nullptr)
        return 0;
    // Stays 0 when dispatching throws, so a failed opcode answers the host with 0.
    std::intptr_t answer = 0;
    try {
        answer = self->dispatcher({opcode, index, value, ptr, opt});
    } catch (const std::exception& error) {
        // An exception must never unwind into the host's C code.
        std::fprintf(stderr, "Plektora: opcode %d failed: %s\n", static_cast<int>(opcode), error.what());
    } catch (...) {
        std::fprintf(stderr, "Plektora: opcode %d failed\n", static_cast<int>(opcode));
    }
    // Runs after the try, so effClose deletes the instance even when its dispatch threw. The
    // record is a member of the instance, so the answer was copied out before the delete.
    if (opcode == effClose)
        delete self; // the record dies with its instance; the host must not touch it again
    return answer;
}

// There is no try here. process and processReplacing are declared noexcept, so a throw inside them
// ends the program and never reaches the host.
void processEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    if (AudioEffectX* self = AudioEffectX::from(effect))
        self->process(inputs, outputs, frames);
}

void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    if (AudioEffectX* self = AudioEffectX::from(effect))
        self->processReplacing(inputs, outputs, frames);
}

void setParameterEntry(AEffect* effect, std::int32_t index, float value)
{
    if (AudioEffectX* self = AudioEffectX::from(effect))
        self->setParameter(index, value);
}

float getParameterEntry(AEffect* effect, std::int32_t index)
{
    AudioEffectX* self = AudioEffectX::from(effect);
    // A foreign or null record reads as parameter value 0.
    return self != nullptr ? self->getParameter(index) : 0.0f;
}

// The answer for text opcodes that have nothing to say: an empty string.
std::intptr_t emptyText(const DispatchCall& call, int capacity)
{
    // Writes only a terminator, and only when the host passed a buffer and the capacity is
    // positive.
    copyHostString(static_cast<char*>(call.ptr), "", capacity);
    return 0;
}

using Handler = std::intptr_t (*)(AudioEffectX&, const DispatchCall&);
// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
struct OpcodeRow {
    std::int32_t opcode;
    Handler handler;
};

// Opcodes the editor answers go through dispatchEditor; everything not listed
// answers 0 (no programs, no parameters, no offline processing, ...).
constexpr std::array kOpcodeTable = {
    OpcodeRow{effOpen, [](AudioEffectX& e, const DispatchCall&) -> std::intptr_t { e.open(); return 0; }},
    OpcodeRow{effGetProgramName, [](AudioEffectX&, const DispatchCall& c) { return emptyText(c, kVstMaxProgNameLen); }},
    OpcodeRow{effGetParamLabel, [](AudioEffectX&, const DispatchCall& c) { return emptyText(c, kVstMaxParamStrLen); }},
    OpcodeRow{effGetParamDisplay, [](AudioEffectX&, const DispatchCall& c) { return emptyText(c, kVstMaxParamStrLen); }},
    OpcodeRow{effGetParamName, [](AudioEffectX&, const DispatchCall& c) { return emptyText(c, kVstMaxParamStrLen); }},
    OpcodeRow{effSetSampleRate, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t { e.setSampleRate(c.opt); return 0; }},
    OpcodeRow{effSetBlockSize, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // The block size arrives in the pointer-sized value slot and is narrowed to 32 bits.
        e.setBlockSize(static_cast<std::int32_t>(c.value)); return 0; }},
    OpcodeRow{effMainsChanged, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // A nonzero value switches processing on (resume) and 0 switches it off (suspend).
        if (c.value != 0) e.resume(); else e.suspend(); return 0; }},
    OpcodeRow{effIdentify, [](AudioEffectX&, const DispatchCall&) -> std::intptr_t { return fourCC("NvEf"); }},
    OpcodeRow{effGetChunk, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // A nonzero index marks a preset request. A null ptr answers 0 without calling getChunk,
        // because getChunk writes through it.
        return c.ptr != nullptr ? e.getChunk(static_cast<void**>(c.ptr), c.index != 0) : 0; }},
    OpcodeRow{effSetChunk, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // The chunk's byte size arrives in value and is narrowed to 32 bits; a nonzero index marks
        // a preset.
        return e.setChunk(c.ptr, static_cast<std::int32_t>(c.value), c.index != 0); }},
    OpcodeRow{effProcessEvents, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        return e.processEvents(static_cast<VstEvents*>(c.ptr)); }},
    OpcodeRow{effGetInputProperties, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // The bool result becomes 1 or 0 for the host.
        return e.getInputProperties(c.index, static_cast<VstPinProperties*>(c.ptr)) ? 1 : 0; }},
    OpcodeRow{effGetOutputProperties, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        return e.getOutputProperties(c.index, static_cast<VstPinProperties*>(c.ptr)) ? 1 : 0; }},
    OpcodeRow{effGetPlugCategory, [](AudioEffectX& e, const DispatchCall&) -> std::intptr_t { return e.getPlugCategory(); }},
    OpcodeRow{effGetEffectName, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // A null buffer answers 0 without calling the getter, because the getter writes into the
        // text.
        return c.ptr != nullptr && e.getEffectName(static_cast<char*>(c.ptr)) ? 1 : 0; }},
    OpcodeRow{effGetVendorString, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        return c.ptr != nullptr && e.getVendorString(static_cast<char*>(c.ptr)) ? 1 : 0; }},
    OpcodeRow{effGetProductString, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        return c.ptr != nullptr && e.getProductString(static_cast<char*>(c.ptr)) ? 1 : 0; }},
    OpcodeRow{effGetVendorVersion, [](AudioEffectX& e, const DispatchCall&) -> std::intptr_t { return e.getVendorVersion(); }},
    OpcodeRow{effCanDo, [](AudioEffectX& e, const DispatchCall& c) -> std::intptr_t {
        // A null string answers -1 without asking canDo.
        return c.ptr != nullptr ? e.canDo(static_cast<const char*>(c.ptr)) : -1; }},
    OpcodeRow{effIdle, [](AudioEffectX& e, const DispatchCall&) -> std::intptr_t { return e.idle(); }},
    OpcodeRow{effGetVstVersion, [](AudioEffectX& e, const DispatchCall&) -> std::intptr_t { return e.getVstVersion(); }},
    OpcodeRow{effKeysRequired, [](AudioEffectX& e, const DispatchCall&) -> std::intptr_t { return e.keysRequired(); }},
};

} // namespace

// Copies at most capacity - 1 bytes and terminates. For example, capacity 4 and "Plektora" give
// "Ple". A null destination or a capacity <= 0 writes nothing; text must not be null, because
// strlen reads it.
void copyHostString(char* destination, const char* text, int capacity) noexcept
{
    if (destination == nullptr || capacity <= 0)
        return;
    std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(capacity - 1));
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

AudioEffectX::AudioEffectX(HostCallback host, std::int32_t numPrograms, std::int32_t numParams) noexcept
    : host_(host)
{
    // magic already holds kEffectMagic from AEffect's initializer. The defaults of 1 input, 2
    // outputs and version 1 hold until the set functions change them.
    effect_.dispatcher = &dispatcherEntry;
    effect_.process = &processEntry;
    effect_.processReplacing = &processReplacingEntry;
    effect_.setParameter = &setParameterEntry;
    effect_.getParameter = &getParameterEntry;
    effect_.numPrograms = numPrograms;
    effect_.numParams = numParams;
    effect_.numInputs = 1;
    effect_.numOutputs = 2;
    effect_.version = 1;
    // from() depends on this back pointer. The record lives inside the instance and copying is
    // deleted, so the pointer stays valid exactly as long as the instance does.
    effect_.object = this;
}

AudioEffectX::~AudioEffectX()
{
    // The instance owns its editor, so deleting the instance on effClose deletes the editor too.
    delete editor_;
}

AudioEffectX* AudioEffectX::from(AEffect* effect) noexcept
{
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<AudioEffectX*>(effect->object);
}

void AudioEffectX::setFlag(std::int32_t flag, bool on) noexcept
{
    // Example: flags 0x10 with setFlag(effFlagsHasEditor, true) gives 0x11; with false the bit is
    // cleared again.
    effect_.flags = on ? (effect_.flags | flag) : (effect_.flags & ~flag);
}

void AudioEffectX::setEditor(AEffEditor* editor, bool announce) noexcept
{
    // Setting the same editor again keeps it, and setting a different one deletes the old one. The
    // editor flag is set only when there is an editor and announce is true.
    if (editor_ != editor)
        delete editor_;
    editor_ = editor;
    setFlag(effFlagsHasEditor, editor != nullptr && announce);
}

std::intptr_t AudioEffectX::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                     float opt) const noexcept
{
    if (host_ == nullptr)
        return 0;
    // The host sees our record; before the host knows it (in the entry point)
    // hosts accept a null effect for audioMasterVersion.
    return host_(const_cast<AEffect*>(&effect_), opcode, index, value, ptr, opt);
}

const VstTimeInfo* AudioEffectX::hostTime(std::int32_t filter) const noexcept
{
    // The host answers with a pointer-sized integer that is read as a pointer, so an answer of 0
    // gives null. The filter travels in the value slot.
    return reinterpret_cast<const VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

std::intptr_t AudioEffectX::dispatcher(const DispatchCall& call)
{
    // Editor opcodes are handled before the table lookup, so the table holds none of them.
    switch (call.opcode) {
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
        return dispatchEditor(call);
    default:
        break;
    }
    // A linear search in which the first row with the opcode wins.
    for (const OpcodeRow& row : kOpcodeTable)
        if (row.opcode == call.opcode)
            return row.handler(*this, call);
    return 0;
}

std::intptr_t AudioEffectX::dispatchEditor(const DispatchCall& call)
{
    // Without an editor every editor opcode answers 0. effEditGetRect then leaves the host's *rect
    // untouched, because getRect is never called.
    if (editor_ == nullptr)
        return 0;
    // Key opcodes pass index as the character, the narrowed value as the virtual key, and opt
    // truncated to an integer as the modifiers.
    const auto value = static_cast<std::int32_t>(call.value);
    switch (call.opcode) {
    case effEditGetRect:
        return editor_->getRect(static_cast<ERect**>(call.ptr)) ? 1 : 0;
    case effEditOpen:
        return editor_->open(call.ptr) ? 1 : 0;
    case effEditClose:
        editor_->close();
        return 0;
    case effEditIdle:
        editor_->idle();
        return 0;
    case effEditKeyDown:
        return editor_->onKeyDown(call.index, value, static_cast<std::int32_t>(call.opt));
    case effEditKeyUp:
        return editor_->onKeyUp(call.index, value, static_cast<std::int32_t>(call.opt));
    case effSetEditKnobMode:
        return editor_->setKnobMode(value);
    default:
        return 0;
    }
}

std::int32_t AudioEffectX::getChunk(void** data, bool /*isPreset*/)
{
    *data = nullptr;
    return 0;
}

std::int32_t AudioEffectX::setChunk(void* /*data*/, std::int32_t /*byteSize*/, bool /*isPreset*/) { return 0; }
std::int32_t AudioEffectX::processEvents(VstEvents* /*events*/) { return 0; }
bool AudioEffectX::getOutputProperties(std::int32_t, VstPinProperties*) { return false; }
bool AudioEffectX::getInputProperties(std::int32_t, VstPinProperties*) { return false; }

std::int32_t AudioEffectX::getPlugCategory()
{
    // The category follows effFlagsIsSynth, so a synth sets that flag before the host asks.
    return (effect_.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::getEffectName(char*) { return false; }
bool AudioEffectX::getVendorString(char*) { return false; }
bool AudioEffectX::getProductString(char*) { return false; }
std::int32_t AudioEffectX::canDo(const char*) { return 0; }

} // namespace ptx::vst2
