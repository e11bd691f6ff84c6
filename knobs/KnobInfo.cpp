/*
 * Reads the packed choice-name lists of table rows and names the knob kinds.
 */
#include "knobs/KnobInfo.h"

#include <cstring>

namespace ptx {

std::vector<std::string_view> choiceNames(const KnobInfo& info)
{
    std::vector<std::string_view> names;
    // Stepping past each name and its NUL reaches the next name; an empty name or a null list
    // stops the walk.
    for (const char* p = info.choiceNames; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

std::string_view choiceName(const KnobInfo& info, std::int32_t value) noexcept
{
    if (value < info.min || value > info.max)
        return {};
    const char* p = info.choiceNames;
    // Names pair with values from min upward: with min 2, the third name belongs to value 4, and a
    // shorter list leaves the later values nameless.
    for (std::int32_t v = info.min; p != nullptr && *p != '\0'; ++v, p += std::strlen(p) + 1) {
        if (v == value)
            return p;
    }
    return {};
}

std::string_view kindText(KnobKind kind) noexcept
{
    switch (kind) {
    case KnobKind::Number: return "number";
    case KnobKind::Choice: return "choice";
    case KnobKind::PresetName: return "preset name";
    case KnobKind::Text: return "text";
    }
    return "unknown";
}

} // namespace ptx
