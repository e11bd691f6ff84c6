#pragma once
// AudioClock: generation driven by the host's audio blocks, the clock used
// while a hosted instrument is the output. Each block it reads the host's
// time information, works out the song ticks the block covers, follows the
// host's transport (start, stop, jumps forward and back) and hands the tick
// range to the generator.
//
// The host's time information is untrusted: a denominator, tempo or sample
// rate of 0 (or negative, or not a number) falls back to 4/4 at 120 bpm and
// 44100 Hz, and every conversion to ticks saturates to the int32 range.
// Everything here runs on the audio thread. [rt]

#include "plugin/vst2/TimeInfo.h"
#include "realtime/TimeTypes.h"

#include <cstdint>

namespace ptx {

// The time information mask the block asks for.
inline constexpr std::int32_t kBlockTimeMask = vst2::kVstPpqPosValid | vst2::kVstTempoValid | vst2::kVstTimeSigValid;

// The host's time information for one block, made safe to compute with.
struct BlockTime {
    double samplePos = 0;
    double sampleRate = 44100;
    double ppqPos = 0;
    double tempo = 120;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    bool playing = false;
};

// [rt] A null record gives the defaults with the transport stopped.
BlockTime validateTimeInfo(const vst2::VstTimeInfo* info) noexcept;

// [rt] A double truncated toward zero into the int32 range (NaN gives 0).
std::int32_t truncateToInt32(double value) noexcept;

struct BlockTicks {
    Tick start; // tick offset + q × ppqPos
    Tick end;   // the last tick the block's n − 1 frames reach
};

// [rt] The ticks a block of `frames` covers. The factor 4 / denominator is
// deliberate: with a denominator of 8 a block covers half the ticks.
BlockTicks blockTicks(const BlockTime& time, std::int32_t ticksPerQuarter, Tick tickOffset,
                      std::int32_t frames) noexcept;

// [rt] Frame offset inside the block of an event due at `eventTime`, for a
// block that started at `blockStart`: clamped to 0..frames − 1.
Frame deltaFramesFor(Millis eventTime, Millis blockStart, double sampleRate, std::int32_t frames) noexcept;

// [rt] How far the clock of a stopped generator moves during a block, so that
// what the user auditions still comes out: (n × 1000 − 1000) / sampleRate ms.
Millis idleAdvance(std::int32_t frames, double sampleRate) noexcept;

// What the audio clock drives: the song engine and the instrument context.
class BlockTarget {
public:
    virtual ~BlockTarget() = default;
    virtual bool playing() const noexcept = 0;          // [rt]
    virtual void stop() noexcept = 0;                    // [rt] context and engine
    virtual void startAt(Tick tick) noexcept = 0;        // [rt] locate the context, start the engine
    virtual void generate(Tick from, Tick to) noexcept = 0; // [rt] inclusive range
    virtual void advanceIdle(Millis step) noexcept = 0;  // [rt] stopped: move the context clock
};

// The per-instance transport follower.
class AudioClock {
public:
    // [rt] One block: transport decisions, then generation or idle advance.
    void runBlock(const BlockTime& time, std::int32_t ticksPerQuarter, Tick tickOffset, std::int32_t frames,
                  BlockTarget& target) noexcept;
    // [rt] For a block without generation (no instrument, lock busy): only
    // remembers where the host was, so the next block sees no false jump.
    void skipBlock(const BlockTime& time) noexcept { previousSamplePos_ = time.samplePos; }

    Tick nextOutputTick() const noexcept { return nextOutputTick_; } // [rt]
    double previousSamplePos() const noexcept { return previousSamplePos_; } // [rt]

private:
    void followJumps(const BlockTime& time, Tick startTick, std::int32_t frames, BlockTarget& target) noexcept;
    void followTransport(const BlockTime& time, Tick startTick, BlockTarget& target) noexcept;

    double previousSamplePos_ = 0;
    Tick nextOutputTick_{0};
};

} // namespace ptx
