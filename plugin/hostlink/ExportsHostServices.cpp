/*
 * Finds the host's service functions among the process's exported symbols and wraps them as
 * HostServices. connect registers a client block and a task block with the host; their static
 * callbacks get this object back as the context pointer and forward host events and task ticks to
 * the HostEvents stored by connect. time and tempoList read the time record that create obtained
 * once and keeps for the object's life. ports walks the host's devices and caches one Port per
 * handle, and each Port sends short messages through MOTM when present, else MOSM. disconnect
 * clears the stored HostEvents, so callbacks that arrive afterwards do nothing.
 */
#include "plugin/hostlink/ExportsHostServices.h"

#include "plugin/hostlink/TempoListReader.h"
#include "platform/MonotonicClock.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace ptx {

// A host port reached through MOTM when the host offers it, else MOSM.
class ExportsHostServices::Port final : public MidiPort {
public:
    Port(std::intptr_t handle, std::string name, PtxMidiOutShortMsgFn mosm, PtxMidiOutTimedMsgFn motm)
        : handle_(handle), name_(std::move(name)), mosm_(mosm), motm_(motm)
    {
    }

    // [rt] `at` is on the system clock the timer runs on.
    void send(MidiMessage message, Millis at) noexcept override
    {
        // MOTM gets an absolute monotonic time in microseconds converted from `at`. With neither
        // function present the send counts as refused, so every message adds to dropped().
        const std::uint32_t packed = packShortMessage(message);
        const std::int32_t refused = motm_ != nullptr ? motm_(handle_, packed, SystemClock::monotonicMicros(at.value))
                                     : mosm_ != nullptr ? mosm_(handle_, packed)
                                                        : 1;
        // Any nonzero answer from the host counts as one dropped message; nothing is retried.
        if (refused != 0)
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    const std::string& name() const noexcept override { return name_; }
    std::uint64_t dropped() const noexcept override { return dropped_.load(std::memory_order_relaxed); }
    std::intptr_t handle() const noexcept { return handle_; }

private:
    std::intptr_t handle_;
    std::string name_;
    PtxMidiOutShortMsgFn mosm_;
    PtxMidiOutTimedMsgFn motm_;
    std::atomic<std::uint64_t> dropped_{0};
};

namespace {

template <class Fn>
Fn lookUp(const char* name) noexcept
{
    // RTLD_DEFAULT searches the symbols already loaded in the process, and a missing export yields
    // null, which HostExports::complete then reports.
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

// A fixed name array from the host, read up to its first NUL.
std::string textOf(const char (&text)[PTX_PORT_NAME_SIZE])
{
    // strnlen bounds the read, so a name that fills the array with no NUL keeps all
    // PTX_PORT_NAME_SIZE bytes.
    return std::string(text, strnlen(text, PTX_PORT_NAME_SIZE));
}

} // namespace

HostExports findHostExports() noexcept
{
    return HostExports{lookUp<PtxHostServiceFn>(PTX_HOST_EXPORT_IOM), lookUp<PtxHostServiceFn>(PTX_HOST_EXPORT_MEM),
                       lookUp<PtxHostServiceFn>(PTX_HOST_EXPORT_TM),
                       lookUp<PtxMidiOutShortMsgFn>(PTX_HOST_EXPORT_MOSM),
                       lookUp<PtxMidiOutTimedMsgFn>(PTX_HOST_EXPORT_MOTM)};
}

std::unique_ptr<ExportsHostServices> ExportsHostServices::create(const HostExports& exports)
{
    if (!exports.complete())
        return nullptr;
    // The record pointer is kept for the object's whole life, and time() dereferences it without a
    // check, so a null record must stop creation here.
    const auto* record = reinterpret_cast<const PtxTimeRecord*>(exports.tm(PTX_TM_TIME_RECORD, 0, 0, 0));
    if (record == nullptr)
        return nullptr;
    return std::unique_ptr<ExportsHostServices>(new ExportsHostServices(exports, record));
}

ExportsHostServices::ExportsHostServices(const HostExports& exports, const PtxTimeRecord* record)
    : exports_(exports), record_(record)
{
    eventList_.tempos.reserve(1024); // as many as the link keeps without allocating
}

ExportsHostServices::~ExportsHostServices()
{
    disconnect();
}

bool ExportsHostServices::connect(HostEvents& events, std::int32_t ticksPerQuarter)
{
    // Disconnecting first means a second connect replaces the registration instead of leaving two
    // clients and tasks behind.
    disconnect();
    events_ = &events;
    client_ = PtxClientBlock{};
    client_.event = &onClientEvent;
    client_.context = this;
    // client_ was just value-initialised and strncpy writes at most size-1 bytes, so the last byte
    // stays NUL.
    std::strncpy(client_.name, "PtxVST", sizeof client_.name - 1);
    clientId_ = exports_.mem(PTX_MEM_ADD_CLIENT, reinterpret_cast<std::intptr_t>(&client_), 0, 0);
    // events_ is reset so that no callback can reach the caller's HostEvents after a failed
    // connect.
    if (clientId_ < 0) {
        events_ = nullptr;
        return false;
    }
    // The task's tick step is a sixteenth of a quarter, at least 1: 240 ticks per quarter gives
    // 15, and 8 gives max(1, 0) = 1.
    task_ = PtxTaskBlock{&onTick, &onLocate, &onRefresh, this, std::max(1, ticksPerQuarter / 16), 25000};
    taskId_ = exports_.tm(PTX_TM_ADD_TASK, reinterpret_cast<std::intptr_t>(&task_), clientId_, 0);
    // The client was already added, so disconnect here removes it again.
    if (taskId_ < 0) {
        disconnect();
        return false;
    }
    return true;
}

void ExportsHostServices::disconnect() noexcept
{
    if (taskId_ >= 0)
        exports_.tm(PTX_TM_REMOVE_TASK, taskId_, 0, 0);
    if (clientId_ >= 0)
        exports_.mem(PTX_MEM_REMOVE_CLIENT, clientId_, 0, 0);
    // The ids are reset to -1 after removal, which makes a repeated disconnect, such as the one in
    // the destructor, do nothing.
    taskId_ = -1;
    clientId_ = -1;
    events_ = nullptr;
}

HostTime ExportsHostServices::time() const noexcept
{
    const hostabi::TimeValues v = hostabi::readTimeRecord(*record_);
    return HostTime{Tick{v.songPosition}, v.tempo,           v.ticksPerQuarter,
                    v.barOffset,         Millis{v.outputLatencyMs}, v.hasTempoList && v.tempoList != nullptr};
}

HostTempoList ExportsHostServices::tempoList() const
{
    const hostabi::TimeValues v = hostabi::readTimeRecord(*record_);
    return v.hasTempoList ? readHostTempoList(v.tempoList) : HostTempoList{};
}

void ExportsHostServices::stopTransport()
{
    exports_.tm(PTX_TM_STOP, 0, 0, 0);
}

void ExportsHostServices::startTransport()
{
    exports_.tm(PTX_TM_START, 0, 0, 0);
}

void ExportsHostServices::moveTransport(std::int32_t ticks)
{
    // The value is widened before it is negated, so the most negative int32 becomes a positive
    // count instead of overflowing. A value of 0 sends nothing.
    const std::int64_t n = ticks;
    if (n > 0)
        exports_.tm(PTX_TM_FORWARD, static_cast<std::intptr_t>(n), 0, 0);
    else if (n < 0)
        exports_.tm(PTX_TM_BACK, static_cast<std::intptr_t>(-n), 0, 0);
}

std::vector<HostPort> ExportsHostServices::ports()
{
    std::vector<HostPort> result;
    // The first device query passes 1 as its third argument and later ones pass 0. The walk ends
    // when the host answers 0 or after kMaxDevices devices.
    std::intptr_t device = exports_.iom(PTX_IOM_DEVICE, 0, 1, 0);
    for (int d = 0; device != 0 && d < kMaxDevices; ++d) {
        const auto* record = reinterpret_cast<const PtxMidiDevice*>(device);
        // A negative count from the host reads as 0 ports.
        const int count = std::clamp(record->portCount, 0, kMaxPortsPerDevice);
        for (int i = 0; i < count; ++i) {
            const auto* entry = reinterpret_cast<const PtxPortEntry*>(exports_.iom(PTX_IOM_PORT_ENTRY, device, i, 0));
            if (entry == nullptr || entry->handle == 0)
                continue; // a port without a driver record
            result.push_back(HostPort{entry->handle, textOf(entry->name)});
            // Every listed port is also cached, so port() can find it by handle later.
            addPort(*entry);
        }
        device = exports_.iom(PTX_IOM_DEVICE, 0, 0, 0);
    }
    return result;
}

void ExportsHostServices::addPort(const PtxPortEntry& entry)
{
    // Ports are deduplicated by handle and never removed, so the references that port() hands out
    // stay valid.
    const std::lock_guard lock(portsLock_);
    for (const auto& p : ports_)
        if (p->handle() == entry.handle)
            return;
    ports_.push_back(std::make_unique<Port>(entry.handle, textOf(entry.name), exports_.mosm, exports_.motm));
}

MidiPort& ExportsHostServices::port(std::intptr_t handle) noexcept
{
    const std::lock_guard lock(portsLock_);
    for (const auto& p : ports_)
        if (handle != 0 && p->handle() == handle)
            return *p;
    return NullMidiPort::instance();
}

void ExportsHostServices::onClientEvent(void* context, std::int32_t type, std::intptr_t a, std::intptr_t b)
{
    auto* self = static_cast<ExportsHostServices*>(context);
    // events_ is read once, so a disconnect during the switch cannot turn it null halfway through.
    HostEvents* events = self->events_;
    if (events == nullptr)
        return;
    // Host values are truncated to 32-bit ticks.
    const auto tick = [](std::intptr_t v) { return Tick{static_cast<std::int32_t>(v)}; };
    switch (type) {
    case PTX_EVENT_STOPPED: events->hostStopped(); break;
    case PTX_EVENT_STARTED: events->hostStarted(tick(b)); break;
    case PTX_EVENT_POSITIONS: events->hostPositions(tick(a), tick(b)); break;
    case PTX_EVENT_TEMPO_CHANGED: events->hostTempoChanged(); break;
    case PTX_EVENT_NEW_TEMPO_LIST: {
        // The event's list; a host that sends none means the record's.
        // No exception may cross back into the host: without memory for
        // the list the old map stays.
        const auto* list = reinterpret_cast<const PtxTempoEntry*>(a);
        try {
            if (list == nullptr) {
                const hostabi::TimeValues v = hostabi::readTimeRecord(*self->record_);
                list = v.hasTempoList ? v.tempoList : nullptr;
            }
            // The list is read into the buffer reserved by the constructor, and HostEvents
            // receives a reference to that buffer.
            readHostTempoList(list, self->eventList_);
            events->hostNewTempoList(self->eventList_);
        } catch (...) {
        }
        break;
    }
    default: break; // other host events do not concern the link
    }
}

void ExportsHostServices::onTick(void* context)
{
    // The task callbacks share the same guard: before connect and after disconnect they do
    // nothing.
    if (HostEvents* events = static_cast<ExportsHostServices*>(context)->events_)
        events->taskTick();
}

void ExportsHostServices::onLocate(void* context)
{
    if (HostEvents* events = static_cast<ExportsHostServices*>(context)->events_)
        events->taskLocate();
}

void ExportsHostServices::onRefresh(void* context)
{
    if (HostEvents* events = static_cast<ExportsHostServices*>(context)->events_)
        events->taskRefresh();
}

} // namespace ptx
