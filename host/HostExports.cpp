/*
 * Routes the plug-in's C-ABI calls to the session's transport, task thread and ports through three
 * atomic pointers. installExportTargets stores the pointers with release order and each export
 * loads them with acquire order, so a pointer the plug-in sees refers to an object that was fully
 * built before it was installed. A missing target gives that call's refusal value: 0 for IOM and
 * the transport operations, -1 for MEM and for adding a task, and 1 for MOSM and MOTM.
 */
#include "host/HostExports.h"

#include "host/HostPorts.h"
#include "host/HostTaskThread.h"
#include "host/HostTransport.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace ptx::host {

namespace {

std::atomic<HostTransport*> transportTarget{nullptr};
std::atomic<HostTaskThread*> taskTarget{nullptr};
std::atomic<HostPorts*> portsTarget{nullptr};

// A move argument as the int32 the transport takes; hostile sizes saturate.
std::int32_t ticksOf(std::intptr_t n) noexcept
{
    // Negative counts become 0 and counts above the int32 maximum are capped; for example 2^40
    // becomes 2147483647.
    if (n < 0)
        return 0;
    return n > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(n);
}

std::intptr_t transportCall(HostTransport& t, std::int32_t op, std::intptr_t a)
{
    switch (op) {
    case PTX_TM_STOP: t.stop(); return 0;
    case PTX_TM_START: t.start(); return 0;
    case PTX_TM_FORWARD: t.move(ticksOf(a)); return 0;
    // ticksOf is never negative, so negating it stays within int32.
    case PTX_TM_BACK: t.move(-ticksOf(a)); return 0;
    // The record's address goes back to the plug-in as an integer.
    case PTX_TM_TIME_RECORD: return reinterpret_cast<std::intptr_t>(t.record());
    // Unknown operations are answered with 0.
    default: return 0;
    }
}

} // namespace

void installExportTargets(const ExportTargets& targets) noexcept
{
    transportTarget.store(targets.transport, std::memory_order_release);
    taskTarget.store(targets.task, std::memory_order_release);
    portsTarget.store(targets.ports, std::memory_order_release);
}

} // namespace ptx::host

using namespace ptx::host;

extern "C" {

std::intptr_t IOM(std::int32_t op, std::intptr_t a, std::intptr_t b, std::intptr_t)
{
    HostPorts* ports = portsTarget.load(std::memory_order_acquire);
    if (ports == nullptr)
        return 0;
    if (op == PTX_IOM_DEVICE)
        return ports->device(b == 1);
    if (op == PTX_IOM_PORT_ENTRY)
        return ports->portEntry(a, b);
    return 0;
}

std::intptr_t MEM(std::int32_t op, std::intptr_t a, std::intptr_t, std::intptr_t)
{
    HostTaskThread* task = taskTarget.load(std::memory_order_acquire);
    if (task == nullptr)
        return -1;
    if (op == PTX_MEM_ADD_CLIENT)
        return task->addClient(reinterpret_cast<PtxClientBlock*>(a));
    if (op == PTX_MEM_REMOVE_CLIENT)
        task->removeClient(a);
    return 0;
}

std::intptr_t TM(std::int32_t op, std::intptr_t a, std::intptr_t b, std::intptr_t)
{
    HostTaskThread* task = taskTarget.load(std::memory_order_acquire);
    HostTransport* transport = transportTarget.load(std::memory_order_acquire);
    // Task operations are answered before the transport is consulted, so they work even when no
    // transport is installed.
    if (op == PTX_TM_ADD_TASK)
        return task != nullptr ? task->addTask(reinterpret_cast<PtxTaskBlock*>(a), b) : -1;
    if (op == PTX_TM_REMOVE_TASK) {
        if (task != nullptr)
            task->removeTask(a);
        return 0;
    }
    // Every remaining operation goes to the transport, or is answered with 0 when none is
    // installed.
    return transport != nullptr ? transportCall(*transport, op, a) : 0;
}

std::int32_t MOSM(std::intptr_t port, std::uint32_t message)
{
    HostPorts* ports = portsTarget.load(std::memory_order_acquire);
    // MOSM has no due time, so the message is sent as kNow.
    return ports != nullptr ? ports->send(port, message, HostMidiPort::kNow) : 1;
}

std::int32_t MOTM(std::intptr_t port, std::uint32_t message, std::int64_t dueMicros)
{
    // Due times below 1, including 0, are raised to 1 so they cannot be read as kNow.
    HostPorts* ports = portsTarget.load(std::memory_order_acquire);
    // The host clock is CLOCK_MONOTONIC in microseconds, the time line of
    // the due time.
    return ports != nullptr ? ports->send(port, message, std::max<std::int64_t>(dueMicros, 1)) : 1;
}

} // extern "C"
