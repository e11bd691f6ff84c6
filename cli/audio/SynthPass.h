#pragma once
// SynthPass: one run of FluidSynth over a timeline, from frame 0 to
// `frames`, with a fresh synthesizer each time, so that two runs give the
// same samples to the last bit (the module runs twice: once to learn the
// peak, once to write). Messages are sent to the synthesizer at their
// frames; the audio comes out in blocks to `sink`.

#include "cli/audio/MidiTimeline.h"

#include <cstddef>
#include <functional>
#include <string>

namespace ptx::audio {

using BlockSink = std::function<void(const float* left, const float* right, std::size_t frames)>;

// Throws std::runtime_error when FluidSynth cannot start or read the SoundFont.
void synthPass(const MidiTimeline& timeline, const std::string& soundFont, int sampleRate, std::int64_t frames,
               const BlockSink& sink, const std::function<void(double)>& progress);

} // namespace ptx::audio
