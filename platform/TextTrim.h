#pragma once
// The text without blanks at either end, for readers of typed or stored
// text. [any]

#include <string_view>

namespace ptx {

inline std::string_view trimmed(std::string_view text, std::string_view blanks = " \t") noexcept
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace ptx
