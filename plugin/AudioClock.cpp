/*
 * Turns each audio block's host time information into a tick range and transport actions for a
 * BlockTarget. validateTimeInfo makes the host's record usable and blockTicks converts it to
 * ticks. runBlock then follows jumps, follows the transport, and either generates the range or
 * advances the idle clock. nextOutputTick_ and previousSamplePos_ carry state between blocks, so
 * every block must pass through runBlock or skipBlock in order.
 */
#include "plugin/AudioClock.h"

#include <cmath>
#include <limits>

namespace ptx {

namespace {

bool usable(double value) noexcept { return std::isfinite(value) && value > 0; }

double finiteOr(double value, double fallback) noexcept { return std::isfinite(value) ? value : fallback; }

} // namespace

// NaN and values at or beyond the int32 bounds are handled before the cast, because casting an
// out-of-range double to int is undefined behaviour.
std::int32_t truncateToInt32(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

BlockTime validateTimeInfo(const vst2::VstTimeInfo* info) noexcept
{
    BlockTime time;
    if (info == nullptr)
        return time;
    time.samplePos = finiteOr(info->samplePos, 0);
    time.ppqPos = finiteOr(info->ppqPos, 0);
    if (usable(info->sampleRate))
        time.sampleRate = info->sampleRate;
    if (usable(info->tempo))
        time.tempo = info->tempo;
    if (info->timeSigNumerator > 0 && info->timeSigDenominator > 0) {
        time.numerator = info->timeSigNumerator;
        time.denominator = info->timeSigDenominator;
    }
    time.playing = (info->flags & vst2::kVstTransportPlaying) != 0;
    return time;
}

BlockTicks blockTicks(const BlockTime& time, std::int32_t ticksPerQuarter, Tick tickOffset,
                      std::int32_t frames) noexcept
{
    const double q = ticksPerQuarter;
    const double start = q * time.ppqPos;
    // Example: 480 ticks per quarter, 120 bpm, denominator 4 and 48000 Hz give 4 × 480 / 60 × 120
    // / (4 × 48000) = 0.02 ticks per frame, so 512 frames span 511 × 0.02 = 10.22 ticks.
    const double ticksPerFrame = 4.0 * q / 60.0 * time.tempo / (time.denominator * time.sampleRate);
    const double span = frames > 0 ? ticksPerFrame * (frames - 1) : 0.0;
    return {Tick{truncateToInt32(tickOffset.value + start)}, Tick{truncateToInt32(span + tickOffset.value + start)}};
}

Frame deltaFramesFor(Millis eventTime, Millis blockStart, double sampleRate, std::int32_t frames) noexcept
{
    const double offset = (static_cast<double>(eventTime.value) - blockStart.value) * sampleRate * 0.001;
    const std::int32_t last = frames > 0 ? frames - 1 : 0;
    const std::int32_t delta = truncateToInt32(offset);
    // Example: an event 10 ms after block start at 44100 Hz gives 441, which a 256-frame block
    // clamps to 255.
    return Frame{delta < 0 ? 0 : (delta > last ? last : delta)};
}

Millis idleAdvance(std::int32_t frames, double sampleRate) noexcept
{
    if (frames <= 1 || !usable(sampleRate))
        return Millis{0};
    // Example: 512 frames at 48000 Hz give (512000 − 1000) / 48000 = 10.6, truncated to 10 ms.
    return Millis{truncateToInt32((static_cast<double>(frames) * 1000.0 - 1000.0) / sampleRate)};
}

void AudioClock::runBlock(const BlockTime& time, std::int32_t ticksPerQuarter, Tick tickOffset,
                          std::int32_t frames, BlockTarget& target) noexcept
{
    const BlockTicks ticks = blockTicks(time, ticksPerQuarter, tickOffset, frames);
    // Jumps are handled before the transport, so after a forward jump's stop, followTransport
    // restarts at the new start tick in the same block.
    followJumps(time, ticks.start, frames, target);
    followTransport(time, ticks.start, target);
    if (target.playing()) {
        if (nextOutputTick_ < ticks.end) {
            target.generate(nextOutputTick_, ticks.end);
            // The range is inclusive, so the next block begins one tick past this end. A block
            // whose end does not pass nextOutputTick_ generates nothing.
            nextOutputTick_ = ticks.end + Tick{1};
        }
    } else {
        target.advanceIdle(idleAdvance(frames, time.sampleRate));
    }
    previousSamplePos_ = time.samplePos;
}

void AudioClock::followJumps(const BlockTime& time, Tick startTick, std::int32_t frames,
                             BlockTarget& target) noexcept
{
    if (!target.playing())
        return;
    if (previousSamplePos_ + frames < time.samplePos) {
        // Forward by more than a block: stop; the transport rule restarts at
        // the new place when the host still plays.
        target.stop();
    } else if (time.samplePos < previousSamplePos_) {
        // A backward jump restarts output at the new place at once, rather than waiting for the
        // transport rule.
        nextOutputTick_ = startTick;
        target.stop();
        target.startAt(nextOutputTick_);
    }
}

void AudioClock::followTransport(const BlockTime& time, Tick startTick, BlockTarget& target) noexcept
{
    if (time.playing && !target.playing()) {
        nextOutputTick_ = startTick;
        target.startAt(nextOutputTick_);
    } else if (!time.playing && target.playing()) {
        target.stop();
    }
}

} // namespace ptx
