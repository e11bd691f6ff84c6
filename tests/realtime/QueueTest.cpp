// The sorted event queues, the note insert of a context (a note-on and its
// note-off together or not at all) and the message ring.

#include "realtime/MessageRing.h"
#include "realtime/PortContext.h"
#include "realtime/RtTimer.h"
#include "realtime/TempoMap.h"
#include "realtime/TimedQueue.h"
#include "tests/realtime/RtFakes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

using namespace ptx;
using namespace ptx::test;

namespace {

RtEvent at(int tick, int id)
{
    return RtEvent{noteOn(id), Tick{tick}, kEndOfTime};
}

std::vector<RtEvent> drain(EventQueue& queue)
{
    std::vector<RtEvent> out;
    RtEvent e;
    while (queue.tryPopFirst(e, 1) == EventQueue::Pop::Popped)
        out.push_back(e);
    return out;
}

// The queue's order must be the stable sort of what went in.
std::vector<RtEvent> model(std::vector<RtEvent> in)
{
    std::stable_sort(in.begin(), in.end(), [](const RtEvent& a, const RtEvent& b) { return a.tick < b.tick; });
    return in;
}

} // namespace

TEST(EventQueue, KeepsTimeOrderAndEqualTimesInInsertionOrder)
{
    const std::vector<std::vector<int>> fillings = {
        {100, 100, 100},             // equal times only
        {300, 200, 100, 100, 0},     // reverse order (inserts at the front)
        {0, 100, 100, 200, 300},     // in order (appends)
        {200, 100, 300, 100, 200, 0} // mixed, equal times spread out
    };
    for (const auto& ticks : fillings) {
        EventQueue queue;
        ASSERT_TRUE(queue.reset(16));
        std::vector<RtEvent> in;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            in.push_back(at(ticks[i], static_cast<int>(i)));
            ASSERT_TRUE(queue.insert(in.back()));
        }
        EXPECT_EQ(drain(queue), model(in));
    }
}

// Inserting and popping in random interleavings walks the ring's head round
// its end many times; the order must stay the model's throughout.
TEST(EventQueue, StaysSortedWhileTheRingWraps)
{
    std::mt19937 random(7);
    EventQueue queue;
    ASSERT_TRUE(queue.reset(13));
    std::vector<RtEvent> pending;
    int id = 0;
    for (int round = 0; round < 3000; ++round) {
        if (random() % 3 != 0 && pending.size() < 13) {
            const RtEvent e = at(static_cast<int>(random() % 20), id++ % 128);
            ASSERT_TRUE(queue.insert(e));
            pending.push_back(e);
            pending = model(pending);
        } else if (!pending.empty()) {
            RtEvent e;
            ASSERT_EQ(queue.tryPopFirst(e, 1), EventQueue::Pop::Popped);
            ASSERT_EQ(e, pending.front()) << "round " << round;
            pending.erase(pending.begin());
        }
    }
    EXPECT_EQ(drain(queue), pending);
}

TEST(EventQueue, PopsOnlyWhatIsDue)
{
    EventQueue queue;
    ASSERT_TRUE(queue.reset(4));
    queue.insert(at(100, 1));
    queue.insert(at(200, 2));
    RtEvent e;
    EXPECT_EQ(queue.tryPopDue(Tick{99}, e, 1), EventQueue::Pop::NothingDue);
    EXPECT_EQ(queue.tryPopDue(Tick{100}, e, 1), EventQueue::Pop::Popped);
    EXPECT_EQ(e, at(100, 1));
    EXPECT_EQ(queue.firstTick(), Tick{200});
    queue.clear();
    EXPECT_EQ(queue.firstTick(), kEndOfTime);
}

TEST(EventQueue, InsertingNeverAllocates)
{
    EventQueue queue;
    ASSERT_TRUE(queue.reset(64));
    {
        NoAllocScope noAlloc("queue insert");
        for (int i = 0; i < 32; ++i)
            queue.insertPair(at(64 - i, i), at(200 + i, i));
    }
    EXPECT_EQ(queue.firstTick(), Tick{33}); // the earliest of the 32 pairs
}

// A context on a manual timer, for the insert rules.
class ContextInsert : public ::testing::Test {
protected:
    void openWithQueue(int capacity)
    {
        RtTunables t;
        t.portQueue = capacity;
        context = std::make_unique<PortContext>(map, host, sink, timer, t);
        ASSERT_TRUE(context->open(source, player));
        context->start();
    }

    // Everything queued, in dispatch order: the host jumps far ahead.
    std::vector<RtEvent> dispatchAll()
    {
        host.position = 1 << 30;
        timer.tick();
        std::vector<RtEvent> out;
        for (const Delivered& d : player.delivered.items())
            out.push_back(d.event);
        return out;
    }

    TempoMap map;
    ScriptedHost host;
    CollectingSink sink;
    ManualClock clock;
    RtTimer timer{clock, RtTimer::Mode::Manual};
    RecordingPlayer player;
    TestSource source;
    std::unique_ptr<PortContext> context;
};

