/*
 * Loads a VST 2 shared object, obtains its AEffect from the entry point, and gives the host typed
 * wrappers around the dispatcher. The static host callback has no loader to go with it, so it
 * answers through the global callbackTarget. That is the first loader of a session, with a count
 * of live loaders deciding when it is cleared. processReplacing sets thread-local block data, so
 * that audioMasterGetTime and audioMasterProcessEvents raised during the block see that block. The
 * expected order is construction, open, resume, blocks, suspend, then close or the destructor.
 */
#include "host/PluginLoader.h"

#include "host/HostClock.h"
#include "host/HostMidiInput.h"
#include "host/HostTransport.h"
#include "plugin/vst2/Opcodes.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace ptx::host {

namespace {

// The loader the host callback answers for. Several instances of one
// session share the transport and the audio format, so the first loader
// answers for all of them; the count says when the last one is gone.
std::atomic<PluginLoader*> callbackTarget{nullptr};
// Counts constructed loaders still alive; release() decrements it.
std::atomic<int> loaders{0};

// The block being processed on this thread, if any: audioMasterGetTime
// answers it so the plug-in sees the position its block starts at.
thread_local const vst2::VstTimeInfo* blockTime = nullptr;
thread_local std::int32_t blockFrames = 0;
// Per-thread storage for the time answered outside a block, so threads asking at once do not
// overwrite each other's answer.
thread_local vst2::VstTimeInfo nowTime;

} // namespace

vst2::VstTimeInfo timeInfoAt(const HostTransport& transport, std::int64_t micros, double samplePos,
                             double sampleRate)
{
    using namespace vst2;
    const HostMeter meter = transport.meter();
    // Quarters from ticks, with quartersPerBar from the meter. For 6/8, quartersPerBar = 6*4/8 =
    // 3, so ppq 7.5 gives barStartPos 6.
    const double ppq = transport.positionAt(micros) / transport.ticksPerQuarter();
    const double quartersPerBar = meter.numerator * 4.0 / meter.denominator;
    VstTimeInfo t;
    t.samplePos = samplePos;
    t.sampleRate = sampleRate;
    t.nanoSeconds = static_cast<double>(micros) * 1000.0;
    t.ppqPos = ppq;
    // The transport's tempo is in thousandths of a bpm.
    t.tempo = transport.tempo() / 1000.0;
    t.barStartPos = std::floor(ppq / quartersPerBar) * quartersPerBar;
    t.timeSigNumerator = meter.numerator;
    t.timeSigDenominator = meter.denominator;
    t.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (transport.playing())
        t.flags |= kVstTransportPlaying;
    return t;
}

PluginLoader::PluginLoader(const std::filesystem::path& path, HostTransport& transport, AudioFormat format,
                           HostMidiInput* hostMidi)
    : transport_(transport), format_(format), hostMidi_(hostMidi)
{
    PluginLoader* expected = nullptr;
    // If the target was null, this loader takes it. Otherwise expected now holds the current
    // target, and loading is refused unless that loader shares this transport. The count is raised
    // only after this check passes, so a refusal leaves it untouched.
    if (!callbackTarget.compare_exchange_strong(expected, this) && &expected->transport_ != &transport)
        throw PluginLoadError("a plug-in of another session is already loaded in this host");
    loaders.fetch_add(1);
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* reason = dlerror();
        release();
        throw PluginLoadError("cannot load " + path.string() + ": " + (reason ? reason : "unknown error"));
    }
    // Linux hosts look for VSTPluginMain first; `main` is the original name.
    void* entry = dlsym(library_, "VSTPluginMain");
    if (entry == nullptr)
        entry = dlsym(library_, "main");
    // Every later failure must unload the library and undo the count before throwing.
    auto fail = [this](const std::string& reason) {
        dlclose(library_);
        release();
        throw PluginLoadError(reason);
    };
    if (entry == nullptr)
        fail(path.string() + " has no VST entry point (VSTPluginMain or main)");
    // The entry point may already call hostCallback, which is why callbackTarget is set before
    // this point.
    effect_ = reinterpret_cast<vst2::PluginEntryProc>(entry)(&hostCallback);
    if (effect_ == nullptr)
        fail("the plug-in refused to start in this host (its entry point answered null)");
    if (effect_->magic != vst2::kEffectMagic || effect_->dispatcher == nullptr)
        fail(path.string() + " is no VST 2 plug-in");
}

