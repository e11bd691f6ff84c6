#pragma once
// Knob indices by their four-character codes, looked up in the knob table
// while compiling: knobIndex("CWch") is 12, and a code the table lacks does
// not compile. Every named Knob index of the program is defined through it,
// so a name can never drift from its row. [any]

#include <string_view>

namespace ptx {
namespace knob_index_detail {

struct IndexedCode {
    int index;
    std::string_view code;
};

inline constexpr IndexedCode kRows[] = {
#define PTX_KNOB(index, code, ...) {index, code},
#include "knobs/KnobTable.inc"
#undef PTX_KNOB
};

} // namespace knob_index_detail

consteval int knobIndex(std::string_view code)
{
    for (const knob_index_detail::IndexedCode& row : knob_index_detail::kRows)
        if (row.code == code)
            return row.index;
    throw "no Knob of the table has this code"; // not a constant: the build stops here
}

} // namespace ptx
