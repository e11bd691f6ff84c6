/*
 * Holds one process-wide FakeHost and exports IOM, MEM, TM and MOSM as C symbols that read and
 * change it, so a lookup by symbol name reaches this object. Tests set memResult, taskResult,
 * devices and ports first. The exports then keep the client and task blocks they are given, append
 * each call to calls and each sent message to sent, and the test compares these afterwards.
 */
#include "tests/hostlink/FakeHost.h"

#include <memory>

namespace ptx::test {

namespace {
std::unique_ptr<FakeHost> host = std::make_unique<FakeHost>();
}

FakeHost& fakeHost()
{
    return *host;
}

void resetFakeHost()
{
    // A new object clears calls, results and devices at once; the record lives inside it and so
    // has a new address, which is why a link has to be connected after the reset.
    host = std::make_unique<FakeHost>();
    host->time.ticksPerQuarter = 480;
    // Nothing reaches the record except through publish, so without this call the new
    // ticksPerQuarter would not be readable.
    host->publish();
}

} // namespace ptx::test

using ptx::test::fakeHost;

extern "C" {

__attribute__((visibility("default"))) std::intptr_t IOM(std::int32_t op, std::intptr_t a, std::intptr_t b,
                                                         std::intptr_t)
{
    auto& h = fakeHost();
    if (op == PTX_IOM_DEVICE) {
        // b == 1 restarts the enumeration; each later call hands out the next device, and 0 once
        // all are given.
        if (b == 1)
            h.nextDevice = 0;
        if (h.nextDevice >= h.devices.size())
            return 0;
        return reinterpret_cast<std::intptr_t>(&h.devices[h.nextDevice++]);
    }
    if (op == PTX_IOM_PORT_ENTRY) {
        // Matches a against device addresses and checks b against the entries actually stored, not
        // portCount, so a device claiming more ports yields 0 past its last.
        for (std::size_t d = 0; d < h.devices.size(); ++d)
            if (reinterpret_cast<std::intptr_t>(&h.devices[d]) == a && b >= 0 &&
                static_cast<std::size_t>(b) < h.ports[d].size())
                return reinterpret_cast<std::intptr_t>(&h.ports[d][static_cast<std::size_t>(b)]);
    }
    return 0;
}

__attribute__((visibility("default"))) std::intptr_t MEM(std::int32_t op, std::intptr_t a, std::intptr_t,
                                                         std::intptr_t)
{
    auto& h = fakeHost();
    h.calls.push_back("MEM " + std::to_string(op));
    if (op == PTX_MEM_ADD_CLIENT && h.memResult >= 0)
        h.client = reinterpret_cast<PtxClientBlock*>(a);
    if (op == PTX_MEM_REMOVE_CLIENT)
        h.client = nullptr;
    return op == PTX_MEM_ADD_CLIENT ? h.memResult : 0;
}

__attribute__((visibility("default"))) std::intptr_t TM(std::int32_t op, std::intptr_t a, std::intptr_t,
                                                        std::intptr_t)
{
    auto& h = fakeHost();
    switch (op) {
    // Not logged, so calls shows only registrations and transport commands.
    case PTX_TM_TIME_RECORD: return reinterpret_cast<std::intptr_t>(&h.record);
    case PTX_TM_ADD_TASK:
        h.calls.push_back("TM 32");
        if (h.taskResult >= 0)
            h.task = reinterpret_cast<PtxTaskBlock*>(a);
        return h.taskResult;
    case PTX_TM_REMOVE_TASK: h.task = nullptr; h.calls.push_back("TM 33"); return 0;
    case PTX_TM_FORWARD:
    case PTX_TM_BACK: h.calls.push_back("TM " + std::to_string(op) + " " + std::to_string(a)); return 0;
    default: h.calls.push_back("TM " + std::to_string(op)); return 0;
    }
}

__attribute__((visibility("default"))) std::int32_t MOSM(std::intptr_t port, std::uint32_t message)
{
    fakeHost().sent.emplace_back(port, message);
    return 0;
}

} // extern "C"
