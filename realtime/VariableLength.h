#pragma once
// Variable-length quantities of Standard MIDI Files: 7 bits per byte, most
// significant group first, bit 7 set on every byte but the last. Values are
// at most 28 bits, so a quantity is at most four bytes long; a reader that
// met a fifth byte would be walking garbage. [any]

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ptx {

constexpr std::uint32_t kMaxVariableLength = 0x0FFFFFFF;
constexpr std::size_t kMaxVariableLengthBytes = 4;

// The encoded bytes of one value, in order; `size` of them are used.
struct VariableLengthBytes {
    std::array<std::uint8_t, kMaxVariableLengthBytes> bytes{};
    std::size_t size = 0;
    std::span<const std::uint8_t> span() const noexcept { return {bytes.data(), size}; }
};

// Encodes `value` (at most kMaxVariableLength; larger values are the
// caller's bug and come back with size 0). [any]
VariableLengthBytes encodeVariableLength(std::uint32_t value) noexcept;

enum class VariableLengthRead : std::uint8_t {
    Ok,
    Truncated, // the data ended inside the quantity
    TooLong,   // a fifth byte would have been needed
};

// Reads the quantity at `position` and moves `position` past it; on failure
// `position` and `value` are left as they were. [any]
VariableLengthRead readVariableLength(std::span<const std::uint8_t> data, std::size_t& position,
                                      std::uint32_t& value) noexcept;

} // namespace ptx
