#pragma once
// WavWriter: a RIFF WAVE file of 16-bit PCM stereo, the form of
// `plektora-host --audio`. Samples arrive as float blocks per channel and
// are clipped to [-1, 1] before scaling. [ui]

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ptx::host {

class WavWriter {
public:
    explicit WavWriter(std::int32_t sampleRate) : sampleRate_(sampleRate) {}

    // [any] Appends one block: `left` and `right` have the same length.
    void append(std::span<const float> left, std::span<const float> right);
    // [any]
    std::size_t frames() const noexcept { return samples_.size() / 2; }
    // [ui] Writes the file atomically; throws std::runtime_error.
    void write(const std::filesystem::path& path) const;
    // [any] The file's bytes.
    std::vector<std::uint8_t> bytes() const;

    void reserveFrames(std::size_t frames) { samples_.reserve(frames * 2); }
    // [ui] Whether every sample so far is 0.
    bool silent() const noexcept;

private:
    std::int32_t sampleRate_;
    std::vector<std::int16_t> samples_; // interleaved
};

} // namespace ptx::host
