#include "realtime/MidiTempo.h"
#include "realtime/ConductorClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ptx;

namespace {

struct TempoAt {
    std::int64_t tick;
    std::uint32_t micros;
};

MidiTrack conductor(const std::vector<TempoAt>& tempos)
{
    MidiTrack t;
    t.appendDelta(0);
    t.appendTimeSignature(6, 3);
    for (const TempoAt& at : tempos) {
        t.appendDeltaTo(at.tick);
        t.appendTempo(at.micros);
    }
    t.appendDelta(0);
    t.appendEndOfTrack();
    return t;
}

} // namespace

TEST(MidiTempo, WithoutTempoEventsAQuarterIs500Milliseconds)
{
    const MidiTrack t = conductor({});
    EXPECT_EQ(tickToMillis(t, 96, 96), 500);
    EXPECT_EQ(millisToTick(t, 500, 96), 96);
    EXPECT_EQ(tickToMillis(MidiTrack{}, 960, 480), 1000);
}

TEST(MidiTempo, FollowsTempoChangesBothWays)
{
    // Division 96: a quarter at 500 ms, then twice as fast from tick 96, then
    // four times slower than that from tick 192.
    const MidiTrack t = conductor({{0, 500000}, {96, 250000}, {192, 1000000}});
    const struct {
        std::int64_t tick;
        std::int64_t ms;
    } exact[] = {{0, 0}, {48, 250}, {96, 500}, {144, 625}, {192, 750}, {240, 1250}, {960, 8750}};
    for (const auto& c : exact) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(tickToMillis(t, c.tick, 96), c.ms);
        EXPECT_EQ(millisToTick(t, c.ms, 96), c.tick);
    }
}

TEST(MidiTempo, RoundsTowardZeroSoMillisToTickNeverOvershoots)
{
    const MidiTrack t = conductor({{0, 500000}, {100, 400000}});
    // Tick 1 lasts 5208.33 µs: 5 ms. 5 ms is 0.96 ticks: tick 0.
    EXPECT_EQ(tickToMillis(t, 1, 96), 5);
    EXPECT_EQ(millisToTick(t, 5, 96), 0);
    // Tick 100 starts at 520833 µs; tick 101 adds 4166.67 µs, so 524999 µs: 524 ms.
    EXPECT_EQ(tickToMillis(t, 101, 96), 524);
    for (std::int64_t tick = 0; tick < 300; ++tick) {
        const std::int64_t back = *millisToTick(t, *tickToMillis(t, tick, 96), 96);
        EXPECT_LE(back, tick);
        EXPECT_GE(back, tick - 1);
    }
}

TEST(MidiTempo, IgnoresTempoEventsThatAreNoTempo)
{
    MidiTrack t;
    t.appendDelta(0);
    t.appendMeta(kMetaTempo, std::vector<std::uint8_t>{0, 0, 0});          // zero
    t.appendDelta(0);
    t.appendMeta(kMetaTempo, std::vector<std::uint8_t>{0x0F, 0x42, 0x40, 0}); // 4 bytes
    t.appendDelta(0);
    t.appendEndOfTrack();
    EXPECT_EQ(tickToMillis(t, 96, 96), 500);
    EXPECT_EQ(millisToTick(t, 1000, 96), 192);
}

TEST(MidiTempo, DivisionWithoutTicksPerQuarterHasNoConversion)
{
    const MidiTrack t = conductor({});
    for (const std::int16_t division : {std::int16_t{0}, std::int16_t{-1}, static_cast<std::int16_t>(0xE728)}) {
        SCOPED_TRACE(division);
        EXPECT_FALSE(tickToMillis(t, 96, division));
        EXPECT_FALSE(millisToTick(t, 500, division));
    }
}

TEST(MidiTempo, ExtremeArgumentsSaturateInsteadOfOverflowing)
{
    const MidiTrack t = conductor({{0, 0xFFFFFF}});
    EXPECT_GT(*tickToMillis(t, INT64_MAX, 1), 0);
    EXPECT_EQ(*millisToTick(t, INT64_MAX, 32767), INT64_MAX);
    EXPECT_LT(*millisToTick(t, INT64_MIN, 32767), 0);
}

