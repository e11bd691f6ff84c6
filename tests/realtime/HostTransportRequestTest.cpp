// The host's transport reaches a port context as posted requests: nothing
// happens on the host's thread, the timer carries them out at its next
// period, merged in order. Every message of a port leaves on one thread: a
// stop elsewhere hands the last note-offs to the timer.

#include "realtime/PortContext.h"
#include "realtime/RtTimer.h"
#include "realtime/SingleSenderCheck.h"
#include "realtime/SpinLock.h"
#include "realtime/TempoMap.h"
#include "realtime/TempoMapBuilder.h"
#include "tests/realtime/RtFakes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ptx;
using namespace ptx::test;

namespace {

constexpr MidiMessage kNoteOff{0x80, 60, 0};

// A player that, like the real one, ends its strings with a note-off sent
// through the context when the context stops; it remembers the thread
// that drives the context (the one that follows the position).
class StringsPlayer final : public OutputStage {
public:
    void deliver(const RtEvent& event, bool) noexcept override
    {
        delivered.fetch_add(1);
        send(event.message);
    }
    void send(MidiMessage message) noexcept override { context->sendNow(message); }
    void followPosition(Tick) noexcept override
    {
        driver.store(std::this_thread::get_id());
        follows.fetch_add(1);
    }
    void positionJumpedBack(Tick) noexcept override {}
    void contextStopped() noexcept override
    {
        stoppedOn.store(std::this_thread::get_id());
        stops.fetch_add(1);
        send(kNoteOff);
    }

    RtContext* context = nullptr;
    std::atomic<std::thread::id> driver{};
    std::atomic<std::thread::id> stoppedOn{};
    std::atomic<int> follows{0}, stops{0}, delivered{0};
};

// A port that counts messages from any thread but the first that sent.
class OneThreadSink final : public MidiSink {
public:
    void send(MidiMessage, Millis) noexcept override
    {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id expected{};
        if (!first.compare_exchange_strong(expected, self) && expected != self)
            foreign.fetch_add(1);
        sends.fetch_add(1);
    }
    std::atomic<std::thread::id> first{};
    std::atomic<int> sends{0}, foreign{0};
};

struct Port {
    Port(RtTimer& timer, const TempoMap& map, ScriptedHost& host) : context(map, host, sink, timer)
    {
        EXPECT_TRUE(context.open(source, player));
        player.context = &context;
    }
    OneThreadSink sink;
    StringsPlayer player; // outlives the context, which closes on destruction
    TestSource source;
    PortContext context;
};

template <class F>
bool eventually(F done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace

// Requests merge until the period: a stop always ends what sounds first, a
// later start wins over an earlier stop and the other way round, and a
// start locates (what was queued for the old position never plays).
TEST(PortRequests, TheTimerCarriesThemOutMergedAtItsNextPeriod)
{
    struct Case {
        const char* what;
        bool runningBefore;
        std::string requests; // S start at 480, R restart at 480, T stop
        bool runningAfter;
        int stops;
    };
    const Case cases[] = {
        {"start while stopped", false, "S", true, 0},
        {"start while running: only locates", true, "S", true, 0},
        {"stop while running", true, "T", false, 1},
        {"stop while stopped", false, "T", false, 0},
        {"restart while running", true, "R", true, 1},
        {"restart while stopped", false, "R", true, 0},
        {"start, then stop before the period", false, "ST", false, 0},
        {"stop, then start before the period", true, "TS", true, 1},
        {"three restarts: one stop", true, "RRR", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock(1000);
        RtTimer timer(clock, RtTimer::Mode::Manual);
        TempoMap map;
        ScriptedHost host;
        host.playing = false;
        Port port(timer, map, host);
        if (c.runningBefore)
            port.context.start();
        port.context.insertEvent(noteOn(1), Tick{1000}); // queued for the old position
        for (const char r : c.requests) {
            if (r == 'S')
                port.context.requestStart(Tick{480});
            else if (r == 'R')
                port.context.requestRestart(Tick{480});
            else
                port.context.requestStop();
        }
        EXPECT_TRUE(port.context.transportPending());
        EXPECT_EQ(port.context.running(), c.runningBefore) << "nothing happens before the period";
        EXPECT_EQ(port.player.stops.load(), 0);

        timer.tick();
        EXPECT_FALSE(port.context.transportPending());
        EXPECT_EQ(port.context.running(), c.runningAfter);
        EXPECT_EQ(port.player.stops.load(), c.stops);
        EXPECT_EQ(port.sink.sends.load(), c.stops) << "one note-off per stop";
        EXPECT_EQ(timer.ticking(), c.runningAfter);

        // Only what was queued after the locate plays.
        port.context.insertEvent(noteOn(2), Tick{1500});
        host.playing = true;
        host.position = 2000;
        clock.advance(2);
        timer.tick();
        EXPECT_EQ(port.player.delivered.load(), c.runningAfter ? 1 : 0);
    }
}

// A stop on another thread than the timer's hands the note-offs to the
// timer and returns once they left; the port saw one sender.
TEST(ThreadedPortRequests, AStopElsewhereSendsItsNoteOffsOnTheTimerThread)
{
    RtTimer timer(SystemClock::instance());
    TempoMap map;
    ScriptedHost host;
    Port port(timer, map, host);
    port.context.start();
    ASSERT_TRUE(eventually([&] { return port.player.follows.load() >= 3; }));
    port.context.insertEvent(noteOn(1), Tick{0});
    ASSERT_TRUE(eventually([&] { return port.sink.sends.load() >= 1; }));

    port.context.stop();
    EXPECT_EQ(port.player.stops.load(), 1);
    EXPECT_EQ(port.sink.sends.load(), 2) << "the note-off left before stop() returned";
    EXPECT_EQ(port.player.stoppedOn.load(), port.player.driver.load());
    EXPECT_NE(port.player.stoppedOn.load(), std::this_thread::get_id());
    EXPECT_EQ(port.sink.foreign.load(), 0);
}

TEST(ThreadedSingleSenderCheck, TheFirstSenderOwnsThePortUntilReleased)
{
    SingleSenderCheck check;
    EXPECT_TRUE(check.accept());
    EXPECT_TRUE(check.accept());
    bool other = true;
    std::thread([&] { other = check.accept(); }).join();
    EXPECT_FALSE(other);
    check.release();
    std::thread([&] { other = check.accept(); }).join();
    EXPECT_TRUE(other);
    EXPECT_FALSE(check.accept());
}

// Debug builds stop at the second thread that sends on a port.
TEST(PortSenderDeathTest, ASecondSendingThreadIsCaught)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check asserts in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ManualClock clock;
            RtTimer timer(clock, RtTimer::Mode::Manual);
            TempoMap map;
            ScriptedHost host;
            Port port(timer, map, host);
            port.context.sendNow(noteOn(1));
            std::thread([&] { port.context.sendNow(noteOn(2)); }).join();
        },
        "one thread only");
#endif
}