TEST_F(ContextInsert, ANoteBringsItsNoteOffWithTheNoteOnTime)
{
    openWithQueue(16);
    ASSERT_TRUE(context->insertNote(RtEvent{noteOn(60, 90, 3), Tick{100}, Tick{340}}));
    const std::vector<RtEvent> expected = {
        {noteOn(60, 90, 3), Tick{100}, Tick{340}},
        {MidiMessage{0x83, 60, 90}, Tick{340}, Tick{100}},
    };
    EXPECT_EQ(dispatchAll(), expected);
}

TEST_F(ContextInsert, TimesAreMendedBeforeTheyEnter)
{
    openWithQueue(16);
    context->insertNote(RtEvent{noteOn(60), Tick{-50}, Tick{-10}}); // both negative: 0 and 0
    context->insertNote(RtEvent{noteOn(62), Tick{300}, Tick{200}}); // end before start: ends at the start
    context->insertEvent(MidiMessage{0xB0, 7, 100}, Tick{-1});
    const auto out = dispatchAll();
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].tick, Tick{0});
    EXPECT_EQ(out[1].tick, Tick{0});
    EXPECT_EQ(out[2].tick, Tick{0});
    EXPECT_TRUE(out[3].message.isNoteOn());
    EXPECT_EQ(out[3].tick, Tick{300});
    EXPECT_TRUE(out[4].message.isNoteOff());
    EXPECT_EQ(out[4].tick, Tick{300}); // never before its note-on
}

TEST_F(ContextInsert, AFullQueueDropsTheWholeNote)
{
    openWithQueue(4);
    ASSERT_TRUE(context->insertEvent(MidiMessage{0xB0, 7, 100}, Tick{10}));
    ASSERT_TRUE(context->insertNote(RtEvent{noteOn(60), Tick{20}, Tick{30}})); // one slot left
    EXPECT_FALSE(context->insertNote(RtEvent{noteOn(62), Tick{5}, Tick{40}}));
    EXPECT_EQ(context->counters().droppedEvents, 2u);
    for (const RtEvent& e : dispatchAll())
        EXPECT_NE(e.message.data1, 62) << "half of the dropped note got in";
}

TEST_F(ContextInsert, WithTwoSlotsTheThirdInsertIsDropped)
{
    openWithQueue(2);
    EXPECT_TRUE(context->insertEvent(noteOn(1), Tick{0}));
    EXPECT_TRUE(context->insertEvent(noteOn(2), Tick{0}));
    EXPECT_FALSE(context->insertEvent(noteOn(3), Tick{0}));
    EXPECT_EQ(context->counters().droppedEvents, 1u);
}

TEST_F(ContextInsert, QueueCapacitiesAreClamped)
{
    openWithQueue(0); // a profile's 0 still leaves room for one note
    EXPECT_TRUE(context->insertNote(RtEvent{noteOn(60), Tick{0}, Tick{10}}));
}

TEST(MessageRing, IsFirstInFirstOutAndReportsOverflow)
{
    MessageRing ring;
    ASSERT_TRUE(ring.reset(3));
    for (int round = 0; round < 3; ++round) { // indices run past the capacity
        EXPECT_TRUE(ring.push(noteOn(1)));
        EXPECT_TRUE(ring.push(noteOn(2)));
        EXPECT_TRUE(ring.push(noteOn(3)));
        EXPECT_FALSE(ring.push(noteOn(4)));
        MidiMessage m;
        for (int expected : {1, 2, 3}) {
            ASSERT_TRUE(ring.pop(m));
            EXPECT_EQ(m.data1, expected);
        }
        EXPECT_FALSE(ring.pop(m));
    }
    EXPECT_TRUE(ring.overflowed());
    EXPECT_EQ(ring.dropped(), 3u);
}

// One producer, one consumer, a small ring: every message arrives once, in
// order, and each one the producer was refused is counted.
TEST(ThreadedMessageRing, OneProducerOneConsumerKeepOrder)
{
    MessageRing ring;
    ASSERT_TRUE(ring.reset(8));
    constexpr int kMessages = 100000;
    // A bounded run: on a loaded machine both threads give up after the
    // deadline instead of spinning until the test runner kills them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> late{false};
    int refused = 0;
    std::thread producer([&] {
        for (int i = 0; i < kMessages && !late.load(); ++i) {
            const MidiMessage m{0x90, static_cast<std::uint8_t>(i & 0x7F), static_cast<std::uint8_t>((i >> 7) & 0x7F)};
            while (!ring.push(m) && !late.load()) {
                ++refused;
                std::this_thread::yield();
            }
        }
    });
    int received = 0;
    bool inOrder = true;
    while (received < kMessages && !late.load()) {
        MidiMessage m;
        if (!ring.pop(m)) {
            late.store(std::chrono::steady_clock::now() > deadline);
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && (m.data1 | (m.data2 << 7)) == (received & 0x3FFF);
        ++received;
    }
    producer.join();
    ASSERT_EQ(received, kMessages) << "the ring did not carry every message within the deadline";
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.dropped(), static_cast<std::uint64_t>(refused));
}
