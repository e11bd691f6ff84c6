// plektora-audio.so: a rendered song (a Standard MIDI File) turned into
// audio with FluidSynth and a General MIDI SoundFont, written as 16-bit
// stereo WAV or FLAC. The loudest sample is brought to the requested peak
// (so nothing clips, and a quiet SoundFont is still heard). A song of up to
// kHeldFrames is synthesized once and held while its peak is found; a
// longer one is synthesized twice (a fresh synthesizer each time gives the
// same samples): once to measure, once to write.

#include "cli/audio/AudioModule.h"

#include "cli/audio/AudioFileWriter.h"
#include "cli/audio/MidiTimeline.h"
#include "cli/audio/SynthPass.h"
#include "platform/ByteStreams.h"
#include "platform/MemoryAdvice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

using namespace ptx;
using namespace ptx::audio;

MidiFile readMidi(const PtxAudioRequest& r)
{
    MemoryByteStream in{std::span<const std::uint8_t>(r.midi, r.midiSize)};
    MidiFile file;
    const MidiFileStatus status = file.read(in);
    if (!status.ok())
        throw std::runtime_error("the MIDI file cannot be read: " + status.reason);
    return file;
}

double dbfs(double level)
{
    return level > 0 ? 20.0 * std::log10(level) : -1000.0;
}

// About twelve minutes of stereo floats (190 MB): beyond that, two passes
// cost less than the memory.
constexpr std::int64_t kHeldFrames = std::int64_t{44100} * 60 * 12;

// 32767 is full scale; the loudest sample lands on the requested level.
class Quantizer {
public:
    Quantizer(double peak, double peakDbfs) : gain_(peak > 0 ? std::pow(10.0, peakDbfs / 20.0) / peak : 1.0) {}

    void block(const float* left, const float* right, std::size_t n, AudioFileWriter& writer)
    {
        samples_.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            samples_[2 * i] = sample(left[i]);
            samples_[2 * i + 1] = sample(right[i]);
        }
        writer.write(samples_);
    }
    double peakDbfs() const { return dbfs(loudest_ / 32768.0); }
    double rmsDbfs(std::int64_t frames) const
    {
        return frames > 0 ? dbfs(std::sqrt(sumSquares_ / (2.0 * double(frames))) / 32768.0) : -1000.0;
    }

private:
    std::int16_t sample(float x)
    {
        const auto s = std::int32_t(std::lrint(std::clamp(double(x) * gain_, -1.0, 1.0) * 32767.0));
        loudest_ = std::max(loudest_, std::abs(s));
        sumSquares_ += double(s) * double(s);
        return std::int16_t(s);
    }

    double gain_;
    std::vector<std::int16_t> samples_;
    std::int32_t loudest_ = 0;
    double sumSquares_ = 0;
};

double peakOf(const float* left, const float* right, std::size_t n, double peak)
{
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max({peak, double(std::fabs(left[i])), double(std::fabs(right[i]))});
    return peak;
}

void render(const PtxAudioRequest& r, PtxAudioResult& result)
{
    const MidiTimeline timeline = timelineOf(readMidi(r), r.sampleRate);
    const std::int64_t frames = timeline.endFrame + std::int64_t(r.tailMs) * r.sampleRate / 1000;
    const bool held = frames <= kHeldFrames;
    auto report = [&](double base, double share) {
        return [&r, base, share](double done) {
            if (r.progress)
                r.progress(r.progressContext, base + done * share);
        };
    };

    double peak = 0;
    std::vector<float> left, right;
    if (held) {
        left.reserve(std::size_t(frames));
        right.reserve(std::size_t(frames));
        adviseHugePages(left.data(), left.capacity() * sizeof(float));
        adviseHugePages(right.data(), right.capacity() * sizeof(float));
    }
    synthPass(timeline, r.soundFont, r.sampleRate, frames,
              [&](const float* l, const float* rr, std::size_t n) {
                  peak = peakOf(l, rr, n, peak);
                  if (held) {
                      left.insert(left.end(), l, l + n);
                      right.insert(right.end(), rr, rr + n);
                  }
              },
              report(0.0, held ? 0.9 : 0.5));

    AudioFileWriter writer(r.output, r.sampleRate);
    Quantizer quantizer(peak, r.peakDbfs);
    if (held) {
        constexpr std::size_t kBlock = 8192;
        for (std::size_t at = 0; at < left.size(); at += kBlock)
            quantizer.block(left.data() + at, right.data() + at, std::min(kBlock, left.size() - at), writer);
    } else {
        synthPass(timeline, r.soundFont, r.sampleRate, frames,
                  [&](const float* l, const float* rr, std::size_t n) { quantizer.block(l, rr, n, writer); },
                  report(0.5, 0.5));
    }
    writer.commit();
    result.seconds = double(frames) / r.sampleRate;
    result.peakDbfs = quantizer.peakDbfs();
    result.rmsDbfs = quantizer.rmsDbfs(frames);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int ptx_audio_interface(void)
{
    return PTX_AUDIO_INTERFACE;
}

extern "C" __attribute__((visibility("default"))) int ptx_render_audio(const PtxAudioRequest* request,
                                                                       PtxAudioResult* result, char* error,
                                                                       size_t errorSize)
{
    try {
        PtxAudioResult out{};
        render(*request, out);
        if (result)
            *result = out;
        return 0;
    } catch (const std::exception& e) {
        std::snprintf(error, errorSize, "%s", e.what());
    } catch (...) {
        std::snprintf(error, errorSize, "the audio could not be rendered");
    }
    return 1;
}
