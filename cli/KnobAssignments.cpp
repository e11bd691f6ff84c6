/*
 * Applies --set CODE=VALUE strings to a KnobSet in the order given, checking each against the
 * set's catalog before storing its value. A bad assignment throws BadInput and ends the loop, but
 * the assignments before it have already been set.
 */
#include "cli/KnobAssignments.h"

#include "cli/CliSupport.h"
#include "knobs/FourCC.h"
#include "knobs/KnobSet.h"

#include <charconv>

namespace ptx::cli {
namespace {

// Blank-pads to four characters and packs the first into the high byte, e.g. "ml1s" gives 'm'<<24
// | 'l'<<16 | '1'<<8 | 's'; going through uint8_t stops bytes above 127 from sign-extending.
std::uint32_t codeOf(std::string text, const std::string& assignment)
{
    if (text.empty() || text.size() > 4)
        throw BadInput("--set " + assignment + ": a knob code has 1 to 4 characters");
    text.resize(4, ' ');
    std::uint32_t code = 0;
    for (char c : text)
        code = (code << 8) | std::uint8_t(c);
    return code;
}

std::int32_t valueOf(const std::string& text, const std::string& assignment)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus but no plus sign or spaces; "60x" fails the end check, and
    // a number too big for int32 fails with an error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        throw BadInput("--set " + assignment + ": the value is no integer");
    return value;
}

} // namespace

void applyKnobAssignments(KnobSet& knobs, const std::vector<std::string>& assignments)
{
    const KnobCatalog& catalog = knobs.catalog();
    for (const std::string& assignment : assignments) {
        // Splits at the first '='; "a=b=c" leaves "b=c" as the value, which is then refused as no
        // integer.
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos)
            throw BadInput("--set " + assignment + ": expected CODE=VALUE");
        const std::uint32_t code = codeOf(assignment.substr(0, equals), assignment);
        const int row = catalog.rowOfCode(code);
        if (row < 0)
            throw BadInput("--set " + assignment + ": no knob with code '" + fourCCText(code) + "'");
        const KnobInfo& info = catalog.row(row);
        // Text Knobs are refused before their value is parsed.
        if (info.kind == KnobKind::PresetName || info.kind == KnobKind::Text)
            throw BadInput("--set " + assignment + ": '" + fourCCText(code) + "' holds a text");
        const std::int32_t value = valueOf(assignment.substr(equals + 1), assignment);
        // A value the Knob cannot hold is a mistake on the command line, not
        // something to bend quietly into range.
        if (value < info.min || value > info.max)
            throw BadInput("--set " + assignment + ": '" + fourCCText(code) + "' takes " + std::to_string(info.min) +
                           " to " + std::to_string(info.max));
        // setValue is given the Knob's index, not its catalog row.
        knobs.setValue(info.index, value);
    }
}

} // namespace ptx::cli
