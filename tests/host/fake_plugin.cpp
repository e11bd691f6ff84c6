// A minimal VST 2 plug-in for the reference host's own tests: it starts only
// when the host answers audioMasterVersion with 2400, registers with the
// host's exports like the real plug-in's link (MEM 0, TM 32), and on every
// task tick plays a note-on/off pair on the first host port for each
// quarter note the song position has passed. Its audio outputs carry 0.25
// while the time info's sample position moves exactly one block per
// playing block, -0.25 when it jumped (the host's audio clock under test).

#include "plugin/hostlink/HostRecords.h"
#include "plugin/vst2/AEffect.h"
#include "plugin/vst2/Opcodes.h"
#include "plugin/vst2/TimeInfo.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace {

using namespace ptx::vst2;

struct Fake {
    AEffect effect;
    HostCallback host = nullptr;
    PtxHostServiceFn mem = nullptr, tm = nullptr, iom = nullptr;
    PtxMidiOutShortMsgFn mosm = nullptr;
    PtxClientBlock client{};
    PtxTaskBlock task{};
    std::intptr_t clientId = -1, taskId = -1, port = 0;
    const PtxTimeRecord* record = nullptr;
    bool playing = false;
    std::int32_t nextQuarter = 0;
    double lastSamplePos = -1;
    bool lastPlaying = false;
};

void onEvent(void* context, std::int32_t type, std::intptr_t, std::intptr_t b)
{
    auto* f = static_cast<Fake*>(context);
    if (type == PTX_EVENT_STARTED) {
        f->playing = true;
        f->nextQuarter = static_cast<std::int32_t>(b);
    } else if (type == PTX_EVENT_STOPPED) {
        f->playing = false;
    }
}

void onTick(void* context)
{
    auto* f = static_cast<Fake*>(context);
    if (!f->playing || f->port == 0)
        return;
    const ptx::hostabi::TimeValues v = ptx::hostabi::readTimeRecord(*f->record);
    while (v.songPosition >= f->nextQuarter * v.ticksPerQuarter) {
        f->mosm(f->port, 0x644090); // note-on 64, velocity 100
        f->mosm(f->port, 0x004080);
        ++f->nextQuarter;
    }
}

void onNothing(void*) {}

std::intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    auto* f = static_cast<Fake*>(effect->object);
    if (opcode == effClose) {
        if (f->taskId >= 0)
            f->tm(PTX_TM_REMOVE_TASK, f->taskId, 0, 0);
        if (f->clientId >= 0)
            f->mem(PTX_MEM_REMOVE_CLIENT, f->clientId, 0, 0);
        delete f;
    }
    return 0;
}

void processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames)
{
    auto* f = static_cast<Fake*>(effect->object);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(f->host(effect, audioMasterGetTime, 0, 0, nullptr, 0));
    const bool playing = time != nullptr && (time->flags & kVstTransportPlaying) != 0;
    bool steady = time != nullptr;
    if (steady && playing && f->lastPlaying)
        steady = time->samplePos == f->lastSamplePos + frames;
    if (time != nullptr) {
        f->lastSamplePos = time->samplePos;
        f->lastPlaying = playing;
    }
    for (std::int32_t i = 0; i < frames; ++i)
        outputs[0][i] = outputs[1][i] = steady ? 0.25f : -0.25f;
}

void process(AEffect*, float**, float**, std::int32_t) {}

template <class Fn>
Fn find(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

void connect(Fake& f)
{
    f.mem = find<PtxHostServiceFn>("MEM");
    f.tm = find<PtxHostServiceFn>("TM");
    f.iom = find<PtxHostServiceFn>("IOM");
    f.mosm = find<PtxMidiOutShortMsgFn>("MOSM");
    if (!f.mem || !f.tm || !f.iom || !f.mosm)
        return;
    f.record = reinterpret_cast<const PtxTimeRecord*>(f.tm(PTX_TM_TIME_RECORD, 0, 0, 0));
    f.client.event = &onEvent;
    f.client.context = &f;
    std::strcpy(f.client.name, "fake");
    f.clientId = f.mem(PTX_MEM_ADD_CLIENT, reinterpret_cast<std::intptr_t>(&f.client), 0, 0);
    f.task = PtxTaskBlock{&onTick, &onNothing, &onNothing, &f, 120, 25000};
    f.taskId = f.tm(PTX_TM_ADD_TASK, reinterpret_cast<std::intptr_t>(&f.task), f.clientId, 0);
    if (const std::intptr_t device = f.iom(PTX_IOM_DEVICE, 0, 1, 0))
        if (const auto* entry = reinterpret_cast<const PtxPortEntry*>(f.iom(PTX_IOM_PORT_ENTRY, device, 0, 0)))
            f.port = entry->handle;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host)
{
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) != 2400)
        return nullptr;
    auto* f = new Fake;
    f->host = host;
    f->effect.object = f;
    f->effect.dispatcher = &dispatch;
    f->effect.process = &process;
    f->effect.processReplacing = &processReplacing;
    f->effect.numOutputs = 2;
    f->effect.flags = effFlagsCanReplacing | effFlagsIsSynth;
    connect(*f);
    return &f->effect;
}
