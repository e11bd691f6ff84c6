#pragma once
// Four-character codes: a Knob, a group or a file chunk is named by four
// characters held in one 32-bit value, the first character in the most
// significant byte ('CWch' is 0x43576368). Written to files as a little-endian
// int32, so the bytes of 'USER' on disk read "RESU".
//
// Multi-character literals ('CWch') are implementation-defined and warn, so
// codes are written as string literals and folded here at compile time.

#include <cstdint>
#include <string>

namespace ptx {

// [any] The code of exactly four characters, e.g. fourCC("KBr ").
constexpr std::uint32_t fourCC(const char (&s)[5]) noexcept
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16)
        | (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// [any] The four characters of a code, most significant byte first; trailing
// blanks are kept ("KBr "). Bytes are copied as they are, so the result may
// hold non-printable characters when the code came from a file.
std::string fourCCText(std::uint32_t code);

} // namespace ptx
