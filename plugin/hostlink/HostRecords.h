#pragma once
// HostRecords: the C ABI between a host and the plug-in's host link — the
// host's real-time services. A host that offers them exports four plain C
// functions from its executable (link it with -rdynamic / ENABLE_EXPORTS so
// that dlsym(RTLD_DEFAULT, ...) finds them):
//
//   IOM  — MIDI output devices and their ports
//   MEM  — client registration and the client's event callback
//   TM   — transport, the time record, the periodic real-time task
//   MOSM — send one short MIDI message to a port
//   MOTM — optional: the same with the moment the message is due
//
// When any of IOM, MEM, TM is missing the plug-in treats the host as having
// no real-time services (the link stays inactive). The records keep the
// meaning of the original host's records with a natural 64-bit layout:
// pointers are pointers, callbacks get a context pointer, names are
// NUL-terminated UTF-8 in fixed arrays.
//
// Threads: MEM and TM 32/33 and IOM are called from the plug-in's UI thread
// (instance creation and destruction, the output list). TM 1/2/9/10 come
// from the UI thread too (locating the host). MOSM and MOTM come from the
// plug-in's timer thread and must not block. The callbacks (client events, task tick,
// locate, refresh) are called by the host from ONE real-time thread of its
// own, never concurrently with each other.
//
// The time record is written by the host while the plug-in reads it from
// another thread. Both sides go through readTimeRecord()/writeTimeRecord()
// below: a sequence counter (odd while the host writes) with every field
// accessed atomically, so a reader never sees a torn position/tempo pair.

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {

// ---------------------------------------------------------------- exports

// IOM, MEM, TM: one entry point each; `op` selects the call, unused
// arguments are 0, the result is an integer or a pointer as listed.
typedef std::intptr_t (*PtxHostServiceFn)(std::int32_t op, std::intptr_t a, std::intptr_t b,
                                          std::intptr_t c);
// MOSM(port handle, message): message = status | data1 << 8 | data2 << 16.
// Returns 0 when sent, non-zero when the port refused it (unknown handle,
// full queue). Handle 0 is "no port" and never reaches the host.
typedef std::int32_t (*PtxMidiOutShortMsgFn)(std::intptr_t port, std::uint32_t message);
// MOTM(port handle, message, due): MOSM with the moment the message is due,
// in microseconds of CLOCK_MONOTONIC (never later than the call). The
// plug-in's timer runs every 2 ms and sends what came due during the last
// period; a port that plays each message at its due time plus a fixed delay
// keeps a strum's string spacing and every note's timing to the
// millisecond. Without MOTM the plug-in sends through MOSM, played on
// arrival.
typedef std::int32_t (*PtxMidiOutTimedMsgFn)(std::intptr_t port, std::uint32_t message, std::int64_t dueMicros);

// The exported names, for dlsym.
#define PTX_HOST_EXPORT_IOM "IOM"
#define PTX_HOST_EXPORT_MEM "MEM"
#define PTX_HOST_EXPORT_TM "TM"
#define PTX_HOST_EXPORT_MOSM "MOSM"
#define PTX_HOST_EXPORT_MOTM "MOTM"

// ------------------------------------------------------------ op numbers

enum PtxMemOp : std::int32_t {
    // MEM(0, (PtxClientBlock*)block) -> client id >= 0, negative = refused.
    // The block must stay valid until MEM(1).
    PTX_MEM_ADD_CLIENT = 0,
    // MEM(1, client id) -> 0. No client event arrives after it returns.
    PTX_MEM_REMOVE_CLIENT = 1,
};

enum PtxTmOp : std::int32_t {
    // TM(1) -> 0: stop the transport (event 1 follows).
    PTX_TM_STOP = 1,
    // TM(2) -> 0: start the transport at its position (event 2 follows).
    PTX_TM_START = 2,
    // TM(9, n) -> 0: move the song position n >= 0 ticks forward.
    PTX_TM_FORWARD = 9,
    // TM(10, n) -> 0: move the song position n >= 0 ticks back (not below 0).
    PTX_TM_BACK = 10,
    // TM(32, (PtxTaskBlock*)block, client id) -> task id >= 0, negative =
    // refused. The block must stay valid until TM(33).
    PTX_TM_ADD_TASK = 32,
    // TM(33, task id) -> 0. No task callback runs after it returns.
    PTX_TM_REMOVE_TASK = 33,
    // TM(40) -> (const PtxTimeRecord*): the host's time record, valid for
    // the whole life of the process.
    PTX_TM_TIME_RECORD = 40,
};

enum PtxIomOp : std::int32_t {
    // IOM(22, 0, 1) -> first MIDI output device (const PtxMidiDevice*),
    // IOM(22, 0, 0) -> the next one; 0 = no more. UI thread only: the host
    // keeps the enumeration position.
    PTX_IOM_DEVICE = 22,
    // IOM(28, device, i, 0) -> output port entry i of the device
    // (const PtxPortEntry*), 0 when i is out of range.
    PTX_IOM_PORT_ENTRY = 28,
};

// ------------------------------------------------------------ time record

// The host's transport state, read by the plug-in on its real-time thread.
struct PtxTimeRecord {
    std::uint32_t sequence;           // odd while the host writes (see writeTimeRecord)
    std::int32_t songPosition;        // host ticks, host's bar 1 at 0 minus the bar offset
    std::int32_t tempo;               // current tempo, 1/1000 beats per minute
    std::int32_t ticksPerQuarter;     // host resolution (> 0)
    std::int32_t barOffset;           // bars before the song's first bar
    std::int32_t outputLatencyMs;     // delay from MOSM to sound
    std::int32_t hasTempoList;        // non-zero: tempoList is valid
    std::int32_t reserved;            // 0
    const struct PtxTempoEntry* tempoList; // the tempo list (see below)
};

// ------------------------------------------------------------ tempo list

// One entry of the host's tempo list. Entries come in tick order; the
// list ends with an entry whose tick is PTX_TEMPO_LIST_END. A tick below
// PTX_TEMPO_LINK_LIMIT whose low 16 bits are 0xFFFF marks a link: the list
// goes on at `link` (hosts that keep the list in several blocks). The
// reader bounds its walk, so a host that links a block to itself costs a
// truncated list, not a hang.
struct PtxTempoEntry {
    std::int32_t tick;              // host ticks (without the bar offset)
    std::uint32_t typeValue;        // type << 24 | value
    const struct PtxTempoEntry* link; // only for link entries, else null
};

#define PTX_TEMPO_LIST_END 0x7FFFFFFF
#define PTX_TEMPO_LINK_LIMIT 0x7FFF0000
#define PTX_TEMPO_LINK_MASK 0xFFFF

enum PtxTempoEntryType : std::uint32_t {
    PTX_TEMPO_TYPE_TEMPO = 1, // value: tempo in 1/1000 beats per minute
    PTX_TEMPO_TYPE_METER = 2, // value: byte 0 denominator, byte 1 numerator
};

// ------------------------------------------------------------ client

// Client events (type, a, b):
//   1  stopped
//   2  started at song tick b
//   5  positions a, b: the host is about to locate to a (then continues
//      from there); the task's locate callback follows
//   8  tempo or meter changed
//   27 new tempo list: a = (const PtxTempoEntry*) list
// Other types are ignored by the plug-in.
enum PtxClientEvent : std::int32_t {
    PTX_EVENT_STOPPED = 1,
    PTX_EVENT_STARTED = 2,
    PTX_EVENT_POSITIONS = 5,
    PTX_EVENT_TEMPO_CHANGED = 8,
    PTX_EVENT_NEW_TEMPO_LIST = 27,
};

typedef void (*PtxClientEventFn)(void* context, std::int32_t type, std::intptr_t a,
                                 std::intptr_t b);

#define PTX_CLIENT_NAME_SIZE 32

struct PtxClientBlock {
    PtxClientEventFn event;            // called on the host's real-time thread
    void* context;                     // handed back to `event`
    char name[PTX_CLIENT_NAME_SIZE];   // "PtxVST"
};

// ------------------------------------------------------------ task

typedef void (*PtxTaskFn)(void* context);

// The periodic real-time task. The host calls `tick` at least every
// periodTicks song ticks while playing and at least every maxPeriodMicros
// microseconds in any case; `locate` after it moved the song position
// (after event 5); `refresh` when the time record changed outside a tick.
struct PtxTaskBlock {
    PtxTaskFn tick;
    PtxTaskFn locate;
    PtxTaskFn refresh;
    void* context;                 // handed back to every callback
    std::int32_t periodTicks;      // ticks per quarter / 16
    std::int32_t maxPeriodMicros;  // 25000
};

// ------------------------------------------------------------ MIDI ports

#define PTX_PORT_NAME_SIZE 64

struct PtxMidiDevice {
    char name[PTX_PORT_NAME_SIZE];
    std::int32_t portCount;        // IOM(28) answers entries 0..portCount-1
    std::int32_t reserved;         // 0
};

struct PtxPortEntry {
    std::intptr_t handle;          // for MOSM; never 0
    char name[PTX_PORT_NAME_SIZE]; // shown in the output list
};

} // extern "C"

