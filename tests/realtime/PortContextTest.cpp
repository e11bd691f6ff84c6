// Dispatch of a port context against a scripted host on a manual timer:
// what is due leaves when the (latency-delayed) host position reaches it,
// the player follows the position once per dispatch and before the first
// event, posted messages come first, a jump back switches the read bank.

#include "realtime/PortContext.h"
#include "realtime/RtTimer.h"
#include "realtime/TempoMap.h"
#include "tests/realtime/RtFakes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ptx;
using namespace ptx::test;

namespace {

MidiMessage noteOff(int note, int channel = 0)
{
    return MidiMessage{static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 100};
}

} // namespace

class PortDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.open(source, player));
        player.context = &context;
        context.start();
    }

    // One timer period with the host at `position`, `ms` later.
    void tickAt(int position, int ms = 2)
    {
        host.position = position;
        clock.advance(ms);
        timer.tick();
    }

    std::vector<PlayerCall> calls() const { return player.calls.items(); }

    TempoMap map;
    ScriptedHost host;
    CollectingSink sink;
    ManualClock clock;
    RtTimer timer{clock, RtTimer::Mode::Manual};
    RecordingPlayer player; // outlives the context, which closes on destruction
    TestSource source;
    PortContext context{map, host, sink, timer};
};

TEST_F(PortDispatch, FollowsOncePerDispatchAndBeforeTheFirstDueEvent)
{
    context.insertEvent(noteOn(1), Tick{100});
    context.insertEvent(noteOn(2), Tick{100});
    context.insertEvent(noteOn(3), Tick{200});
    tickAt(50);
    tickAt(150);
    tickAt(250);
    tickAt(260);
    const std::vector<PlayerCall> expected = {
        {'F', Tick{50}},
        {'F', Tick{150}}, {'D', Tick{100}}, {'D', Tick{100}},
        {'F', Tick{250}}, {'D', Tick{200}},
        {'F', Tick{260}},
    };
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(player.notes(), (std::vector<int>{1, 2, 3}));
}

TEST_F(PortDispatch, PostedMessagesComeFirstAndUnmutedEvenWhenStopped)
{
    context.setSuspended(true);
    context.insertEvent(noteOn(1), Tick{0});
    ASSERT_TRUE(context.postMessage(MidiMessage{0x10, 64, 90})); // the editor's audition form
    tickAt(10);
    const auto delivered = player.delivered.items();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].event.message, (MidiMessage{0x10, 64, 90}));
    EXPECT_FALSE(delivered[0].muted);
    EXPECT_TRUE(delivered[1].muted); // suspended: queued events go out muted

    // With the song engine stopped only posted messages leave.
    source.isPlaying = false;
    context.insertEvent(noteOn(2), Tick{20});
    context.postMessage(noteOn(3));
    tickAt(30);
    EXPECT_EQ(player.notes(), (std::vector<int>{64, 1, 3}));
}

TEST_F(PortDispatch, NothingIsDueWhileTheHostIsStopped)
{
    context.insertEvent(noteOn(1), Tick{0});
    host.playing = false;
    tickAt(500);
    EXPECT_EQ(player.delivered.size(), 0u);
    EXPECT_EQ(context.position(), Tick{500}); // the host's position as it is
    host.playing = true;
    tickAt(500);
    EXPECT_EQ(player.notes(), (std::vector<int>{1}));
}

// The host's MIDI output sounds `latency` ms late, so an event leaves when
// the position of (now - latency) reaches it. The host here moves 10 ticks
// every 10 ms; the timer runs every 2 ms.
TEST_F(PortDispatch, WaitsForTheOutputLatency)
{
    for (const int latency : {0, 100, 250}) {
        PortContext ctx{map, host, sink, timer};
        RecordingPlayer p;
        ASSERT_TRUE(ctx.open(source, p));
        host.latency = latency;
        clock.set(0);
        host.position = 0;
        ctx.start();
        ctx.insertEvent(noteOn(1), Tick{500});
        int deliveredAt = -1;
        for (int now = 0; now <= 1000 && deliveredAt < 0; now += 2) {
            clock.set(now);
            host.position = now / 10 * 10;
            timer.tick();
            if (p.delivered.size() > 0)
                deliveredAt = now;
        }
        EXPECT_EQ(deliveredAt, 500 + latency) << "latency " << latency;
        ctx.stop();
    }
}

