// The plug-in's audio block without a hosted instrument: the host time
// query, its validation and two channels of silence, at the block sizes
// hosts use (64, 512, 4096 frames).

#include "platform/Prompter.h"
#include "plugin/PtxPlugin.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace ptx;

// Shared with the host callback, which hands out its address; the benchmark loop advances its
// sample position between blocks.
vst2::VstTimeInfo gTime = [] {
    vst2::VstTimeInfo time;
    time.sampleRate = 48000;
    time.tempo = 120;
    time.ppqPos = 16;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = vst2::kVstTransportPlaying | kBlockTimeMask;
    return time;
}();

// Answers the version query with 2400 and the time query with a pointer to gTime; every other
// opcode gets 0.
std::intptr_t host(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    if (opcode == vst2::audioMasterVersion)
        return 2400;
    return opcode == vst2::audioMasterGetTime ? reinterpret_cast<std::intptr_t>(&gTime) : 0;
}

void processBlock(benchmark::State& state)
{
    const auto frames = static_cast<std::int32_t>(state.range(0));
    ScriptedPrompter prompter;
    PtxPlugin plugin(&host, nullptr, prompter);
    // The plug-in is resumed before any block is processed.
    plugin.resume();
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    float* outputs[] = {left.data(), right.data()};
    vst2::AEffect* effect = plugin.effect();
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, outputs, frames);
        // Moves the host time forward by one block, so with 64 frames the plug-in sees positions
        // 64, 128 and so on, not a still transport.
        gTime.samplePos += frames;
        benchmark::DoNotOptimize(left.data());
    }
    // Items are frames, so the reported rate is frames per second at each block size.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(processBlock)->Arg(64)->Arg(512)->Arg(4096);

} // namespace