// Natural 64-bit layout: a reader and a writer built separately agree.
static_assert(sizeof(void*) == 8, "the host records are laid out for 64-bit processes");
static_assert(sizeof(PtxTimeRecord) == 40 && offsetof(PtxTimeRecord, tempoList) == 32);
static_assert(offsetof(PtxTimeRecord, songPosition) == 4 && offsetof(PtxTimeRecord, tempo) == 8);
static_assert(sizeof(PtxTempoEntry) == 16 && offsetof(PtxTempoEntry, link) == 8);
static_assert(sizeof(PtxClientBlock) == 48 && offsetof(PtxClientBlock, name) == 16);
static_assert(sizeof(PtxTaskBlock) == 40 && offsetof(PtxTaskBlock, periodTicks) == 32);
static_assert(sizeof(PtxMidiDevice) == 72);
static_assert(sizeof(PtxPortEntry) == 72 && offsetof(PtxPortEntry, name) == 8);

namespace ptx::hostabi {

// The values of a time record at one moment.
struct TimeValues {
    std::int32_t songPosition = 0;
    std::int32_t tempo = 120000;
    std::int32_t ticksPerQuarter = 1920;
    std::int32_t barOffset = 0;
    std::int32_t outputLatencyMs = 0;
    bool hasTempoList = false;
    const PtxTempoEntry* tempoList = nullptr;
};

namespace detail {
template <class T>
T load(const T& field) noexcept
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T>
void store(T& field, T value) noexcept
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
} // namespace detail

// [any] Host side, one writer: publishes new values.
inline void writeTimeRecord(PtxTimeRecord& r, const TimeValues& v) noexcept
{
    const std::uint32_t seq = detail::load(r.sequence);
    detail::store(r.sequence, seq + 1);
    std::atomic_thread_fence(std::memory_order_release);
    detail::store(r.songPosition, v.songPosition);
    detail::store(r.tempo, v.tempo);
    detail::store(r.ticksPerQuarter, v.ticksPerQuarter);
    detail::store(r.barOffset, v.barOffset);
    detail::store(r.outputLatencyMs, v.outputLatencyMs);
    detail::store(r.hasTempoList, std::int32_t{v.hasTempoList ? 1 : 0});
    detail::store(r.tempoList, v.tempoList);
    std::atomic_ref<std::uint32_t>(r.sequence).store(seq + 2, std::memory_order_release);
}

// [rt] Plug-in side: a consistent snapshot. Retries while the host writes;
// after a bounded number of tries takes what it read (a host stuck in the
// middle of a write must not hang the real-time thread).
inline TimeValues readTimeRecord(const PtxTimeRecord& r) noexcept
{
    TimeValues v;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::uint32_t before =
            std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(r.sequence))
                .load(std::memory_order_acquire);
        v.songPosition = detail::load(r.songPosition);
        v.tempo = detail::load(r.tempo);
        v.ticksPerQuarter = detail::load(r.ticksPerQuarter);
        v.barOffset = detail::load(r.barOffset);
        v.outputLatencyMs = detail::load(r.outputLatencyMs);
        v.hasTempoList = detail::load(r.hasTempoList) != 0;
        v.tempoList = detail::load(r.tempoList);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1u) == 0 && detail::load(r.sequence) == before)
            break;
    }
    return v;
}

} // namespace ptx::hostabi