TEST(MidiTempo, NextTempoAccumulatesDeltasBetweenTempoEvents)
{
    const MidiTrack t = conductor({{0, 500000}, {96, 250000}, {480, 600000}});
    MidiTrackCursor cursor(t.bytes);
    const struct {
        std::int64_t delta;
        std::uint32_t micros;
    } expected[] = {{0, 500000}, {96, 250000}, {384, 600000}};
    for (const auto& e : expected) {
        const auto change = nextTempo(cursor);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->deltaTicks, e.delta);
        EXPECT_EQ(change->microsPerQuarter, e.micros);
    }
    EXPECT_FALSE(nextTempo(cursor));
    EXPECT_FALSE(nextTempo(cursor));
}

TEST(MidiTempo, NextMeterIsTheFirstTimeSignature)
{
    MidiTrack t = conductor({});
    t.bytes.pop_back(); // drop the end of track and add a second meter after it
    t.bytes.resize(t.bytes.size() - 3);
    t.appendDelta(0);
    t.appendTimeSignature(3, 2);
    t.appendDelta(0);
    t.appendEndOfTrack();
    const auto meter = nextMeter(t);
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->numerator, 6);
    EXPECT_EQ(meter->denominatorPower, 3);
    EXPECT_FALSE(nextMeter(MidiTrack{}));
}

// The conductor clock must answer exactly what the track walk answers (the
// recording context and the offline renderer both rely on it), and its two
// searches must agree with millisToTick itself.
TEST(ConductorClock, AgreesWithTheTrackWalkEverywhere)
{
    const std::vector<std::vector<TempoAt>> tracks = {
        {},
        {{0, 454545}},                               // 132 bpm from the start
        {{0, 1000000}, {963, 250000}, {963, 377777}}, // two changes on one tick
        {{480, 150000}, {1000, 3000000}, {5000, 600001}},
    };
    for (const auto& tempos : tracks) {
        const MidiTrack t = conductor(tempos);
        for (const std::int16_t division : {std::int16_t{240}, std::int16_t{96}, std::int16_t{1920}}) {
            const ConductorClock clock(t, division);
            for (std::int64_t v = -50; v < 12000; v += 7) {
                ASSERT_EQ(clock.tickToMillis(v), tickToMillis(t, v, division)) << v;
                ASSERT_EQ(clock.millisToTick(v), millisToTick(t, v, division)) << v;
                ASSERT_EQ(clock.nearestTickAt(v), nearestTickAt(t, v, division)) << v;
            }
            for (std::int64_t tick = 0; tick < 3000; tick += 13) {
                const std::int64_t first = clock.firstMillisReaching(tick, 0);
                ASSERT_GE(clock.millisToTick(first), tick);
                ASSERT_TRUE(first == 0 || clock.millisToTick(first - 1) < tick) << tick;
                const std::int64_t last = clock.lastMillisWithin(tick, 0);
                ASSERT_LE(clock.millisToTick(last), tick);
                ASSERT_GT(clock.millisToTick(last + 1), tick) << tick;
            }
        }
    }
    // One tempo given directly is the track with that tempo at tick 0.
    const ConductorClock direct(240, 454545);
    const ConductorClock read(conductor({{0, 454545}}), 240);
    for (std::int64_t v = 0; v < 5000; v += 3) {
        ASSERT_EQ(direct.tickToMillis(v), read.tickToMillis(v));
        ASSERT_EQ(direct.nearestTickAt(v), read.nearestTickAt(v));
    }
}

// A strum's milliseconds land on the nearest tick of the song's tempo: at
// 240 per quarter a tick is 2.08 ms at 120 bpm and 4.17 ms at 60.
TEST(ConductorClock, NearestTickOfAStrumsMilliseconds)
{
    struct Case {
        std::uint32_t microsPerQuarter;
        std::int64_t ms, tick;
    };
    const Case cases[] = {
        {500000, 5, 2}, {1000000, 5, 1}, {500000, 25, 12}, {1000000, 25, 6}, {454545, 5, 3}, {500000, 1, 0},
    };
    for (const Case& c : cases) {
        const ConductorClock clock(240, c.microsPerQuarter);
        EXPECT_EQ(clock.nearestTickAt(c.ms), c.tick) << c.microsPerQuarter << " " << c.ms;
    }
}
