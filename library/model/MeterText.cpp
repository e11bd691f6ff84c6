#include "library/model/MeterText.h"

namespace ptx {

namespace {

// Leading blanks, then decimal digits up to the first other character, the
// way the library's texts were always read; anything out of 1..99 gives 4.
std::int32_t meterPart(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::int32_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text[i] - '0');
        if (value > kMaxMeterPart)
            return 4;
    }
    return digits && value >= 1 ? value : 4;
}

} // namespace

std::optional<MeterFraction> parseMeterText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return MeterFraction{};
    return MeterFraction{meterPart(text.substr(0, slash)), meterPart(text.substr(slash + 1))};
}

} // namespace ptx
