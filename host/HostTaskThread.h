#pragma once
// HostTaskThread: the reference host's one real-time thread. Every half
// millisecond it publishes the time record (the plug-in plays its notes
// when this position reaches them, so a stale position makes late notes)
// and delivers the transport's queued client events (1 stopped, 2 started,
// 5 positions followed by the task's locate, 27 new tempo list followed by
// refresh); every 2 ms it calls each registered task's tick, which is where
// the plug-in hands its instances their next tick range.
//
// Clients (MEM 0/1) and tasks (TM 32/33) register from the plug-in's UI
// thread. Callbacks run under the registration lock, so once a removal
// returns no callback of that client or task runs any more — the promise
// the plug-in's link relies on when it unloads.

#include "host/HostTransport.h"
#include "plugin/hostlink/HostRecords.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ptx::host {

class HostTaskThread {
public:
    explicit HostTaskThread(HostTransport& transport) noexcept : transport_(transport) {}
    ~HostTaskThread();
    HostTaskThread(const HostTaskThread&) = delete;
    HostTaskThread& operator=(const HostTaskThread&) = delete;

    // [ui] Registration; ids are >= 0, negative when the table is full or
    // the block is null.
    std::intptr_t addClient(PtxClientBlock* block);
    void removeClient(std::intptr_t id);
    std::intptr_t addTask(PtxTaskBlock* block, std::intptr_t clientId);
    void removeTask(std::intptr_t id);

    // [ui] Idempotent.
    void start();
    void stop();

    // [ui] Runs one pass by hand (tests without the thread).
    void runPass(bool withTick);

    // [any]
    std::uint64_t tickCount() const noexcept { return ticks_.load(std::memory_order_relaxed); }

    static constexpr std::int64_t kPassMicros = 500;
    static constexpr int kPassesPerTick = 4; // task tick every 2 ms
    static constexpr std::size_t kMaxClients = 16;
    static constexpr int kPriority = 80; // SCHED_FIFO when the system allows it

private:
    void run();
    void deliver(const TransportEvent& event);

    HostTransport& transport_;
    std::mutex registrationLock_; // held while callbacks run
    std::array<PtxClientBlock*, kMaxClients> clients_{};
    std::array<PtxTaskBlock*, kMaxClients> tasks_{};
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> ticks_{0};
};

} // namespace ptx::host
