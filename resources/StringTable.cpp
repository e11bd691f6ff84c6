/*
 * Merges the knob help texts and the editor texts, both expanded from .inc files at compile time,
 * into one table sorted by id. The table is built once, on the first lookup. Knob entries get the
 * id kKnobHelpTextBase + index and the text description, newline, short name.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ptx {
namespace {

struct KnobHelpText {
    int index;
    const char* description;
    const char* shortName;
};

struct EditorText {
    int id;
    const char* text;
};

constexpr EditorText kEditorTexts[] = {
#define PTX_TEXT(id, text) {id, text},
#include "resources/EditorTexts.inc"
#undef PTX_TEXT
};

constexpr KnobHelpText kKnobHelpTexts[] = {
#define PTX_KNOB_HELP(index, description, shortName) {index, description, shortName},
#include "resources/KnobHelpTexts.inc"
#undef PTX_KNOB_HELP
};

using Entry = std::pair<int, std::string>;

std::vector<Entry> buildTable()
{
    std::vector<Entry> table;
    table.reserve(std::size(kKnobHelpTexts) + std::size(kEditorTexts));
    for (const KnobHelpText& help : kKnobHelpTexts)
        table.emplace_back(kKnobHelpTextBase + help.index, std::string(help.description) + '\n' + help.shortName);
    for (const EditorText& text : kEditorTexts)
        table.emplace_back(text.id, text.text);
    // Sorting lets resourceString binary-search by id; if an id occurs twice, the lookup returns
    // whichever copy the sort placed first.
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return table;
}

} // namespace

std::string_view resourceString(int id)
{
    // A function-local static is initialised exactly once, even under concurrent first calls; the
    // returned views point into its strings, which live until exit.
    static const std::vector<Entry> table = buildTable();
    const auto it = std::lower_bound(table.begin(), table.end(), id,
        [](const Entry& entry, int wanted) { return entry.first < wanted; });
    // An id absent from the table yields an empty view.
    return it != table.end() && it->first == id ? std::string_view(it->second) : std::string_view();
}

} // namespace ptx
