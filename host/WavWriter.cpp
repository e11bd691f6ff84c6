/*
 * Collects stereo float audio as interleaved 16-bit samples and serializes it as a RIFF WAVE file
 * with a 44-byte header. append converts and interleaves each block, and bytes builds the header
 * and data in little-endian order. write sends those bytes to an atomic file write, and silent
 * checks the converted samples.
 */
#include "host/WavWriter.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ptx::host {

namespace {

std::int16_t toSample(float v)
{
    // NaN or infinity becomes 0 rather than reaching clamp; e.g. 0.5 gives lround(16383.5) =
    // 16384, and -1 gives -32767, so -32768 never occurs.
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

void WavWriter::append(std::span<const float> left, std::span<const float> right)
{
    // When the spans differ in length, the extra frames of the longer one are dropped.
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        samples_.push_back(toSample(left[i]));
        samples_.push_back(toSample(right[i]));
    }
}

std::vector<std::uint8_t> WavWriter::bytes() const
{
    constexpr std::uint16_t channels = 2, bits = 16, blockAlign = channels * bits / 8;
    const std::uint64_t dataSize = samples_.size() * sizeof(std::int16_t);
    // The RIFF size field holds 36 + dataSize and must fit in 32 bits.
    if (dataSize > 0xFFFFFFFFull - 36)
        throw std::runtime_error("the recording is too long for a WAV file");
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    // 36 counts the bytes after this field besides the data: "WAVE" (4), the fmt chunk header and
    // body (8 + 16), and the data chunk header (8).
    put32(out, static_cast<std::uint32_t>(36 + dataSize));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, channels);
    put32(out, static_cast<std::uint32_t>(sampleRate_));
    // Byte rate; e.g. 48000 Hz times a 4-byte block gives 192000.
    put32(out, static_cast<std::uint32_t>(sampleRate_) * blockAlign);
    put16(out, blockAlign);
    put16(out, bits);
    putTag(out, "data");
    put32(out, static_cast<std::uint32_t>(dataSize));
    for (const std::int16_t s : samples_)
        put16(out, static_cast<std::uint16_t>(s));
    return out;
}

void WavWriter::write(const std::filesystem::path& path) const
{
    const std::vector<std::uint8_t> data = bytes();
    writeFileAtomically(path, data);
}

bool WavWriter::silent() const noexcept
{
    return std::all_of(samples_.begin(), samples_.end(), [](std::int16_t s) { return s == 0; });
}

} // namespace ptx::host
