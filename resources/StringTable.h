#pragma once
// The string table of the plug-in: texts referenced by numeric identifier.
// Knob help texts have the identifier 10000 + knob index and read "long
// description\nshort name": the panels show the first line in the status bar
// and the second as the tooltip. The editor's texts (resources/EditorTexts.inc)
// sit under the identifiers of their commands and messages.

#include <string_view>

namespace ptx {

inline constexpr int kKnobHelpTextBase = 10000;

// [any] The string with this identifier; an empty view for unknown ids. The
// table is built on first use (thread-safe) and lives until the process ends.
std::string_view resourceString(int id);

} // namespace ptx
