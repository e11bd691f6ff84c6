// The scheduler's hot paths: a sorted insert into a full-size event queue
// (5000, the profile's default), in order (the song engine's normal case),
// in reverse and at random; and one timer period dispatching 16 port
// contexts. Each benchmark also counts the allocations made inside the
// timed loop and fails when there is any.

#include "platform/MonotonicClock.h"
#include "realtime/PortContext.h"
#include "realtime/RtTimer.h"
#include "realtime/TempoMap.h"
#include "realtime/TimedQueue.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ptx;

constexpr int kCapacity = 5000;

void reportAllocations(benchmark::State& state, std::int64_t before)
{
    const std::int64_t made = test::allocationsOnThisThread() - before;
    state.counters["allocs"] = static_cast<double>(made);
    if (made != 0)
        state.SkipWithError("the timed path allocated");
}

std::vector<int> orderOf(const std::string& kind)
{
    std::vector<int> ticks(kCapacity);
    for (int i = 0; i < kCapacity; ++i)
        ticks[static_cast<std::size_t>(i)] = kind == "reverse" ? kCapacity - i : i;
    if (kind == "random")
        std::shuffle(ticks.begin(), ticks.end(), std::mt19937(5));
    return ticks;
}

void insertAll(benchmark::State& state, const std::string& kind)
{
    EventQueue queue;
    queue.reset(kCapacity);
    const std::vector<int> ticks = orderOf(kind);
    const std::int64_t before = test::allocationsOnThisThread();
    for (auto _ : state) {
        queue.clear();
        for (const int t : ticks)
            queue.insert(RtEvent{MidiMessage{0x90, 60, 100}, Tick{t}, kEndOfTime});
        benchmark::DoNotOptimize(queue.firstTick());
    }
    reportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kCapacity);
}

void BM_QueueInsertInOrder(benchmark::State& state) { insertAll(state, "in order"); }
void BM_QueueInsertReverseOrder(benchmark::State& state) { insertAll(state, "reverse"); }
void BM_QueueInsertRandomOrder(benchmark::State& state) { insertAll(state, "random"); }
BENCHMARK(BM_QueueInsertInOrder);
BENCHMARK(BM_QueueInsertReverseOrder);
BENCHMARK(BM_QueueInsertRandomOrder);

class NullPlayer final : public OutputStage {
public:
    void deliver(const RtEvent& e, bool) noexcept override { sum_ += e.message.data1; }
    void send(MidiMessage) noexcept override {}
    void followPosition(Tick t) noexcept override { sum_ += t.value; }
    void positionJumpedBack(Tick) noexcept override {}
    void contextStopped() noexcept override {}
    std::int64_t sum() const noexcept { return sum_; }

private:
    std::int64_t sum_ = 0;
};

class PlayingSource final : public RtSource {
public:
    bool playing() const noexcept override { return true; }
    void displayEvent(std::uint32_t) noexcept override {}
};

class MovingHost final : public HostTransport {
public:
    TransportState transport() const noexcept override { return {true, position}; }
    Millis outputLatency() const noexcept override { return Millis{10}; }
    Tick position{0};
};

// 16 contexts, each with a note every 8 ticks; a period moves the host 4
// ticks (about 2 ms at 120 bpm and 1920 ticks per quarter), so every other
// period delivers a note-on or note-off in every context.
void BM_Dispatch16Contexts(benchmark::State& state)
{
    constexpr int kContexts = 16;
    constexpr int kSpan = 4 * kCapacity / 2; // ticks the queued notes cover
    TempoMap map;
    MovingHost host;
    NullMidiSink sink;
    ManualClock clock;
    RtTimer timer(clock, RtTimer::Mode::Manual);
    PlayingSource source;
    std::vector<std::unique_ptr<NullPlayer>> players;
    std::vector<std::unique_ptr<PortContext>> contexts;
    for (int i = 0; i < kContexts; ++i) {
        players.push_back(std::make_unique<NullPlayer>());
        contexts.push_back(std::make_unique<PortContext>(map, host, sink, timer));
        contexts.back()->open(source, *players.back());
    }
    auto refill = [&] {
        host.position = Tick{0};
        for (auto& c : contexts) {
            c->stop();
            c->locate(Tick{0});
            for (int t = 0; t < kSpan; t += 8)
                c->insertNote(RtEvent{MidiMessage{0x90, 60, 100}, Tick{t}, Tick{t + 4}});
            c->start();
        }
    };
    refill();
    const std::int64_t before = test::allocationsOnThisThread();
    for (auto _ : state) {
        clock.advance(2);
        host.position += Tick{4};
        timer.tick();
        if (host.position.value >= kSpan) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
    }
    reportAllocations(state, before);
    std::int64_t sum = 0;
    for (auto& p : players)
        sum += p->sum();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kContexts);
    contexts.clear(); // before the players they deliver to
}
BENCHMARK(BM_Dispatch16Contexts);

} // namespace
