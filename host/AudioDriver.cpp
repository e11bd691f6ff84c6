/*
 * Drives the plug-in in real time from a thread of its own. start first joins any earlier run,
 * reserves capture room for every frame and launches run, which sleeps to each block's absolute
 * deadline and then calls processBlock. processBlock turns the transport's position into a song
 * frame, keeps that frame moving by exactly one block per block while the transport plays, and
 * passes zeroed stereo buffers through processReplacing into the capture. done_ is published with
 * release order after each block so other threads can follow progress, and the destructor joins
 * the thread.
 */
#include "host/AudioDriver.h"

#include "host/HostClock.h"
#include "host/HostTransport.h"
#include "platform/RealtimePriority.h"
#include "host/WavWriter.h"

#include <cmath>

namespace ptx::host {

AudioDriver::AudioDriver(PluginLoader& plugin, HostTransport& transport, AudioFormat format, WavWriter* capture)
    : plugin_(plugin),
      transport_(transport),
      format_(format),
      capture_(capture),
      left_(static_cast<std::size_t>(format.blockSize)),
      right_(static_cast<std::size_t>(format.blockSize))
{
}

AudioDriver::~AudioDriver()
{
    // Joins before the members go away, because the running thread uses this object's buffers and
    // references.
    wait();
}

std::int64_t AudioDriver::blocksFor(std::int64_t micros, AudioFormat format) noexcept
{
    const double frames = static_cast<double>(micros) * format.sampleRate / 1e6;
    // For example, one second at 48000 Hz with 512-frame blocks gives 93.75 blocks, and the
    // ceiling makes it 94.
    return static_cast<std::int64_t>(std::ceil(frames / format.blockSize));
}

void AudioDriver::start(std::int64_t blocks, std::int64_t firstMicros)
{
    // thread_ can hold only one run, so a second start waits for the earlier one to finish.
    wait();
    if (capture_ != nullptr)
        capture_->reserveFrames(static_cast<std::size_t>(blocks * format_.blockSize));
    thread_ = std::thread([this, blocks, firstMicros] { run(blocks, firstMicros); });
}

void AudioDriver::wait()
{
    if (thread_.joinable())
        thread_.join();
}

void AudioDriver::processBlock(std::int64_t micros)
{
    // The transport's position in frames; followed exactly from block to
    // block, taken afresh only after a start, stop or locate moved it by more
    // than a block.
    const double ticks = transport_.positionAt(micros);
    const double frames = ticks / transport_.ticksPerQuarter() * 60000.0 / transport_.tempo() * format_.sampleRate;
    // Resynchronises on the first block and whenever the computed position differs from the
    // followed one by more than a block.
    if (!synced_ || std::abs(frames - songFrame_) > format_.blockSize) {
        songFrame_ = std::round(frames);
        synced_ = true;
    }
    const vst2::VstTimeInfo time = timeInfoAt(transport_, micros, songFrame_, format_.sampleRate);
    float* outputs[2] = {left_.data(), right_.data()};
    // Buffers are cleared each block, so they hold silence wherever the plug-in writes nothing.
    std::fill(left_.begin(), left_.end(), 0.0f);
    std::fill(right_.begin(), right_.end(), 0.0f);
    plugin_.processReplacing(outputs, format_.blockSize, time);
    if (capture_ != nullptr)
        capture_->append(left_, right_);
    // The song frame advances only while the transport plays; stopped blocks all report the same
    // position.
    if (time.flags & vst2::kVstTransportPlaying)
        songFrame_ += format_.blockSize;
}

void AudioDriver::run(std::int64_t blocks, std::int64_t firstMicros)
{
    raiseToRealtimePriority(kPriority);
    const std::int64_t now = nowMicros();
    // firstMicros is used only when it is positive and not later than now; otherwise timing starts
    // now.
    const std::int64_t start = firstMicros > 0 && firstMicros <= now ? firstMicros : now;
    for (std::int64_t k = 0; k < blocks; ++k) {
        // Deadlines from the start: rounding never accumulates.
        const auto deadline =
            start + static_cast<std::int64_t>(std::llround(k * 1e6 * format_.blockSize / format_.sampleRate));
        sleepUntilMicros(deadline);
        processBlock(deadline);
        done_.store(k + 1, std::memory_order_release);
    }
}

} // namespace ptx::host
