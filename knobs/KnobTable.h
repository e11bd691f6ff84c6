#pragma once
// The compiled-in knob table: 958 rows in table order, read-only. The
// KnobCatalog makes the process's working copy of it (with writable
// defaults); the table itself keeps the values as written in
// knobs/KnobTable.inc.

#include "knobs/KnobInfo.h"

#include <span>
#include <string_view>

namespace ptx {

// [any] The rows in table order.
std::span<const KnobInfo> knobTableRows() noexcept;

// [any] The short name of each row, parallel to knobTableRows(); the same text
// is the second line of the Knob's help text.
std::span<const std::string_view> knobTableShortNames() noexcept;

} // namespace ptx
