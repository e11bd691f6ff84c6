/*
 * Turns command-line text into the library's own terms. It registers the location and browse
 * options on a CLI11 command and opens the RhythmLibrary at the resolved paths. It also maps
 * filter and --group-by words to category numbers and to value identifiers read from the library's
 * database. browseState puts the filters first and the grouping levels after them, in one pair of
 * parallel lists, and styleTree runs the query built from that state and shapes the rows into a
 * tree. Names and values match without regard to letter case, and any name the library lacks
 * becomes BadInput that lists what it does have.
 */
#include "cli/LibraryAccess.h"

#include "cli/CliSupport.h"
#include "library/BrowseQueryBuilder.h"
#include "library/CategoryValues.h"
#include "library/LibraryError.h"
#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "library/StyleRow.h"
#include "strum/Pattern.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace ptx::cli {

namespace {

// Each byte goes through std::tolower; the cast to unsigned char keeps bytes above 0x7F from being
// passed as negative values, which tolower does not accept.
std::string folded(std::string_view text)
{
    std::string f(text);
    for (char& c : f)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return f;
}

// One spelling a user may type, paired with the category number it stands for; several spellings
// may share one number, as tempo and tempo-group do.
struct CategoryName {
    std::string_view name;
    int category;
};

// The captions of the category table, and spellings without blanks.
// clang-format off
constexpr std::array<CategoryName, 12> kCategoryNames = {{
    {"meter",       kMeter},
    {"feel",        kFeel},
    {"texture",     kTexture},
    {"tempo",       kTempo},
    {"tempo-group", kTempo},
    {"volume",      kVolume},
    {"collection",  kCollection},
    {"kind",        kKind},
    {"bank",        kBank},
    {"tempo (ds)",  kTempoDS},
    {"tempo-ds",    kTempoDS},
    {"patch",       kPatch},
}};
// clang-format on

int categoryNamed(const std::string& name)
{
    // Only the input is folded, so every entry in the table must stay in lower case; 'Tempo-DS'
    // then matches 'tempo-ds' and gives kTempoDS.
    for (const CategoryName& c : kCategoryNames)
        if (c.name == folded(name))
            return c.category;
    // The message lists one spelling per category, not every entry of the table.
    throw BadInput("no category '" + name
                   + "' (meter, feel, texture, tempo, volume, collection, kind, bank, tempo-ds, patch)");
}

// The category's values are read from the database on each call, so a filter value is checked
// against what this library holds.
std::int32_t valueNamed(RhythmLibrary& library, int category, const std::string& text)
{
    const auto values = categoryValues(library.db(), category);
    // The first match wins; if two values differ only in case, the one earlier in the list
    // returned is taken.
    for (const CategoryValue& v : values)
        if (sameText(v.text, text))
            return v.id;
    // The comma-separated list of known texts for the message; values a, b and c give "a, b, c".
    std::string known;
    for (const CategoryValue& v : values)
        known += (known.empty() ? "" : ", ") + v.text;
    // kCategories is indexed by the category number, so the number must be a valid index into that
    // table.
    throw BadInput("no " + folded(kCategories[static_cast<std::size_t>(category)].caption) + " '" + text
                   + "' in the library (" + known + ")");
}

} // namespace

void addLibraryLocationOptions(CLI::App& command, LibraryLocation& where)
{
    // Both strings stay empty unless the option is given, and openLibrary passes them on to
    // resolveLibraryPaths as they are.
    command.add_option("--data-dir", where.dataDir,
                       "folder of StylesNormal.db and UserBanksTemplate.db (default: where the plug-in looks)");
    command.add_option("--user-file", where.userFile, "the user's UserBanks.db (default: in the user data folder)");
}

void openLibrary(RhythmLibrary& library, const LibraryLocation& where)
{
    // A LibraryError from resolving or opening is rethrown as BadInput with the same message, so
    // callers see one exception type for every input problem.
    try {
        LibraryPathOptions options;
        options.factoryDir = where.dataDir;
        options.userFile = where.userFile;
        library.OpenLibrary(resolveLibraryPaths(options));
    } catch (const LibraryError& e) {
        throw BadInput(e.what());
    }
}

void addBrowseOptions(CLI::App& command, BrowseOptions& options)
{
    command.add_option("--meter", options.meter, "only styles in this meter (or leaving it open), e.g. 6/8");
    command.add_option("--feel", options.feel, "only styles of this feel (or leaving it open)");
    command.add_option("--texture", options.texture, "only styles of this texture (or leaving it open)");
    command.add_option("--tempo-group", options.tempoGroup, "only styles of this tempo group (or leaving it open)");
    command.add_option("--name", options.name, "only styles whose name contains this text");
    // The option takes several values; each one becomes a grouping level, in the order given.
    command.add_option("--group-by", options.groupBy,
                       "tree levels above the styles, in order: meter, feel, texture, tempo, volume, collection, "
                       "kind, bank, tempo-ds, patch");
}

// Example: --meter 6/8 --group-by feel gives categories {kMeter, kFeel} and values {id of 6/8,
// kNone}. Filter levels carry a value; grouping levels carry kNone.
LibraryBrowseState browseState(RhythmLibrary& library, const BrowseOptions& options)
{
    std::vector<std::int32_t> categories, values;
    // Pointers to the option strings let one loop handle all four filters, and the order of this
    // table fixes the order of the filter levels.
    const std::pair<int, const std::string*> filters[] = {
        {kMeter, &options.meter}, {kFeel, &options.feel}, {kTexture, &options.texture}, {kTempo, &options.tempoGroup}};
    for (const auto& [category, text] : filters) {
        // An empty option means no filter, so it adds no level.
        if (text->empty())
            continue;
        categories.push_back(category);
        values.push_back(valueNamed(library, category, *text));
    }
    for (const std::string& name : options.groupBy) {
        categories.push_back(categoryNamed(name));
        values.push_back(kNone);
    }
    // Both lists grow together, so they always have n entries each, and the same n is passed
    // twice.
    const auto n = static_cast<std::int32_t>(categories.size());
    LibraryBrowseState state;
    state.SetLevels(options.name, n, n, categories, values, false);
    return state;
}

StyleTree styleTree(RhythmLibrary& library, const LibraryBrowseState& state)
{
    // The SQL comes from the state, the rows it returns are read as style rows, and they are
    // folded into the tree under kLibraryWindowMask.
    return FillStyleTree(state, readStyleRows(library.db(), BuildStyleQuery(state).statement), kLibraryWindowMask);
}

bool sameText(std::string_view a, std::string_view b)
{
    // Both sides are folded byte by byte, so texts that differ only in letter case compare equal.
    return folded(a) == folded(b);
}

std::int32_t measuresOf(const Pattern& p)
{
    // The measure length is measureTicks scaled from the pattern's division to
    // kSongTicksPerQuarter. The inner max keeps a division of 0 from dividing by zero, and the
    // outer one keeps measure at least 1 for the division below.
    const std::int32_t measure =
        std::max(1, p.data.measureTicks() * kSongTicksPerQuarter / std::max(p.data.division, 1));
    // The count rounds up: a length of 1000 with a measure of 960 gives (1000 + 959) / 960 = 2.
    return (p.length + measure - 1) / measure;
}

} // namespace ptx::cli
