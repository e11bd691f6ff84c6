/*
 * Unpacks a four-character code into its text, most significant byte first.
 */
#include "knobs/FourCC.h"

namespace ptx {

std::string fourCCText(std::uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = char((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

} // namespace ptx
