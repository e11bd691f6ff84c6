/*
 * Checks the helpers that turn the host's time information into ticks and frame offsets, and how
 * AudioClock follows the transport. validateTimeInfo replaces unusable values with 44100 Hz, 120
 * bpm and 4/4. blockTicks maps one block onto a range of ticks. deltaFramesFor places a timed
 * event inside a block, and idleAdvance gives the time a stopped block covers. runBlock drives a
 * BlockTarget; RecordingTarget logs each call so every block can be compared with a list of
 * expected calls.
 */
#include "plugin/AudioClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ptx {
namespace {

TEST(AudioClock, UnusableTimeInfoFallsBackToFourFourAt120)
{
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        double sampleRate, tempo;
        std::int32_t numerator, denominator;
    };
    const Row rows[] = {
        {"zeros", 0, 0, 0, 0},
        {"negative", -48000, -90, 3, -8},
        {"not a number", kNan, kNan, 3, 0},
        {"infinite", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 8},
    };
    for (const Row& row : rows) {
        vst2::VstTimeInfo info;
        info.sampleRate = row.sampleRate;
        info.tempo = row.tempo;
        info.timeSigNumerator = row.numerator;
        info.timeSigDenominator = row.denominator;
        // A NaN song position has to become 0 as well.
        info.ppqPos = kNan;
        const BlockTime time = validateTimeInfo(&info);
        EXPECT_EQ(time.sampleRate, 44100) << row.what;
        EXPECT_EQ(time.tempo, 120) << row.what;
        EXPECT_EQ(time.numerator, 4) << row.what;
        EXPECT_EQ(time.denominator, 4) << row.what;
        EXPECT_EQ(time.ppqPos, 0) << row.what;
    }
    // With no time information at all, the transport counts as stopped.
    EXPECT_FALSE(validateTimeInfo(nullptr).playing);
}

TEST(AudioClock, BlockCoversTicksByTempoMeterAndRate)
{
    BlockTime time;
    time.ppqPos = 2.0;
    // 480 per quarter at 120 bpm: 0.0217687 ticks per frame; 511 frames reach 11 ticks on.
    EXPECT_EQ(blockTicks(time, 480, Tick{0}, 512).start, Tick{960});
    EXPECT_EQ(blockTicks(time, 480, Tick{0}, 512).end, Tick{971});
    EXPECT_EQ(blockTicks(time, 480, Tick{1920}, 512).end, Tick{2891}); // the bar offset
    time.denominator = 8;
    // At the same rate, 511 frames give about 11.12 ticks in x/4 but 5.56 in x/8, which truncates
    // to 5, so the end is 965.
    EXPECT_EQ(blockTicks(time, 480, Tick{0}, 512).end, Tick{965}); // half the ticks in x/8
    time.ppqPos = 1e300;
    // 1e300 quarters is far beyond the tick range, so the end saturates at kEndOfTime instead of
    // wrapping around.
    EXPECT_EQ(blockTicks(time, 480, Tick{0}, 512).end, kEndOfTime); // saturates
    EXPECT_EQ(truncateToInt32(-1e300), std::numeric_limits<std::int32_t>::min());
    // Truncation goes toward zero (-2.7 gives -2), and values below the range clamp to INT32_MIN.
    EXPECT_EQ(truncateToInt32(-2.7), -2);
}

TEST(AudioClock, EventsLandInsideTheBlock)
{
    // An event 3 ms after the block start at 44100 Hz is 3 * 44.1 = 132.3 frames, which becomes
    // frame 132.
    EXPECT_EQ(deltaFramesFor(Millis{1003}, Millis{1000}, 44100, 512), Frame{132});
    // 30 ms would be 1323 frames, past a 512-frame block, so it is held at the last frame, 511. An
    // event earlier than the block start goes to frame 0, and an empty block gives 0.
    EXPECT_EQ(deltaFramesFor(Millis{1030}, Millis{1000}, 44100, 512), Frame{511});
    EXPECT_EQ(deltaFramesFor(Millis{990}, Millis{1000}, 44100, 512), Frame{0});
    EXPECT_EQ(deltaFramesFor(Millis{1030}, Millis{1000}, 44100, 0), Frame{0});
    // 512 frames at 44100 Hz are about 11.6 ms, which truncates to 11.
    EXPECT_EQ(idleAdvance(512, 44100), Millis{11});
    EXPECT_EQ(idleAdvance(0, 44100), Millis{0});
}

// Records what the clock asks of the generator.
class RecordingTarget final : public BlockTarget {
public:
    // The playing state is whatever startAt and stop last set, so the clock sees the state its own
    // calls produced.
    bool playing() const noexcept override { return playing_; }
    void stop() noexcept override
    {
        playing_ = false;
        log.push_back("stop");
    }
    void startAt(Tick tick) noexcept override
    {
        playing_ = true;
        log.push_back("start " + std::to_string(tick.value));
    }
    void generate(Tick from, Tick to) noexcept override
    {
        log.push_back("gen " + std::to_string(from.value) + ".." + std::to_string(to.value));
    }
    void advanceIdle(Millis step) noexcept override { log.push_back("idle " + std::to_string(step.value)); }

    std::vector<std::string> log;

private:
    bool playing_ = false;
};

TEST(AudioClock, FollowsTheHostTransport)
{
    struct Block {
        double samplePos;
        double ppqPos;
        bool playing;
        std::vector<std::string> expected;
    };
    // 480 per quarter, 120 bpm, 44100 Hz, 512 frames: 11 ticks a block.
    const Block blocks[] = {
        {0, 0.0, false, {"idle 11"}},
        {0, 0.0, true, {"start 0", "gen 0..11"}},
        {512, 0.0232, true, {"gen 12..22"}},
        {1024, 0.0464, true, {"gen 23..33"}},
        {100000, 4.0, true, {"stop", "start 1920", "gen 1920..1931"}}, // jumped forward
        {50000, 2.0, true, {"stop", "start 960", "gen 960..971"}},     // jumped back
        {50512, 2.0232, false, {"stop", "idle 11"}},
    };
    AudioClock clock;
    RecordingTarget target;
    // Consecutive playing blocks carry on one tick past the last end (0..11, then 12..22). A
    // sample position that does not follow on from the last block counts as a jump: stop, then
    // start at ppqPos * 480, so 4.0 gives 1920.
    for (const Block& block : blocks) {
        BlockTime time;
        time.samplePos = block.samplePos;
        time.ppqPos = block.ppqPos;
        time.playing = block.playing;
        // The log is cleared before each block, so each expected list holds only that block's
        // calls.
        target.log.clear();
        clock.runBlock(time, 480, Tick{0}, 512, target);
        EXPECT_EQ(target.log, block.expected) << "block at " << block.samplePos;
    }
}

} // namespace
} // namespace ptx
