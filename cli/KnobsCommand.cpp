// plektora knobs [--index N | --code XXXX] [--json]: one row of the knob table
// or every row in table order, with the defaults this process holds (the
// table's defaults clamped into their ranges). A code shorter than four
// characters is padded with blanks, so "KBr" names 'KBr '. An index or code
// the table does not have ends in exit code 2.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "knobs/FourCC.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobInfo.h"
#include "resources/StringTable.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace ptx::cli {

namespace {

// Shared with the subcommand callback through a shared_ptr. The Option pointers show whether
// --index or --code was actually given, because index 0 and an empty code are also the defaults.
struct KnobsOptions {
    int index = 0;
    std::string code;
    bool json = false;
    CLI::Option* indexOption = nullptr;
    CLI::Option* codeOption = nullptr;
};

// Same packing as codeOf in KnobAssignments.cpp: blank-padded to four, first character in the high
// byte, so "KBr" becomes 'KBr '.
std::uint32_t parseCode(std::string text)
{
    if (text.empty() || text.size() > 4)
        throw BadInput("a knob code has 1 to 4 characters, not '" + text + "'");
    text.resize(4, ' ');
    std::uint32_t code = 0;
    for (char c : text)
        code = (code << 8) | std::uint8_t(c);
    return code;
}

// --index wins when it was given; otherwise only --code can be present, since showKnobs calls this
// just when one of the two has a count and they exclude each other.
int selectedRow(const KnobCatalog& catalog, const KnobsOptions& options)
{
    if (options.indexOption->count() > 0) {
        const int row = catalog.rowOfIndex(options.index);
        // The message gives the catalog's full index range, so a user can see how far off the
        // request was.
        if (row < 0)
            throw BadInput("no knob with index " + std::to_string(options.index) + " (indexes run "
                + std::to_string(catalog.minIndex()) + ".." + std::to_string(catalog.maxIndex()) + ")");
        return row;
    }
    const std::uint32_t code = parseCode(options.code);
    const int row = catalog.rowOfCode(code);
    if (row < 0)
        throw BadInput("no knob with code '" + fourCCText(code) + "'");
    return row;
}

// ordered_json keeps the keys in this order in the output instead of sorting them.
nlohmann::ordered_json toJson(const KnobCatalog& catalog, const KnobInfo& info)
{
    return {
        {"index", info.index},
        {"code", fourCCText(info.code)},
        {"kind", std::string(kindText(info.kind))},
        {"min", info.min},
        {"max", info.max},
        {"default", info.defaultValue},
        {"requires", requiredBits(info)},
        {"switch", switchBits(info)},
        {"storage", info.storage},
        {"panel", info.panel},
        {"name", std::string(catalog.shortName(info.index))},
    };
}

std::string toLine(const KnobCatalog& catalog, const KnobInfo& info)
{
    // Fixed-width columns; snprintf truncates rather than overruns a longer line, and the short
    // name is appended afterwards with no limit.
    char line[160];
    std::snprintf(line, sizeof line, "%5d '%s' %-11s %6d %6d %7d  0x%02X 0x%02X  0x%02X  0x%03X  ", info.index,
        fourCCText(info.code).c_str(), std::string(kindText(info.kind)).c_str(), info.min, info.max,
        info.defaultValue, unsigned(requiredBits(info)), unsigned(switchBits(info)), unsigned(info.storage),
        unsigned(info.panel));
    return line + std::string(catalog.shortName(info.index));
}

// The column titles line up with the widths that toLine uses.
constexpr const char* kHeader = "index code   kind           min    max default  req  sw    store panel  name";

// One row in text: the table line, its description and its choices.
void printDetails(const KnobCatalog& catalog, const KnobInfo& info)
{
    std::cout << kHeader << '\n' << toLine(catalog, info) << '\n';
    // Only the first line of the help text is printed; an index with no help string gives an empty
    // view and no line.
    const std::string_view help = resourceString(kKnobHelpTextBase + info.index);
    if (!help.empty())
        std::cout << "  " << help.substr(0, help.find('\n')) << '\n';
    // Choices are listed only for Knobs with a choice table, one per value from min to max; a
    // value without a name shows "(no name)".
    for (std::int32_t v = info.min; info.choiceNames != nullptr && v <= info.max; ++v)
        std::cout << "  " << v << " = " << (choiceName(info, v).empty() ? "(no name)" : choiceName(info, v)) << '\n';
}

void showKnobs(const KnobsOptions& options)
{
    const KnobCatalog& catalog = KnobCatalog::instance();
    // With neither option given, the whole table is shown.
    const bool one = options.indexOption->count() > 0 || options.codeOption->count() > 0;
    if (one) {
        const KnobInfo& info = catalog.row(selectedRow(catalog, options));
        if (options.json)
            std::cout << toJson(catalog, info).dump(2) << '\n';
        else
            printDetails(catalog, info);
        return;
    }
    // JSON for the whole table is a single array in catalog order.
    if (options.json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const KnobInfo& info : catalog.rows())
            all.push_back(toJson(catalog, info));
        std::cout << all.dump(2) << '\n';
        return;
    }
    std::cout << kHeader << '\n';
    for (const KnobInfo& info : catalog.rows())
        std::cout << toLine(catalog, info) << '\n';
}

} // namespace

void addKnobsCommand(CLI::App& app)
{
    auto options = std::make_shared<KnobsOptions>();
    CLI::App* knobs = app.add_subcommand("knobs", "Show the knob table: one Knob, or every row in table order");
    // The Option pointers are stored so that excludes and selectedRow can use them.
    options->indexOption = knobs->add_option("--index", options->index, "knob index (9..966)");
    options->codeOption = knobs->add_option("--code", options->code,
        "four-character knob code, e.g. CBkp; a shorter code is padded with blanks");
    options->indexOption->excludes(options->codeOption);
    knobs->add_flag("--json", options->json, "print JSON (an object for one Knob, an array for the table)");
    // The callback captures the shared_ptr, so the options outlive addKnobsCommand until parsing
    // runs it.
    knobs->callback([options] { showKnobs(*options); });
}

} // namespace ptx::cli
