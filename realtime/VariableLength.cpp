/*
 * Encodes and decodes the Standard MIDI File variable-length quantities declared in the header.
 */
#include "realtime/VariableLength.h"

namespace ptx {

VariableLengthBytes encodeVariableLength(std::uint32_t value) noexcept
{
    VariableLengthBytes out;
    if (value > kMaxVariableLength)
        return out;
    std::size_t groups = 1;
    // Counts the 7-bit groups needed. For example, 200 needs two because 200 >> 7 is 1, and it
    // encodes as 0x81 0x48.
    while (groups < kMaxVariableLengthBytes && (value >> (7 * groups)) != 0)
        ++groups;
    for (std::size_t i = 0; i < groups; ++i) {
        const std::size_t shift = 7 * (groups - 1 - i);
        const bool last = i + 1 == groups;
        out.bytes[i] = static_cast<std::uint8_t>(((value >> shift) & 0x7F) | (last ? 0x00 : 0x80));
    }
    out.size = groups;
    return out;
}

VariableLengthRead readVariableLength(std::span<const std::uint8_t> data, std::size_t& position,
                                      std::uint32_t& value) noexcept
{
    std::uint32_t result = 0;
    // position and value are only written on success, so a Truncated or TooLong read leaves both
    // untouched.
    for (std::size_t i = 0; i < kMaxVariableLengthBytes; ++i) {
        if (position + i >= data.size())
            return VariableLengthRead::Truncated;
        const std::uint8_t byte = data[position + i];
        // Shifting before each byte is added puts the first group highest; four groups fill at
        // most 28 bits, so result cannot overflow.
        result = (result << 7) | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) {
            position += i + 1;
            value = result;
            return VariableLengthRead::Ok;
        }
    }
    return VariableLengthRead::TooLong;
}

} // namespace ptx
