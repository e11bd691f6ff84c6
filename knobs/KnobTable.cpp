/*
 * Builds the compiled-in knob table by expanding each row of KnobTable.inc twice: once into
 * KnobInfo rows and once into a parallel array of short names. Each row's choice names are matched
 * to it by index at compile time from KnobChoiceNames.inc. The two accessors return read-only
 * spans over these static arrays.
 */
#include "knobs/KnobTable.h"

#include "knobs/FourCC.h"

#include <iterator>

namespace ptx {
namespace {

struct ChoiceList {
    std::int32_t index;
    std::uint32_t code;
    const char* names;
};

constexpr ChoiceList kChoiceLists[] = {
#define PTX_CHOICES(index, code, names) {index, fourCC(code), names},
#include "knobs/KnobChoiceNames.inc"
#undef PTX_CHOICES
};

// Evaluated at compile time: a choice list whose code disagrees with the row
// of its index stops the build.
constexpr const char* choiceNamesOf(std::int32_t index, std::uint32_t code)
{
    // This is a linear search, run only at compile time. The first list with a matching index
    // decides the result.
    for (const ChoiceList& list : kChoiceLists) {
        if (list.index == index)
            return list.code == code ? list.names : throw "choice list code differs from its row";
    }
    // A row with no choice list gets null names.
    return nullptr;
}

constexpr KnobInfo kRows[] = {
#define PTX_KNOB(index, code, kind, min, max, def, req, sw, storage, panel, name)                      \
    {KnobKind::kind, fourCC(code), index, min, max, def, dependencyFlags(req, sw), storage, panel, \
     choiceNamesOf(index, fourCC(code)), nullptr},
#include "knobs/KnobTable.inc"
#undef PTX_KNOB
};

constexpr std::string_view kShortNames[] = {
#define PTX_KNOB(index, code, kind, min, max, def, req, sw, storage, panel, name) name,
#include "knobs/KnobTable.inc"
#undef PTX_KNOB
};

// Both arrays expand the same include, so their sizes can only differ if the macro lists change.
// The first check stops the build unless the row count is exactly 958.
static_assert(std::size(kRows) == 958);
static_assert(std::size(kShortNames) == std::size(kRows));

} // namespace

std::span<const KnobInfo> knobTableRows() noexcept
{
    return kRows;
}

std::span<const std::string_view> knobTableShortNames() noexcept
{
    return kShortNames;
}

} // namespace ptx
