/*
 * Checks the plug-in's HostLink and ExportsHostServices against the fake host exported by this
 * binary. Each test resets the fake host, connects a link through dlsym and then plays the host's
 * side by calling fakeHost().event, tick, locate or refresh, which run the callbacks the link
 * registered. Results are read from the client logs, the fake host's calls and sent lists and the
 * link's tempo map. Further tests cover the tempo-list reader alone, the inactive link and the
 * shared link.
 */
#include "plugin/hostlink/ExportsHostServices.h"
#include "plugin/hostlink/HostLink.h"
#include "plugin/hostlink/TempoListReader.h"
#include "tests/hostlink/FakeHost.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptx {
namespace {

using test::fakeHost;

// Turns each callback into one string, so a whole sequence of callbacks is compared in a single
// EXPECT_EQ.
class LogClient : public HostLinkClient {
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

// Type 1 goes in the top byte and milli-bpm in the low 24 bits: 120000 becomes 0x0101D4C0. A value
// above 24 bits would spill into the type byte.
constexpr std::uint32_t tempoEntry(std::int32_t milliBpm) { return 1u << 24 | static_cast<std::uint32_t>(milliBpm); }
// Type 2 in the top byte, numerator from bit 8 and denominator in the low byte: 3/4 becomes
// 0x02000304.
constexpr std::uint32_t meterEntry(int num, int den) { return 2u << 24 | static_cast<std::uint32_t>(num << 8 | den); }
constexpr PtxTempoEntry kEnd{PTX_TEMPO_LIST_END, 0, nullptr};

// A link over the exports of this test binary, found through dlsym.
class HostLinkTest : public ::testing::Test {
protected:
    // Every test starts from a new fake host with 480 ticks per quarter, so no client, task or
    // call log carries over.
    void SetUp() override { test::resetFakeHost(); }

    void connect()
    {
        services = ExportsHostServices::create(findHostExports());
        ASSERT_TRUE(services);
        // The link is built from *services and is declared after it, so it is destroyed first.
        link = std::make_unique<HostLink>(*services);
        link->registerClient(client);
    }
    void setPosition(std::int32_t tick)
    {
        fakeHost().time.songPosition = tick;
        fakeHost().publish();
    }

