#pragma once
// Four-character codes ('VstP', 'VPtx', 'NvEf') as the VST 2 ABI stores them:
// the first character in the most significant byte. A constexpr helper instead
// of multi-character literals, whose value is implementation-defined.

#include <cstdint>

namespace ptx::vst2 {

// [any]
constexpr std::int32_t fourCC(const char (&code)[5]) noexcept
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

static_assert(fourCC("VstP") == 0x56737450);

} // namespace ptx::vst2