// The host's real-time thread starts, stops, locates and changes the tempo
// 10,000 times while the timer dispatches 16 contexts: it never waits on a
// lock and never allocates, every port hears only the timer thread, and
// every request is carried out.
TEST(ThreadedHostTransport, TenThousandRequestsNeverWaitNorAllocate)
{
    RtTimer timer(SystemClock::instance());
    TempoMap map;
    TempoMapBuilder builder(map);
    ScriptedHost host;
    std::vector<std::unique_ptr<Port>> ports;
    for (int i = 0; i < 16; ++i) {
        ports.push_back(std::make_unique<Port>(timer, map, host));
        ports.back()->context.start();
    }

    std::atomic<bool> hostDone{false};
    std::int64_t hostAllocations = -1;
    long hostContended = -1;
    std::thread hostThread([&] {
        NoAllocScope noAlloc("the host's transport");
        const long contendedBefore = SpinLock::contendedOnThisThread();
        for (int i = 0; i < 10000; ++i) {
            // Sweeps over the 16 contexts: starts, restarts, stops, tempo changes in turn.
            PortContext& context = ports[static_cast<std::size_t>(i % 16)]->context;
            const Tick at{(i % 97) * 120};
            switch (i / 16 % 4) {
            case 0: context.requestStart(at); break;
            case 1: context.requestRestart(at); break;
            case 2: context.requestStop(); break;
            default: {
                TempoMapBuilder::Request& tempo = builder.draft();
                tempo.list.clear();
                tempo.tickOffset = Tick{0};
                tempo.hostTempo = 60000 + (i % 1000) * 100;
                tempo.ticksPerQuarter = 480;
                builder.publish();
                break;
            }
            }
            host.position.store(at.value);
            // A few requests a period, so that most are carried out one by one.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        hostDone = true;
        hostContended = SpinLock::contendedOnThisThread() - contendedBefore;
        hostAllocations = noAlloc.allocations();
    });
    // Meanwhile the UI side queues notes for the ports to send.
    for (int i = 0; !hostDone; ++i) {
        for (auto& p : ports)
            p->context.insertEvent(noteOn(60 + i % 12), Tick{(i % 97) * 120});
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    hostThread.join();
    for (auto& p : ports)
        p->context.requestStop();
    EXPECT_TRUE(eventually([&] {
        for (auto& p : ports)
            if (p->context.transportPending() || p->context.running())
                return false;
        return true;
    }));
    builder.settle();

    EXPECT_EQ(hostAllocations, 0);
    EXPECT_EQ(hostContended, 0) << "the host's thread found a lock taken";
    int stops = 0, sends = 0;
    for (auto& p : ports) {
        EXPECT_EQ(p->sink.foreign.load(), 0) << "a second thread sent on a port";
        EXPECT_EQ(p->sink.first.load(), p->player.driver.load()) << "the timer thread sends";
        stops += p->player.stops.load();
        sends += p->sink.sends.load();
    }
    RecordProperty("hostAllocations", static_cast<int>(hostAllocations));
    RecordProperty("hostContendedLocks", static_cast<int>(hostContended));
    RecordProperty("timerPeriods", static_cast<int>(timer.periods()));
    RecordProperty("stops", stops);
    RecordProperty("portMessages", sends);
    RecordProperty("mapsBuilt", static_cast<int>(builder.built()));
    EXPECT_GE(stops, 1000) << "most restarts and stops are carried out one by one";
    EXPECT_GE(sends, stops);
    EXPECT_GT(timer.periods(), 0u);
    EXPECT_GE(builder.built(), 1u);
    // The last tempo published (i = 9983, the last of the last tempo sweep):
    // 158.3 bpm, 379 ms a quarter.
    EXPECT_EQ(map.tickToMillis(Tick{480}), Millis{379});
}
