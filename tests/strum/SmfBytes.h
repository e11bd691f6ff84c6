#pragma once
// Standard MIDI Files spelled out byte by byte for the pattern tests, so the
// expected files do not come from the writer under test.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ptx::test {

using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian(Bytes& out, std::uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// "MThd" with the format, the track count and the division, then each
// track's data in an "MTrk" chunk.
inline Bytes smf(int format, int division, const std::vector<Bytes>& tracks)
{
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBigEndian(out, static_cast<std::uint32_t>(format), 2);
    appendBigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
    appendBigEndian(out, static_cast<std::uint16_t>(division), 2);
    for (const Bytes& track : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(out, static_cast<std::uint32_t>(track.size()), 4);
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

} // namespace ptx::test
