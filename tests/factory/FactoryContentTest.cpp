// The content goals of the factory library, counted over the library the
// build compiled: how many styles and patterns, which meters and genres,
// every browse category value carried by at least two styles, open values
// that make "<any>" appear, a group too big for one fill of the pattern
// list, and in every style the patterns a song needs. And the pinned
// identifiers: once shipped, a pattern keeps its id, style, number and data.

#include "library/BrowseQueryBuilder.h"
#include "library/model/LibraryBrowseState.h"
#include "library/LibraryTree.h"
#include "library/model/PatternRow.h"
#include "library/RhythmLibrary.h"
#include "library/StyleRow.h"
#include "strum/PatternData.h"
#include "strum/StrokeCode.h"
#include "tests/factory/FactoryFiles.h"
#include "tools/library-compiler/LibraryCensus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace ptx::test {
namespace {

class FactoryLibrary : public ::testing::Test {
protected:
    void SetUp() override { library.OpenLibrary(builtLibraryPaths()); }

    std::vector<std::string> column(const std::string& sql)
    {
        auto s = library.db().prepare(sql);
        std::vector<std::string> values;
        while (s.step())
            values.push_back(s.columnText(0));
        return values;
    }

    RhythmLibrary library;
};

TEST_F(FactoryLibrary, HoldsEnoughStylesAndPatternsInEveryMeter)
{
    const LibraryCensus census = takeLibraryCensus(library.db());
    EXPECT_GE(census.styles, 40);
    EXPECT_GE(census.patterns, 400);
    const auto meters = column("SELECT DISTINCT Meter FROM Meters INNER JOIN Styles ON Styles.MeterID=Meters.MeterID");
    for (const char* meter : {"4/4", "3/4", "2/4", "6/8", "12/8", "5/4", "7/8"})
        EXPECT_NE(std::find(meters.begin(), meters.end(), meter), meters.end()) << meter;
}

TEST_F(FactoryLibrary, CoversTheGenresARhythmPlayerExpects)
{
    const auto names = column("SELECT Name FROM Styles");
    const std::set<std::string> styles(names.begin(), names.end());
    for (const char* genre :
         {"Pop 8ths", "Pop 16ths", "Rock 8ths", "Rock 16ths", "Folk Strum", "Country Boom-Chuck", "Bluegrass",
          "Reggae", "Ska", "Funk 16ths", "Blues Shuffle", "Swing Four", "Bossa Nova", "Samba", "Rumba",
          "Flamenco Rumba", "Waltz", "6/8 Ballad", "12/8 Slow Blues", "Gospel 12/8", "Sixties Soul", "Disco", "Punk",
          "Celtic Jig", "Calypso", "Travis Fingerstyle", "Ballad Arpeggio", "3/4 Ballad Arpeggio"})
        EXPECT_TRUE(styles.count(genre)) << genre;
}

TEST_F(FactoryLibrary, EveryCategoryValueHasTwoStylesAndSomeAreLeftOpen)
{
    const LibraryCensus census = takeLibraryCensus(library.db());
    ASSERT_EQ(census.categories.size(), 8u);
    int categoriesWithOpenStyles = 0;
    for (const CategoryCensus& c : census.categories) {
        for (const ValueCensus& v : c.values)
            EXPECT_GE(v.styles, 2) << c.caption << " " << v.text;
        categoriesWithOpenStyles += std::any_of(c.values.begin(), c.values.end(),
                                                [](const ValueCensus& v) { return !v.id; });
    }
    EXPECT_GE(categoriesWithOpenStyles, 3);
}

// The library window fills its pattern list 2 rows and then 50 at a time;
// at least one group must need several fills.
TEST_F(FactoryLibrary, SomeGroupNodeListsMoreThan52Patterns)
{
    const std::int32_t categories[] = {kMeter};
    const std::int32_t values[] = {kNone};
    LibraryBrowseState state;
    state.SetLevels("", 1, 1, categories, values, false);
    const StyleTree tree =
        FillStyleTree(state, readStyleRows(library.db(), BuildStyleQuery(state).statement), kLibraryWindowMask);
    int largest = 0;
    for (const auto& group : tree.root()->children) {
        SelectPath(state, *group);
        auto rows = library.db().prepare(BuildPatternQuery(state).statement);
        int count = 0;
        while (rows.step())
            ++count;
        largest = std::max(largest, count);
    }
    EXPECT_GT(largest, 52);
}

// Every groove style has its main grooves, a variation, a fill, an intro
// and an ending, with accents and with ghosted or muted strokes; the
// building-block styles (no collection) are exempt from the set.
TEST_F(FactoryLibrary, EveryStyleHasThePatternsASongNeedsWithRealAccents)
{
    auto rows = library.db().prepare("SELECT Styles.Name, Styles.CollectionID IS NULL, Patterns.PName, Patterns.Data, "
                                     "Meters.Meter FROM (Styles INNER JOIN Patterns ON Patterns.StyleID=Styles.StyleID) "
                                     "LEFT JOIN Meters ON Meters.MeterID=Styles.MeterID");
    struct Seen {
        bool buildingBlocks = false;
        std::set<std::string> names;
        bool accented = false, softOrMuted = false;
    };
    std::map<std::string, Seen> styles;
    while (rows.step()) {
        Seen& seen = styles[rows.columnText(0)];
        seen.buildingBlocks = rows.columnInt(1) != 0;
        seen.names.insert(rows.columnText(2));
        const PatternData data = PatternData::decode(rows.columnBlob(3, kMaxPatternDataBytes));
        const auto meter = parseMeterText(rows.columnText(4));
        if (meter) {
            EXPECT_EQ(data.meter, *meter) << rows.columnText(0) << " " << rows.columnText(2);
        }
        for (const PatternEvent& e : data.events) {
            ASSERT_TRUE(isPatternStroke(e.data1));
            seen.accented |= e.data2 >= 105;
            const StrokeInfo* stroke = findStroke(e.data1);
            seen.softOrMuted |= e.data2 <= 70 || stroke->isMuted();
        }
    }
    for (const auto& [name, seen] : styles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.accented);
        EXPECT_TRUE(seen.softOrMuted);
        if (seen.buildingBlocks)
            continue;
        for (const char* needed : {"Main A", "Main B", "Var 1", "Fill", "Intro", "Ending"})
            EXPECT_TRUE(seen.names.count(needed)) << needed;
    }
}

