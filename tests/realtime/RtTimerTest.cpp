// The shared timer: it ticks while some port context is started, stops when
// the last one stops, dispatches every started context at the clock's time,
// and lets a context stop itself from inside a period.

#include "realtime/PortContext.h"
#include "realtime/RtTimer.h"
#include "realtime/TempoMap.h"
#include "tests/realtime/RtFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace ptx;
using namespace ptx::test;

namespace {

// A port context with its own player, on a given timer.
struct Port {
    Port(RtTimer& timer, const TempoMap& map, ScriptedHost& host)
        : context(map, host, sink, timer)
    {
        EXPECT_TRUE(context.open(source, player));
        player.context = &context;
    }
    CollectingSink sink;
    RecordingPlayer player;
    TestSource source;
    PortContext context;
};

// Waits (up to two seconds) until `done` holds.
template <class F>
bool eventually(F done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

PortContext* gStopMe = nullptr;

} // namespace

TEST(RtTimer, TicksOnlyWhileAContextIsStarted)
{
    ManualClock clock(1000);
    RtTimer timer(clock, RtTimer::Mode::Manual);
    TempoMap map;
    ScriptedHost host;
    Port a(timer, map, host), b(timer, map, host);
    EXPECT_FALSE(timer.ticking());

    a.context.start();
    b.context.start();
    EXPECT_TRUE(timer.ticking());
    timer.tick();
    EXPECT_EQ(a.context.now(), Millis{1000}); // the clock's time
    EXPECT_EQ(a.player.follows, 1);
    EXPECT_EQ(b.player.follows, 1);

    a.context.stop();
    EXPECT_TRUE(timer.ticking());
    b.context.stop(); // the last one: the timer stops
    EXPECT_FALSE(timer.ticking());
    timer.tick();
    EXPECT_EQ(a.player.follows + b.player.follows, 2);

    b.context.start(); // and starts again
    EXPECT_TRUE(timer.ticking());
    timer.tick();
    EXPECT_EQ(b.player.follows, 2);
}

TEST(RtTimer, AContextMayStopItselfInsideAPeriod)
{
    ManualClock clock;
    RtTimer timer(clock, RtTimer::Mode::Manual);
    TempoMap map;
    ScriptedHost host;
    Port a(timer, map, host), b(timer, map, host);
    a.context.start();
    b.context.start();
    a.context.insertEvent(noteOn(1), Tick{0});
    gStopMe = &a.context;
    a.player.onDeliver = [](const RtEvent&) { gStopMe->stop(); };
    timer.tick(); // must not deadlock on the list lock it holds
    EXPECT_FALSE(a.context.running());
    EXPECT_EQ(b.player.follows, 1); // the rest of the period went on
    timer.tick();
    EXPECT_EQ(a.player.follows, 1);
    EXPECT_EQ(b.player.follows, 2);
}

// The real thread: it runs while a context is started, stops dispatching
// the moment stop() returns, parks when none is started, and goes away
// with the last open context.
TEST(ThreadedTimer, StartsAndStopsWithItsContexts)
{
    RtTimer timer(SystemClock::instance());
    TempoMap map;
    ScriptedHost host;
    auto port = std::make_unique<Port>(timer, map, host);
    EXPECT_TRUE(timer.threadAlive());

    port->context.start();
    EXPECT_TRUE(eventually([&] { return port->player.follows >= 5; }));
    port->context.stop();
    EXPECT_FALSE(timer.ticking());
    const int follows = port->player.follows;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(port->player.follows, follows); // nothing after stop() returned

    port->context.start();
    EXPECT_TRUE(eventually([&] { return port->player.follows >= follows + 5; }));
    port.reset(); // closing the last context ends the thread
    EXPECT_FALSE(timer.threadAlive());
}

// Several threads start and stop their contexts against the running timer.
TEST(ThreadedTimer, ConcurrentStartAndStopAreSafe)
{
    RtTimer timer(SystemClock::instance());
    TempoMap map;
    ScriptedHost host;
    std::vector<std::unique_ptr<Port>> ports;
    for (int i = 0; i < 4; ++i)
        ports.push_back(std::make_unique<Port>(timer, map, host));
    for (auto& p : ports)
        p->context.insertEvent(noteOn(1), Tick{0});

    std::vector<std::thread> threads;
    for (auto& p : ports) {
        threads.emplace_back([&timer, ctx = &p->context] {
            for (int i = 0; i < 200; ++i) {
                ctx->start();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                ctx->stop();
                ctx->postMessage(noteOn(2));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(timer.ticking());
    EXPECT_GT(timer.periods(), 0u);
}
