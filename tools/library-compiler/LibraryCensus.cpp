/*
 * Counts, for eight browse categories, how many distinct styles and how many patterns fall under
 * each category value, along with library-wide totals of styles, patterns and songs. Each
 * kCensusSources entry supplies SQL fragments: a query that links styles to value identifiers, and
 * a query that lists the styles leaving the category open. countCategory splices these fragments
 * into correlated subqueries over the value table. takeLibraryCensus counts the totals first and
 * then each category, in table order.
 */
#include "tools/library-compiler/LibraryCensus.h"

#include "library/SqliteDb.h"

#include <array>
#include <string_view>

namespace ptx {

namespace {

// These texts are pasted verbatim into SQL. links must yield columns named StyleID and the
// idColumn, because countCategory reads them as link.<idColumn>. For the link tables StyleKind and
// StylePatch, a style is open when it has no row at all, hence NOT IN.
struct CensusSource {
    std::string_view caption;
    std::string_view valueTable;
    std::string_view idColumn;
    std::string_view textColumn;
    std::string_view links;      // rows (StyleID, <idColumn>) linking styles to values
    std::string_view openStyles; // the StyleIDs of styles that leave the category open
};

// clang-format off
constexpr std::array<CensusSource, 8> kCensusSources = {{
    {"Meter",      "Meters",      "MeterID",      "Meter",      "SELECT StyleID, MeterID FROM Styles",
                   "SELECT StyleID FROM Styles WHERE MeterID IS NULL"},
    {"Feel",       "Feels",       "FeelID",       "Feel",       "SELECT StyleID, FeelID FROM Styles",
                   "SELECT StyleID FROM Styles WHERE FeelID IS NULL"},
    {"Texture",    "Textures",    "TextureID",    "Texture",    "SELECT StyleID, TextureID FROM Styles",
                   "SELECT StyleID FROM Styles WHERE TextureID IS NULL"},
    {"Tempo",      "TempoGroups", "TempoGroupID", "TempoGroup", "SELECT StyleID, TempoGroupID FROM StylesTempoGroups",
                   "SELECT StyleID FROM StylesTempoGroups WHERE TempoGroupID IS NULL"},
    {"Volume",     "Volumes",     "VolumeID",     "Volume",     "SELECT StyleID, VolumeID FROM Styles",
                   "SELECT StyleID FROM Styles WHERE VolumeID IS NULL"},
    {"Collection", "Collections", "CollectionID", "Collection", "SELECT StyleID, CollectionID FROM Styles",
                   "SELECT StyleID FROM Styles WHERE CollectionID IS NULL"},
    {"Kind",       "Kinds",       "KindID",       "Kind",       "SELECT StyleID, KindID FROM StyleKind",
                   "SELECT StyleID FROM Styles WHERE StyleID NOT IN (SELECT StyleID FROM StyleKind)"},
    {"Patch",      "Patches",     "PatchID",      "Patch",      "SELECT StyleID, PatchID FROM StylePatch",
                   "SELECT StyleID FROM Styles WHERE StyleID NOT IN (SELECT StyleID FROM StylePatch)"},
}};
// clang-format on

std::string patternsOf(std::string_view styleIds)
{
    // Membership through IN means a style listed twice in styleIds still has its patterns counted
    // once.
    return "(SELECT count(*) FROM Patterns WHERE StyleID IN (" + std::string(styleIds) + "))";
}

CategoryCensus countCategory(SqliteDb& db, const CensusSource& c)
{
    CategoryCensus census{std::string(c.caption), {}};
    const std::string id(c.idColumn);
    // Refers to v.<id> of the outer statement, so it is only valid spliced into the values query
    // below.
    const std::string styleIds = "SELECT StyleID FROM (" + std::string(c.links) + ") AS link WHERE link." + id + "=v." + id;
    // One row per value: identifier, text, distinct linked styles, and their patterns. A value no
    // style names still gets a row, with 0 and 0.
    auto values = db.prepare("SELECT v." + id + ", v." + std::string(c.textColumn) + ", (SELECT count(DISTINCT StyleID) FROM ("
                             + std::string(c.links) + ") AS link WHERE link." + id + "=v." + id + "), "
                             + patternsOf(styleIds) + " FROM " + std::string(c.valueTable) + " AS v ORDER BY v." + id);
    while (values.step())
        census.values.push_back({values.columnInt(0), values.columnText(1), values.columnInt(2), values.columnInt(3)});

    // The same openStyles query is both counted and fed to patternsOf. For example, 3 styles
    // without a meter holding 12 patterns give an entry {no id, "<any>", 3, 12}.
    auto open = db.prepare("SELECT count(DISTINCT StyleID), " + patternsOf(c.openStyles) + " FROM ("
                           + std::string(c.openStyles) + ")");
    // No open entry is added when every style names a value, so the open entry, when present, is
    // always last.
    if (open.step() && open.columnInt(0) > 0)
        census.values.push_back({std::nullopt, kOpenValueText, open.columnInt(0), open.columnInt(1)});
    return census;
}

int count(SqliteDb& db, std::string_view table)
{
    // An empty result counts as 0.
    return static_cast<int>(db.queryInt(BoundSql{"SELECT count(*) FROM " + std::string(table), {}}).value_or(0));
}

} // namespace

LibraryCensus takeLibraryCensus(SqliteDb& db)
{
    LibraryCensus census;
    // The "main." prefix keeps these totals on the factory file even when a user file is attached.
    census.styles = count(db, "main.Styles");
    census.patterns = count(db, "main.Patterns");
    census.songs = count(db, "main.Songs");
    for (const CensusSource& c : kCensusSources)
        census.categories.push_back(countCategory(db, c));
    return census;
}

} // namespace ptx