// ---- pinned identifiers -------------------------------------------------------------

// 64-bit FNV-1a: small, stable, and any change of a byte changes it.
class Fnv1a {
public:
    void add(std::span<const std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes)
            hash_ = (hash_ ^ b) * 0x100000001b3ULL;
    }
    void add(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        const std::uint8_t le[] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
        add(le);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Changing a shipped pattern's id, style, number or strokes breaks every
// song and bank that names it. When patterns are deliberately added, update
// both values from the failure message (docs/library-source.md, Identifiers).
constexpr int kPinnedPatternCount = 432;
constexpr std::uint64_t kPinnedChecksum = 0x58612EF4134C60EAULL;

TEST(FactoryPatterns, PinnedChecksum)
{
    SqliteDb db(builtDataDir() / kFactoryFileName, SqliteDb::Mode::ReadWrite);
    auto rows = db.prepare("SELECT PatternID, StyleID, Number, Data FROM Patterns ORDER BY PatternID");
    Fnv1a hash;
    int count = 0;
    while (rows.step()) {
        const auto data = rows.columnBlob(3, kMaxPatternDataBytes);
        hash.add(rows.columnInt(0));
        hash.add(rows.columnInt(1));
        hash.add(rows.columnInt(2));
        hash.add(static_cast<std::int32_t>(data.size()));
        hash.add(data);
        ++count;
    }
    char actual[32];
    std::snprintf(actual, sizeof actual, "0x%016llXULL", static_cast<unsigned long long>(hash.value()));
    EXPECT_EQ(count, kPinnedPatternCount);
    EXPECT_EQ(hash.value(), kPinnedChecksum)
        << "factory patterns changed: " << count << " patterns, checksum " << actual
        << ". Shipped ids must never change; if you only added patterns, pin these values.";
}

} // namespace
} // namespace ptx::test