    LogClient client; // outlives the link, like an instance that unregisters
    std::unique_ptr<ExportsHostServices> services;
    std::unique_ptr<HostLink> link;
};

TEST_F(HostLinkTest, RegistersClientAndTaskAndRemovesThemAgain)
{
    connect();
    EXPECT_TRUE(link->active());
    ASSERT_NE(fakeHost().client, nullptr);
    EXPECT_STREQ(fakeHost().client->name, "PtxVST");
    ASSERT_NE(fakeHost().task, nullptr);
    EXPECT_EQ(fakeHost().task->periodTicks, 30); // 480 / 16
    EXPECT_EQ(fakeHost().task->maxPeriodMicros, 25000);
    link->unregisterClient(client);
    link.reset();
    EXPECT_EQ(fakeHost().client, nullptr);
    EXPECT_EQ(fakeHost().task, nullptr);
    // Registration runs client then task, and removal runs in reverse; the time-record request is
    // not logged.
    EXPECT_EQ(fakeHost().calls, (std::vector<std::string>{"MEM 0", "TM 32", "TM 33", "MEM 1"}));
}

TEST_F(HostLinkTest, RefusedClientOrTaskLeavesTheLinkInactive)
{
    // Refusing the task makes the link undo the client it had already added.
    fakeHost().taskResult = -1;
    connect();
    EXPECT_FALSE(link->active());
    EXPECT_EQ(fakeHost().client, nullptr) << "the client must be removed again";
}

TEST_F(HostLinkTest, TickRangesRunHalfAQuarterAheadWithoutGaps)
{
    connect();
    setPosition(1000);
    fakeHost().event(PTX_EVENT_STARTED, 0, 1000);
    fakeHost().tick();
    fakeHost().tick(); // host still at 1000: 1240 < next tick 1241
    setPosition(1100);
    fakeHost().tick();
    setPosition(500); // moved back without an event
    fakeHost().tick();
    // At 1000 the first tick reaches 1000 + 240 (half of 480). The next tick would start at 1241,
    // so 1240 gives nothing. At 1100 the range is 1241..1340. At 500 the limit is 740, below 1341,
    // so nothing is handed out and the next tick stays 1341.
    EXPECT_EQ(client.log, (std::vector<std::string>{"start 1000", "1000..1240", "1241..1340"}));
    EXPECT_EQ(link->nextTick(), Tick{1341});
}

TEST_F(HostLinkTest, StopAndLocateReachEveryInstance)
{
    connect();
    LogClient second;
    link->registerClient(second);
    link->registerClient(second); // twice is once
    fakeHost().event(PTX_EVENT_STOPPED);
    fakeHost().event(PTX_EVENT_POSITIONS, 2000, 0);
    // The position event and the task's locate call together produce a single "locate 2000" for
    // each registered client.
    fakeHost().locate();
    link->unregisterClient(second);
    fakeHost().event(PTX_EVENT_STOPPED);
    EXPECT_EQ(client.log, (std::vector<std::string>{"stop", "locate 2000", "stop"}));
    EXPECT_EQ(second.log, (std::vector<std::string>{"stop", "locate 2000"}));
    // A locate restarts the ranges at the new position.
    EXPECT_EQ(link->nextTick(), Tick{2000});
}

TEST_F(HostLinkTest, BarOffsetGivesTheTickOffsetOfTheMeter)
{
    struct Case {
        int numerator, denominator;
        std::int32_t offset;
    };
    // One bar at 480 per quarter: 4/4 is 4 × 480, 6/8 is 6 × 240 and 3/4 is 3 × 480.
    for (const Case c : {Case{4, 4, 1920}, Case{6, 8, 1440}, Case{3, 4, 1440}}) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        test::resetFakeHost();
        const PtxTempoEntry list[] = {{0, meterEntry(c.numerator, c.denominator), nullptr}, kEnd};
        fakeHost().time.barOffset = 1;
        fakeHost().time.hasTempoList = true;
        fakeHost().time.tempoList = list;
        fakeHost().publish();
        // The client is shared across iterations, so its log is cleared before each connect
        // registers it again.
        client.log.clear();
        connect();
        EXPECT_EQ(link->tickOffset(), Tick{c.offset});
        fakeHost().event(PTX_EVENT_STARTED, 0, 0);
        EXPECT_EQ(client.log.back(), "start " + std::to_string(c.offset));
        // Drops the link before the loop leaves scope for list and the next reset replaces the
        // host. Otherwise connect would build the new link while the old one still exists.
        link.reset();
    }
}

TEST_F(HostLinkTest, ChangedBarOffsetOrTempoResynchronisesAPlayingHost)
{
    connect();
    setPosition(960);
    fakeHost().event(PTX_EVENT_STARTED, 0, 960);
    fakeHost().time.barOffset = 1;
    fakeHost().publish();
    // Each change in the published record or tempo gives a playing host a stop and a start at the
    // shifted position: 960 + 1920 = 2880.
    fakeHost().tick(); // 4/4 at 480: offset 1920, position 2880
    fakeHost().time.tempo = 60000;
    fakeHost().publish();
    fakeHost().refresh();
    EXPECT_EQ(client.log, (std::vector<std::string>{"start 960", "stop", "start 2880", "2880..3120", "stop",
                                                    "start 2880"}));
    // The map follows the new offset and tempo: one quarter at 60 bpm.
    link->settleTempoMap();
    // With offset 1920 the map's tick 1920 is 0 ms, so one quarter later at 60 bpm is 1000 ms.
    EXPECT_EQ(link->tempoMap().tickToMillis(Tick{1920 + 480}), Millis{1000});
}

TEST_F(HostLinkTest, TempoListAcrossLinkedBlocksBuildsTheMap)
{
    // Second block: the link entry points at it; the tick 0x0001FFFF marks
    // a link (low 16 bits all set).
    const PtxTempoEntry tail[] = {{960, tempoEntry(60000), nullptr}, kEnd};
    const PtxTempoEntry head[] = {{0, meterEntry(3, 4), nullptr},
                                  {0, tempoEntry(120000), nullptr},
                                  {0x0001FFFF, 0, tail}};
    fakeHost().time.hasTempoList = true;
    fakeHost().time.tempoList = head;
    fakeHost().publish();
    connect();
    const TempoMap& map = link->tempoMap();
    // 480 ticks at 120 bpm take 500 ms and 960 take 1000 ms. From 960 the linked block's 60 bpm
    // adds 1000 ms per 480 ticks, giving 2000 ms at 1440.
    EXPECT_EQ(map.tickToMillis(Tick{480}), Millis{500});
    EXPECT_EQ(map.tickToMillis(Tick{960}), Millis{1000});
    EXPECT_EQ(map.tickToMillis(Tick{1440}), Millis{2000});
    EXPECT_EQ(link->meter().numerator, 3);

    // A new list by event replaces the map.
    const PtxTempoEntry faster[] = {{0, tempoEntry(240000), nullptr}, kEnd};
    fakeHost().event(PTX_EVENT_NEW_TEMPO_LIST, reinterpret_cast<std::intptr_t>(faster));
    link->settleTempoMap(); // built on the link's own thread
    // The reference taken before the event is read again, and once settled it shows 240 bpm: 480
    // ticks in 250 ms.
    EXPECT_EQ(map.tickToMillis(Tick{480}), Millis{250});
}

// A client that only counts: it never allocates.
class CountingClient : public HostLinkClient {
public:
    int starts = 0, stops = 0;
    void hostStarted(Tick) noexcept override { ++starts; }
    void hostStopped() noexcept override { ++stops; }
    void hostLocated(Tick) noexcept override {}
    void hostTickRange(Tick, Tick) noexcept override {}
};

// Tempo changes and new tempo lists on the host's thread while it plays:
// the link resynchronises its instances and hands the map to its builder,
// never allocating there; the map follows once the builder has run.
TEST_F(HostLinkTest, TempoChangesWhilePlayingNeverAllocateOnTheHostThread)
{
    const PtxTempoEntry none[] = {kEnd};
    fakeHost().time.hasTempoList = true; // the host keeps a list: the link's copy stays
    fakeHost().time.tempoList = none;
    fakeHost().publish();
    connect();
    // LogClient builds strings in its callbacks, so it is swapped for a client that only counts
    // before the no-allocation scope.
    link->unregisterClient(client);
    CountingClient counting;
    link->registerClient(counting);
    fakeHost().event(PTX_EVENT_STARTED, 0, 0);
    // Both lists are built before the scope, so their allocations are not counted.
    std::vector<PtxTempoEntry> slow, fast;
    for (int i = 0; i < 100; ++i) {
        slow.push_back({i * 480, tempoEntry(60000), nullptr});
        fast.push_back({i * 480, tempoEntry(240000), nullptr});
    }
    slow.push_back(kEnd);
    fast.push_back(kEnd);
    {
        test::NoAllocScope noAlloc("tempo changes");
        for (int i = 0; i < 1000; ++i) {
            // Odd i gives slow and even i gives fast, so the last pass (i = 999) leaves the slow
            // list.
            const PtxTempoEntry* list = i % 2 ? slow.data() : fast.data();
            fakeHost().event(PTX_EVENT_NEW_TEMPO_LIST, reinterpret_cast<std::intptr_t>(list));
            fakeHost().event(PTX_EVENT_TEMPO_CHANGED);
        }
        EXPECT_EQ(noAlloc.allocations(), 0);
    }
    // Each of the 1000 passes sends two events, and each resynchronises: 2000 stops. The starts
    // are those 2000 plus the first one.
    EXPECT_EQ(counting.stops, 2000) << "every change resynchronises a playing host";
    EXPECT_EQ(counting.starts, 2001);
    link->settleTempoMap();
    EXPECT_EQ(link->tempoMap().tickToMillis(Tick{480}), Millis{1000}) << "the last list: 60 bpm";
    link->unregisterClient(counting);
}

TEST(TempoListReader, HostileListsEndAndBadEntriesAreSkipped)
{
    PtxTempoEntry selfLink[2] = {{0, tempoEntry(90000), nullptr}, {0x0000FFFF, 0, nullptr}};
    selfLink[1].link = &selfLink[0]; // loops back forever
    const HostTempoList looped = readHostTempoList(selfLink, 1000);
    EXPECT_TRUE(looped.truncated);
    // With a limit of 1000 the reader ends truncated at 500 tempos: each lap over the two entries
    // gives one tempo.
    EXPECT_EQ(looped.tempos.size(), 500u);

    const PtxTempoEntry deadLink[] = {{0, tempoEntry(90000), nullptr}, {0x0000FFFF, 0, nullptr}};
    // A link entry with a null pointer ends the list, keeping the tempo before it.
    EXPECT_EQ(readHostTempoList(deadLink).tempos.size(), 1u);

    const PtxTempoEntry badMeters[] = {{0, meterEntry(0, 0), nullptr},
                                       {0, meterEntry(200, 4), nullptr},
                                       {0, 9u << 24, nullptr}, // unknown type
                                       {0, meterEntry(5, 4), nullptr},
                                       kEnd};
    // The 0/0 and 200/4 meters and the unknown type are skipped; 5/4 is the meter that remains.
    const HostTempoList meters = readHostTempoList(badMeters);
    ASSERT_TRUE(meters.meter);
    EXPECT_EQ(meters.meter->numerator, 5);
    EXPECT_TRUE(meters.tempos.empty());
    EXPECT_FALSE(meters.truncated);
    EXPECT_TRUE(readHostTempoList(nullptr).tempos.empty());
}

TEST_F(HostLinkTest, LocateHostStopsMovesAndRestarts)
{
    connect();
    setPosition(1000);
    fakeHost().event(PTX_EVENT_STARTED, 0, 1000);
    // Drops the registration calls, so only the locate traffic is compared.
    fakeHost().calls.clear();
    link->locateHost(Tick{400});
    fakeHost().event(PTX_EVENT_STOPPED);
    link->locateHost(Tick{1500});
    // Both moves are measured from the published 1000: back 600 to 400 and forward 500 to 1500.
    // Only the playing host gets TM 1 and TM 2 around its move.
    EXPECT_EQ(fakeHost().calls, (std::vector<std::string>{"TM 1", "TM 10 600", "TM 2", "TM 9 500"}));
}

TEST_F(HostLinkTest, PortsOfEveryDeviceInOrderAndSendThroughTheHost)
{
    auto entry = [](std::intptr_t handle, const char* name) {
        PtxPortEntry e{};
        e.handle = handle;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        return e;
    };
    fakeHost().devices = {PtxMidiDevice{"A", 3, 0}, PtxMidiDevice{"B", 1, 0}};
    // The third port of A has no driver (handle 0); A claims one port more
    // than it has.
    fakeHost().ports = {{entry(11, "A 1"), entry(12, "A 2"), entry(0, "dead")}, {entry(21, "B 1")}};
    // The fake IOM answers 0 for A's fourth entry because it checks the stored entries, not
    // portCount.
    fakeHost().devices[0].portCount = 4;
    connect();
    const std::vector<HostPort> ports = services->ports();
    // The handle-0 entry and the missing fourth port are dropped, leaving A 1, A 2 and B 1.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].name, "A 1");
    EXPECT_EQ(ports[2].name, "B 1");
    services->port(21).send(MidiMessage{0x90, 60, 100}, Millis{0});
    services->port(99).send(MidiMessage{0x90, 60, 100}, Millis{0}); // unknown: nowhere
    ASSERT_EQ(fakeHost().sent.size(), 1u);
    // Status in the low byte, then the data bytes: 0x90 | 60 << 8 | 100 << 16 = 0x643C90.
    EXPECT_EQ(fakeHost().sent[0], std::make_pair(std::intptr_t{21}, 0x643C90u));
    EXPECT_EQ(services->port(21).name(), "B 1");
}

TEST(InactiveHostLink, DefaultsWithoutHostServices)
{
    InactiveHostServices none;
    HostLink link(none);
    EXPECT_FALSE(link.active());
    // Without host services the link falls back to 1920 ticks per quarter and no offset.
    EXPECT_EQ(link.ticksPerQuarter(), 1920);
    EXPECT_EQ(link.tickOffset(), Tick{0});
    EXPECT_TRUE(none.ports().empty());
}

TEST(SharedHostLink, OneLinkWhileAnyInstanceHoldsIt)
{
    auto first = HostLink::acquire(nullptr);
    auto second = HostLink::acquire(nullptr);
    // A second acquire while the first is held returns the same link; a null argument leaves its
    // services inactive.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->services().kind(), HostServices::Kind::Inactive);
}

} // namespace
} // namespace ptx