TEST_F(PortDispatch, InterpolatesBetweenCoarseHostSteps)
{
    host.latency = 20;
    std::vector<Tick> seen;
    for (int now = 0; now <= 60; now += 2) { // the host moves 40 ticks every 20 ms
        clock.set(now);
        host.position = now / 20 * 40;
        timer.tick();
        seen.push_back(context.position());
    }
    // At 50 ms the position of 30 ms is asked for: halfway from (20 ms, 40) to (40 ms, 80).
    EXPECT_EQ(seen[25], Tick{60});
    EXPECT_EQ(seen[30], Tick{80});
}

// The acceptance case: after a jump back the read bank moves on; the old
// bank's note-off of a note already sent leaves at once, the note not yet
// begun is dropped whole.
TEST_F(PortDispatch, AJumpBackDeliversOnlyNoteOffsOfNotesAlreadySent)
{
    context.insertNote(RtEvent{noteOn(1), Tick{100}, Tick{500}});
    context.insertNote(RtEvent{noteOn(2), Tick{300}, Tick{600}});
    tickAt(200);
    ASSERT_EQ(context.readBank(), 0);
    tickAt(50); // back
    EXPECT_EQ(context.readBank(), 1);
    const auto delivered = player.delivered.items();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[0].event.message.isNoteOn());
    EXPECT_EQ(delivered[1].event.message, noteOff(1));
    const std::vector<PlayerCall> all = calls();
    const std::vector<PlayerCall> afterJump(all.end() - 3, all.end());
    EXPECT_EQ(afterJump, (std::vector<PlayerCall>{{'D', Tick{500}}, {'J', Tick{50}}, {'F', Tick{50}}}));

    // The song engine refills the next bank; the old notes never come back.
    context.switchWriteBank();
    context.insertEvent(noteOn(3), Tick{60});
    tickAt(700);
    EXPECT_EQ(player.notes(), (std::vector<int>{1, 1, 3}));
}

TEST_F(PortDispatch, AJumpBackKeepsTheNoteOffOfANoteSentAtTheSameTick)
{
    context.insertNote(RtEvent{noteOn(1), Tick{100}, Tick{500}});
    tickAt(100);
    // Inserted after its time has passed: still waiting when the host jumps.
    context.insertEvent(MidiMessage{0xB0, 7, 90}, Tick{100});
    tickAt(10);
    const auto delivered = player.delivered.items();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].event.message, noteOff(1));
}

TEST_F(PortDispatch, SideEventsReturnToTheSongEngineWhenDue)
{
    context.insertSideEvent(7, Tick{100});
    context.insertSideEvent(8, Tick{300});
    tickAt(200);
    EXPECT_EQ(source.items.items(), (std::vector<std::uint32_t>{7}));
}

TEST_F(PortDispatch, LocateEmptiesTheQueuesAndMovesTheClock)
{
    map.replace(TempoMap::build({}, Tick{0}, 120000, 480), 480);
    context.insertEvent(noteOn(1), Tick{1000});
    context.locate(Tick{960});
    EXPECT_EQ(context.position(), Tick{960});
    EXPECT_EQ(context.now(), Millis{1000});
    tickAt(2000);
    EXPECT_EQ(player.delivered.size(), 0u);
}

TEST_F(PortDispatch, StoppingEndsDispatchAndTellsThePlayer)
{
    context.insertEvent(noteOn(1), Tick{100});
    context.stop();
    EXPECT_EQ(player.stops, 1);
    tickAt(200);
    EXPECT_EQ(player.follows, 0);
    context.start();
    tickAt(200);
    EXPECT_EQ(player.notes(), (std::vector<int>{1}));
}

TEST_F(PortDispatch, SendNowGoesToThePortStampedWithTheClock)
{
    clock.set(40);
    player.echo = true;
    context.insertEvent(noteOn(9), Tick{0});
    tickAt(0, 0);
    EXPECT_EQ(sink.sent.items(), (std::vector<Sent>{{noteOn(9), Millis{40}}}));
}

TEST_F(PortDispatch, DispatchAndInsertNeverAllocate)
{
    for (int i = 0; i < 100; ++i)
        context.insertNote(RtEvent{noteOn(i), Tick{i * 10}, Tick{i * 10 + 5}});
    {
        NoAllocScope noAlloc("dispatch");
        for (int i = 0; i < 60; ++i) {
            context.postMessage(noteOn(1));
            context.insertNote(RtEvent{noteOn(2), Tick{i * 20}, Tick{i * 20 + 5}});
            tickAt(i * 20);
        }
        tickAt(5); // a jump back
    }
    EXPECT_GE(player.delivered.size(), 60u) << "the due notes reached the player";
}
