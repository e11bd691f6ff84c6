// The instrument context's clock: stepping in fixed steps inside a block,
// events delivered at their tick and never late, the player following after
// every step, posted UI messages through the ring, and the block's frame
// offsets.

#include "realtime/TempoMap.h"
#include "realtime/VstiContext.h"
#include "tests/realtime/RtFakes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace ptx;
using namespace ptx::test;

class VstiStepping : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.replace(TempoMap::build({}, Tick{0}, 120000, 480), 480); // 0.96 ticks per ms
    }

    std::unique_ptr<VstiContext> openContext(int stepMs)
    {
        RtTunables t;
        t.instrumentStepMs = stepMs;
        auto ctx = std::make_unique<VstiContext>(map, sink, t);
        EXPECT_TRUE(ctx->open(source, player));
        player.context = ctx.get();
        player.echo = true;
        ctx->locate(Tick{0});
        ctx->start();
        return ctx;
    }

    int followCount() const
    {
        const auto calls = player.calls.items();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const PlayerCall& c) { return c.what == 'F'; }));
    }

    TempoMap map;
    CollectingSink sink;
    RecordingPlayer player;
    TestSource source;
};

// When each event leaves (clock ms) for a given step: at the first step
// whose position reaches it, or — when a step would pass it — at the step
// before, with the position set to the event's tick.
TEST_F(VstiStepping, DeliversEachEventAtItsTickNeverLate)
{
    struct Case {
        int step;
        int tick;
        int ms;
    };
    // tick 10 is 10.4 ms: at 11 ms the position is 10.56 -> 10 exactly.
    // tick 481 is 501.04 ms; with 5 ms steps 505 ms would pass it (484).
    const Case cases[] = {{1, 0, 0}, {1, 10, 11}, {1, 480, 500}, {1, 481, 502}, {5, 481, 500}, {5, 480, 500}};
    for (const Case& c : cases) {
        player.delivered.clear();
        sink.sent.clear();
        auto ctx = openContext(c.step);
        ctx->insertEvent(noteOn(1), Tick{c.tick});
        ctx->advanceToTick(Tick{1000}, false);
        ASSERT_EQ(sink.sent.size(), 1u) << "tick " << c.tick;
        EXPECT_EQ(sink.sent.items()[0].at, Millis{c.ms}) << "step " << c.step << " tick " << c.tick;
        EXPECT_EQ(player.delivered.items()[0].event.tick, Tick{c.tick});
        EXPECT_FALSE(player.delivered.items()[0].muted);
    }
}

TEST_F(VstiStepping, FollowsAfterEveryStepAndStopsAtTheBlockEnd)
{
    auto ctx = openContext(1);
    ctx->insertEvent(noteOn(1), Tick{200});
    ctx->advanceToTick(Tick{96}, true); // 100 ms
    EXPECT_EQ(ctx->position(), Tick{96});
    EXPECT_EQ(ctx->now(), Millis{100});
    EXPECT_EQ(followCount(), 101); // 100 steps and the final follow
    EXPECT_EQ(player.delivered.size(), 0u);

    ctx->advanceToTick(Tick{400}, false); // the next block brings it
    EXPECT_EQ(player.notes(), (std::vector<int>{1}));
}

TEST_F(VstiStepping, UiMessagesComeThroughTheRingBeforeEvents)
{
    auto ctx = openContext(1);
    ctx->insertEvent(noteOn(1), Tick{0});
    ctx->postMessage(noteOn(2));
    ctx->advanceToTick(Tick{10}, false);
    EXPECT_EQ(player.notes(), (std::vector<int>{2, 1}));

    // With the song stopped the clock still moves, so auditions are heard.
    ctx->postMessage(noteOn(3));
    const Millis before = ctx->now();
    ctx->advanceToTime(before + Millis{10});
    EXPECT_EQ(player.notes(), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(ctx->now(), before + Millis{11});
}

TEST_F(VstiStepping, AWildTargetIsReachedWithoutFreezing)
{
    auto ctx = openContext(1);
    ctx->advanceToTick(Tick{2000000000}, false);
    EXPECT_EQ(ctx->position(), Tick{2000000000});
    EXPECT_LE(player.follows, 10001 + 1);
}

TEST_F(VstiStepping, AdvancingNeverAllocates)
{
    auto ctx = openContext(1);
    for (int i = 0; i < 50; ++i)
        ctx->insertNote(RtEvent{noteOn(i), Tick{i * 7}, Tick{i * 7 + 20}});
    {
        NoAllocScope noAlloc("instrument advance");
        ctx->postMessage(noteOn(1));
        ctx->beginBlock();
        ctx->advanceToTick(Tick{500}, true);
        ctx->advanceToTime(ctx->now() + Millis{20});
    }
    EXPECT_GE(player.calls.items().size(), 50u) << "the notes were delivered";
}

TEST(VstiBlock, FrameOffsetsStayInsideTheBlock)
{
    struct Case {
        int at;
        double rate;
        int block;
        int frames;
    };
    const Case cases[] = {
        {3, 44100, 512, 132},  // 132.3 truncated
        {30, 44100, 512, 511}, // past the block: its last frame
        {-2, 44100, 512, 0},   // before the block start
        {5, 48000, 64, 63},
        {1, std::numeric_limits<double>::quiet_NaN(), 64, 0}, // no sample rate at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(VstiContext::deltaFrames(Millis{c.at}, Millis{0}, c.rate, c.block), Frame{c.frames}) << c.at;
    EXPECT_EQ(VstiContext::idleAdvance(512, 44100), Millis{11});
    EXPECT_EQ(VstiContext::idleAdvance(0, 44100), Millis{0});
}