PluginLoader::~PluginLoader()
{
    close();
    dlclose(library_);
    release();
}

void PluginLoader::release() noexcept
{
    // fetch_sub returns the old value, so 1 means this was the last loader and the callback target
    // is cleared.
    if (loaders.fetch_sub(1) == 1)
        callbackTarget.store(nullptr);
}

std::intptr_t PluginLoader::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                     float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void PluginLoader::open()
{
    dispatch(vst2::effOpen);
    // Set right after effOpen, so that close() sends effClose even if a later call throws.
    opened_ = true;
    dispatch(vst2::effSetSampleRate, 0, 0, nullptr, format_.sampleRate);
    dispatch(vst2::effSetBlockSize, 0, format_.blockSize);
}

void PluginLoader::resume()
{
    dispatch(vst2::effMainsChanged, 0, 1);
}

void PluginLoader::suspend()
{
    dispatch(vst2::effMainsChanged, 0, 0);
}

std::intptr_t PluginLoader::setChunk(std::span<const std::uint8_t> bytes)
{
    // The plug-in reads the chunk but never writes it; the ABI's pointer is
    // not const.
    return dispatch(vst2::effSetChunk, 0, static_cast<std::intptr_t>(bytes.size()),
                    const_cast<std::uint8_t*>(bytes.data()));
}

std::vector<std::uint8_t> PluginLoader::getChunk()
{
    void* data = nullptr;
    // The plug-in fills data with a pointer to its own buffer and returns the size; the bytes are
    // copied out because the buffer stays the plug-in's.
    const std::intptr_t size = dispatch(vst2::effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

void PluginLoader::close()
{
    // effClose is sent at most once; the destructor calls close() again.
    if (!opened_)
        return;
    opened_ = false;
    dispatch(vst2::effClose);
}

void PluginLoader::processReplacing(float** outputs, std::int32_t frames, const vst2::VstTimeInfo& time) noexcept
{
    // The block time is visible only on this thread and only for the duration of the call. Inputs
    // are passed as null.
    blockTime = &time;
    blockFrames = frames;
    if (effect_->processReplacing != nullptr)
        effect_->processReplacing(effect_, nullptr, outputs, frames);
    blockTime = nullptr;
    // The block count is passed to the MIDI input with each event batch.
    ++blocks_;
}

std::intptr_t PluginLoader::answer(std::int32_t opcode, void* ptr)
{
    using namespace vst2;
    switch (opcode) {
    case audioMasterVersion: return kHostVersion;
    case audioMasterGetTime:
        // Inside a block, the plug-in gets the caller's own VstTimeInfo for that block.
        if (blockTime != nullptr)
            return reinterpret_cast<std::intptr_t>(blockTime);
        nowTime = timeInfoAt(transport_, nowMicros(), 0, format_.sampleRate);
        return reinterpret_cast<std::intptr_t>(&nowTime);
    case audioMasterCanDo: return canDo(static_cast<const char*>(ptr));
    case audioMasterProcessEvents:
        // Only inside a block: its song frame places the events.
        if (hostMidi_ == nullptr || ptr == nullptr || blockTime == nullptr)
            return 0;
        hostMidi_->receive(*static_cast<const VstEvents*>(ptr), blockTime->samplePos, blockFrames, blocks_);
        return 1;
    case audioMasterGetSampleRate: return static_cast<std::intptr_t>(format_.sampleRate);
    case audioMasterGetBlockSize: return format_.blockSize;
    case audioMasterGetProductString:
        if (ptr == nullptr)
            return 0;
        // Copies at most kVstMaxProductStrLen - 1 characters and always terminates the string.
        std::strncpy(static_cast<char*>(ptr), kProductString, kVstMaxProductStrLen - 1);
        static_cast<char*>(ptr)[kVstMaxProductStrLen - 1] = '\0';
        return 1;
    default: return 0;
    }
}

std::intptr_t PluginLoader::canDo(const char* text) const noexcept
{
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "receiveVstEvents") == 0)
        return hostMidi_ != nullptr ? 1 : -1;
    return 0;
}

std::intptr_t PluginLoader::hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                                         void* ptr, float)
{
    PluginLoader* loader = callbackTarget.load(std::memory_order_acquire);
    // With no loader registered, only the version query gets an answer.
    if (loader == nullptr)
        return opcode == vst2::audioMasterVersion ? kHostVersion : 0;
    return loader->answer(opcode, ptr);
}

} // namespace ptx::host
