#pragma once
// A test host that exports IOM, MEM, TM and MOSM from the test binary, so
// the link finds them the way it finds a real host's: through dlsym.

#include "plugin/hostlink/HostRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ptx::test {

struct FakeHost {
    PtxTimeRecord record{};
    hostabi::TimeValues time;
    PtxClientBlock* client = nullptr;
    PtxTaskBlock* task = nullptr;
    std::intptr_t memResult = 7;  // client id MEM(0) answers
    std::intptr_t taskResult = 3; // task id TM(32) answers
    std::vector<std::string> calls; // "TM 9 600", ...
    std::vector<PtxMidiDevice> devices;
    std::vector<std::vector<PtxPortEntry>> ports; // per device
    std::size_t nextDevice = 0;
    std::vector<std::pair<std::intptr_t, std::uint32_t>> sent;

    void publish() { hostabi::writeTimeRecord(record, time); }
    void event(std::int32_t type, std::intptr_t a = 0, std::intptr_t b = 0) { client->event(client->context, type, a, b); }
    void tick() { task->tick(task->context); }
    void locate() { task->locate(task->context); }
    void refresh() { task->refresh(task->context); }
};

// The one fake host of the process; reset() before each test.
FakeHost& fakeHost();
void resetFakeHost();

} // namespace ptx::test
