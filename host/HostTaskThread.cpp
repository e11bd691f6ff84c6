/*
 * Runs the host's periodic thread: each pass publishes the transport's time record, drains the
 * transport's queued events and hands them to registered clients and tasks, and every fourth pass
 * also calls each task's tick. Clients and tasks live in fixed slot tables whose indices are their
 * ids. One mutex guards both registration and delivery, so no callback runs during an add or
 * remove. start launches the thread once; stop clears the flag and joins it.
 */
#include "host/HostTaskThread.h"

#include "host/HostClock.h"
#include "platform/RealtimePriority.h"

namespace ptx::host {

namespace {

// Takes the first null slot, so freed ids are reused: with slots 0 and 1 taken and 0 removed, the
// next add returns 0. A null block or a table of kMaxClients entries gives -1.
template <class Table, class Block>
std::intptr_t addTo(Table& table, Block* block)
{
    if (block == nullptr)
        return -1;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == nullptr) {
            table[i] = block;
            return static_cast<std::intptr_t>(i);
        }
    return -1;
}

// Negative or out-of-range ids are ignored, so removing -1 or removing twice has no effect.
template <class Table>
void removeFrom(Table& table, std::intptr_t id)
{
    if (id >= 0 && static_cast<std::size_t>(id) < table.size())
        table[static_cast<std::size_t>(id)] = nullptr;
}

} // namespace

HostTaskThread::~HostTaskThread()
{
    // The thread must be joined before the tables and the transport reference go away; stop
    // returns at once when the thread never started.
    stop();
}

std::intptr_t HostTaskThread::addClient(PtxClientBlock* block)
{
    const std::lock_guard guard(registrationLock_);
    return addTo(clients_, block);
}

void HostTaskThread::removeClient(std::intptr_t id)
{
    const std::lock_guard guard(registrationLock_);
    removeFrom(clients_, id);
}

std::intptr_t HostTaskThread::addTask(PtxTaskBlock* block, std::intptr_t clientId)
{
    const std::lock_guard guard(registrationLock_);
    if (clientId < 0 || static_cast<std::size_t>(clientId) >= clients_.size() ||
        clients_[static_cast<std::size_t>(clientId)] == nullptr)
        return -1; // a task belongs to a registered client
    return addTo(tasks_, block);
}

void HostTaskThread::removeTask(std::intptr_t id)
{
    const std::lock_guard guard(registrationLock_);
    removeFrom(tasks_, id);
}

void HostTaskThread::start()
{
    // exchange makes a second start while running a no-op.
    if (running_.exchange(true))
        return;
    thread_ = std::thread([this] { run(); });
}

void HostTaskThread::stop()
{
    // Clearing the flag ends run's loop after its current pass and sleep, so the join waits at
    // most about one pass period.
    if (!running_.exchange(false))
        return;
    thread_.join();
}

void HostTaskThread::deliver(const TransportEvent& event)
{
    // The caller holds registrationLock_. Every client sees an event before any task's locate or
    // refresh for it.
    for (PtxClientBlock* client : clients_)
        if (client != nullptr && client->event != nullptr)
            client->event(client->context, event.type, event.a, event.b);
    for (PtxTaskBlock* task : tasks_) {
        if (task == nullptr)
            continue;
        if (event.thenLocate && task->locate != nullptr)
            task->locate(task->context);
        if (event.thenRefresh && task->refresh != nullptr)
            task->refresh(task->context);
    }
}

void HostTaskThread::runPass(bool withTick)
{
    // The record first: an event's callback reads a position that already
    // shows the event.
    transport_.publish(nowMicros());
    // The queue never holds more than kEventCapacity events, so one takeEvents empties it. The
    // transport's lock is released before any callback runs.
    std::array<TransportEvent, HostTransport::kEventCapacity> events;
    const std::size_t n = transport_.takeEvents(events);
    const std::lock_guard guard(registrationLock_);
    for (std::size_t i = 0; i < n; ++i)
        deliver(events[i]);
    if (!withTick)
        return;
    for (PtxTaskBlock* task : tasks_)
        if (task != nullptr && task->tick != nullptr)
            task->tick(task->context);
    ticks_.fetch_add(1, std::memory_order_relaxed);
}

void HostTaskThread::run()
{
    raiseToRealtimePriority(kPriority);
    std::int64_t deadline = nowMicros();
    // Passes 0, 4, 8… tick: 4 passes of 500 µs give one tick every 2 ms.
    for (std::uint64_t pass = 0; running_.load(std::memory_order_acquire); ++pass) {
        runPass(pass % kPassesPerTick == 0);
        // Absolute deadlines: a late pass does not push every later one back.
        deadline += kPassMicros;
        const std::int64_t now = nowMicros();
        // Ten passes are 5 ms; a deadline further behind than that is dropped rather than caught
        // up with a burst of passes.
        if (deadline < now - 10 * kPassMicros)
            deadline = now; // far behind (a debugger stop): start afresh
        sleepUntilMicros(deadline);
    }
}

} // namespace ptx::host
