// The reference host's exports as the plug-in meets them: the plug-in's own
// host link (ExportsHostServices + HostLink) finds IOM, MEM, TM and MOSM of
// this test binary through dlsym and is driven by the host's transport and
// task passes, run by hand so every tick range is known.

#include "host/HostClock.h"
#include "host/HostExports.h"
#include "host/HostPorts.h"
#include "host/HostTaskThread.h"
#include "host/HostTransport.h"
#include "host/RecordingPort.h"
#include "plugin/hostlink/ExportsHostServices.h"
#include "plugin/hostlink/HostLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ptx::host {
namespace {

class LogClient final : public HostLinkClient {
public:
    std::vector<std::string> log;
    void hostStarted(Tick at) noexcept override { log.push_back("start " + std::to_string(at.value)); }
    void hostStopped() noexcept override { log.push_back("stop"); }
    void hostLocated(Tick at) noexcept override { log.push_back("locate " + std::to_string(at.value)); }
    void hostTickRange(Tick from, Tick to) noexcept override
    {
        log.push_back(std::to_string(from.value) + ".." + std::to_string(to.value));
    }
};

// At 1 bpm and 480 per quarter the song moves 8 ticks a second: a pass
// run right after a command sees the position the command left.
constexpr std::int32_t kSlowTempo = 1000;

class HostServicesTest : public ::testing::Test {
protected:
    HostServicesTest() : transport(kSlowTempo, 480, HostMeter{3, 4}), task(transport)
    {
        auto port = std::make_unique<RecordingPort>("Recorder", 16);
        recorder = port.get();
        ports.add(std::move(port));
        installExportTargets({&transport, &task, &ports});
    }
    ~HostServicesTest() override
    {
        if (link)
            link->unregisterClient(client);
        link.reset();
        services.reset();
        installExportTargets({});
    }
    void connect()
    {
        services = ExportsHostServices::create(findHostExports());
        ASSERT_TRUE(services) << "the exports of the test binary were not found";
        link = std::make_unique<HostLink>(*services);
        link->registerClient(client);
    }
    void pass(bool tick = true) { task.runPass(tick); }

