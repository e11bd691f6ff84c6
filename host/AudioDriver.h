#pragma once
// AudioDriver: the reference host's audio clock. On a thread of its own it
// calls the plug-in's processReplacing for blocks of `blockSize` frames, one
// block per block duration in real time (absolute deadlines), with no
// inputs and two outputs, and hands each block's time info to the plug-in:
// the song position at the block's start, as a sample position that moves
// by exactly one block per block while the transport plays (a host whose
// sample position jittered by a frame would look as if it jumped).
// With a capture the outputs are collected for `--audio out.wav`.

#include "host/PluginLoader.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace ptx::host {

class HostTransport;
class WavWriter;

class AudioDriver {
public:
    // [ui] `capture` may be null.
    AudioDriver(PluginLoader& plugin, HostTransport& transport, AudioFormat format, WavWriter* capture);
    ~AudioDriver();
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    // [ui] Runs `blocks` blocks from now on; with `firstMicros` (host clock,
    // not in the future) the blocks are timed from then, so a block starts
    // exactly where the transport did, as a sequencer's first rolling block.
    void start(std::int64_t blocks, std::int64_t firstMicros = 0);
    // [ui] Returns when every block ran.
    void wait();

    // [any]
    std::int64_t blocksDone() const noexcept { return done_.load(std::memory_order_acquire); }

    // [any] Blocks that cover `micros` of real time (the last one partly).
    static std::int64_t blocksFor(std::int64_t micros, AudioFormat format) noexcept;

    static constexpr int kPriority = 70; // below the task thread, as the host's MIDI timing comes first

private:
    void run(std::int64_t blocks, std::int64_t firstMicros);
    void processBlock(std::int64_t micros);

    PluginLoader& plugin_;
    HostTransport& transport_;
    AudioFormat format_;
    WavWriter* capture_;
    std::vector<float> left_;
    std::vector<float> right_;
    double songFrame_ = 0;
    bool synced_ = false;
    std::thread thread_;
    std::atomic<std::int64_t> done_{0};
};

} // namespace ptx::host