    HostTransport transport;
    HostTaskThread task;
    HostPorts ports;
    RecordingPort* recorder = nullptr;
    LogClient client;
    std::unique_ptr<ExportsHostServices> services;
    std::unique_ptr<HostLink> link;
};

TEST_F(HostServicesTest, LinkReadsTheRecordAndTheTempoListWithItsMeter)
{
    connect();
    EXPECT_TRUE(link->active());
    EXPECT_EQ(link->ticksPerQuarter(), 480);
    EXPECT_EQ(link->meter().numerator, 3);
    EXPECT_EQ(link->meter().denominator, 4);
    EXPECT_EQ(link->tickOffset(), Tick{0});
    const HostTempoList list = services->tempoList();
    ASSERT_EQ(list.tempos.size(), 1u);
    EXPECT_EQ(list.tempos[0].tempo, kSlowTempo);
    EXPECT_FALSE(list.truncated);
    // 480 ticks at 1 bpm are a minute.
    EXPECT_EQ(link->tempoMap().tickToMillis(Tick{480}), Millis{60000});
}

TEST_F(HostServicesTest, StartTicksStopAndMoveReachTheLinkInOrder)
{
    connect();
    transport.start();
    pass();
    pass();
    transport.stop();
    pass(false);
    transport.move(960);
    pass(false);
    // The first tick hands out half a quarter ahead of the host; the second
    // finds that range already handed out and hands out nothing.
    EXPECT_EQ(client.log, (std::vector<std::string>{"start 0", "0..240", "stop", "locate 960"}));
}

TEST_F(HostServicesTest, TheLinkLocatesTheHostThroughTheTransportCommands)
{
    connect();
    transport.start();
    pass();
    link->locateHost(Tick{1920}); // TM 1, TM 9 n, TM 2 from the plug-in's UI thread
    pass();
    EXPECT_TRUE(transport.playing());
    EXPECT_NEAR(transport.positionAt(nowMicros()), 1920.0, 2.0);
    EXPECT_NE(std::find(client.log.begin(), client.log.end(), "locate 1920"), client.log.end());
    link->locateHost(Tick{0});
    pass();
    EXPECT_NEAR(transport.positionAt(nowMicros()), 0.0, 2.0) << "moved back by the whole distance";
}

TEST_F(HostServicesTest, NewTempoReachesTheLinkThroughANewList)
{
    connect();
    transport.setTempo(120000);
    pass(false);
    link->settleTempoMap(); // built on the link's own thread
    EXPECT_EQ(link->tempoMap().tickToMillis(Tick{480}), Millis{500});
}

TEST_F(HostServicesTest, PortsAreListedAndSendToTheRecorder)
{
    connect();
    const std::vector<HostPort> list = services->ports();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Recorder");
    MidiPort& port = services->port(list[0].handle);
    port.send(MidiMessage{0x91, 64, 100}, Millis{0});
    EXPECT_EQ(services->ports().size(), 1u) << "a second enumeration starts afresh";
    ASSERT_EQ(recorder->entries().size(), 1u);
    EXPECT_EQ(recorder->entries()[0].message, 0x644091u);
    EXPECT_EQ(MOSM(0, 0x644091), 1) << "handle 0 is no port";
    EXPECT_EQ(MOSM(2, 0x644091), 1) << "an unknown handle";
}

TEST_F(HostServicesTest, RemovedTaskAndClientGetNoMoreCallbacks)
{
    connect();
    link->unregisterClient(client);
    link.reset(); // TM 33, MEM 1
    transport.start();
    pass();
    EXPECT_TRUE(client.log.empty());
}

TEST(HostTaskThread, RegistrationIsBoundedAndTasksNeedAClient)
{
    HostTransport transport(120000, 480, {});
    HostTaskThread task(transport);
    PtxClientBlock client{};
    PtxTaskBlock block{};
    EXPECT_LT(task.addTask(&block, 0), 0) << "no client registered";
    EXPECT_LT(task.addClient(nullptr), 0);
    std::vector<std::intptr_t> ids;
    for (std::size_t i = 0; i < HostTaskThread::kMaxClients; ++i)
        ids.push_back(task.addClient(&client));
    EXPECT_EQ(ids.back(), static_cast<std::intptr_t>(HostTaskThread::kMaxClients - 1));
    EXPECT_LT(task.addClient(&client), 0) << "the table is full";
    task.removeClient(ids[3]);
    EXPECT_EQ(task.addClient(&client), ids[3]);
}

TEST(HostTaskThreadRun, TicksAboutEveryTwoMilliseconds)
{
    HostTransport transport(120000, 480, {});
    HostTaskThread task(transport);
    task.start();
    sleepUntilMicros(nowMicros() + 50000);
    task.stop();
    // Loose bounds: a loaded machine delays passes, it must not lose the thread.
    EXPECT_GT(task.tickCount(), 5u);
    EXPECT_LE(task.tickCount(), 30u);
}

TEST(HostTransport, PositionFollowsTheClockAtTheTempo)
{
    HostTransport transport(120000, 480, {});
    const std::int64_t origin = transport.start();
    EXPECT_DOUBLE_EQ(transport.positionAt(origin + 500000), 480.0); // a quarter at 120 bpm
    EXPECT_EQ(transport.microsOf(960), 1000000);
    transport.stop();
    const double stoppedAt = transport.positionAt(nowMicros());
    EXPECT_DOUBLE_EQ(transport.positionAt(nowMicros() + 1000000), stoppedAt) << "stopped: the position stays";
    transport.move(-1000000);
    EXPECT_EQ(transport.positionAt(nowMicros()), 0.0) << "never before tick 0";
}

TEST(HostTransport, EventsQueueInCommandOrderAndOverflowIsCounted)
{
    HostTransport transport(120000, 480, {});
    for (std::size_t i = 0; i < HostTransport::kEventCapacity / 2 + 1; ++i) {
        transport.start();
        transport.stop();
    }
    std::array<TransportEvent, HostTransport::kEventCapacity> events;
    ASSERT_EQ(transport.takeEvents(events), HostTransport::kEventCapacity);
    EXPECT_EQ(events[0].type, PTX_EVENT_STARTED);
    EXPECT_EQ(events[1].type, PTX_EVENT_STOPPED);
    EXPECT_EQ(transport.droppedEvents(), 2u);
    EXPECT_EQ(transport.takeEvents(events), 0u);
}

} // namespace
} // namespace ptx::host
