/*
 * Checks the SQL that BuildStyleQuery, BuildPatternQuery and BuildSongQuery make from a
 * LibraryBrowseState, both as exact text and by running it against the sample library's database.
 * levels sets up tree levels through SetLevels. selection starts from a one-level volume tree and
 * then edits only the selection fields. column prepares a bound statement, steps through it and
 * collects one integer column, so expected IDs are listed in the order the statement's ORDER BY
 * gives. The last tests cover the bound helpers inIdList and likeContainsPattern on their own and
 * inside a statement.
 */
#include "library/BrowseQueryBuilder.h"
#include "library/model/CategoryTable.h"
#include "library/CategoryValues.h"
#include "library/model/LibraryBrowseState.h"
#include "library/StyleRow.h"
#include "tests/library/SampleLibrary.h"

#include <gtest/gtest.h>

#include <vector>

namespace ptx::test {
namespace {

// A short alias, so that the value lists in the cases below stay readable.
constexpr std::int32_t N = kNone;

// The 17 columns that both style and pattern statements begin with; this count is the columnCount
// expected for plain style statements.
const std::string kBaseSelect =
    "Styles.StyleID, Styles.Name, Styles.TextureID, Textures.Texture, Styles.MeterID, Meters.Meter, Styles.FeelID, "
    "Feels.Feel, Styles.Tempo, Styles.Tempo1, Styles.Tempo2, Styles.VolumeID, Volumes.Volume, Styles.CollectionID, "
    "Collections.Collection, Styles.SongID, Songs.SongName";
// The nested joins that both statements share. Each test appends the Songs join itself, because
// the pattern statement wraps the whole join in parentheses before adding INNER JOIN Patterns.
const std::string kBaseFrom =
    "(((((Styles LEFT JOIN Textures ON Styles.TextureID=Textures.TextureID) LEFT JOIN Meters ON "
    "Styles.MeterID=Meters.MeterID) LEFT JOIN Feels ON Styles.FeelID=Feels.FeelID) LEFT JOIN Volumes ON "
    "Styles.VolumeID=Volumes.VolumeID) LEFT JOIN Collections ON Styles.CollectionID=Collections.CollectionID) ";

LibraryBrowseState levels(std::vector<std::int32_t> categories, std::vector<std::int32_t> values, int count,
                          bool filtersOff = false, std::string name = "")
{
    LibraryBrowseState s;
    s.SetLevels(name, count, 0, categories, values, filtersOff);
    return s;
}

// Looks the column up by name, so the test does not depend on its position; a missing name fails
// the test before any rows are read.
std::vector<std::int32_t> column(SqliteDb& db, const BoundSql& q, const char* name)
{
    auto s = db.prepare(q);
    const int c = s.columnIndex(name);
    EXPECT_GE(c, 0) << name;
    std::vector<std::int32_t> values;
    while (s.step())
        values.push_back(s.columnInt(c));
    return values;
}

using BrowseQueries = SampleLibraryTest;

TEST_F(BrowseQueries, VolumeGroupingWithFiltersOffGivesTheExampleStatement)
{
    // Filters and the name are recorded but do not enter the statement.
    const auto s = levels({kMeter, kVolume}, {1, N}, 2, true, "Fu");
    const StyleQuery q = BuildStyleQuery(s);
    EXPECT_EQ(q.statement.sql, "SELECT " + kBaseSelect + " FROM " + kBaseFrom
                                   + "LEFT JOIN Songs ON Styles.SongID=Songs.SongID ORDER BY Styles.VolumeID, "
                                     "Volumes.Volume, Styles.Name");
    // With filters off, the name "Fu" adds no LIKE term, so nothing is bound.
    EXPECT_TRUE(q.statement.params.empty());
    EXPECT_EQ(q.columnCount, 17);
    // Rows come in ORDER BY order: volume ID, then volume name, then style name.
    EXPECT_EQ(column(library.db(), q.statement, "StyleID"),
              (std::vector<std::int32_t>{kBallad, kFunk, kPercent, kBackslash, kNameStyle, kQuietStyle, kUnderscore,
                                         kWaltz}));
}

TEST_F(BrowseQueries, StyleStatementRows)
{
    // columns is checked against both the builder's columnCount and the prepared statement's real
    // count, so the two must agree.
    struct Case {
        const char* what;
        LibraryBrowseState state;
        std::vector<std::int32_t> styles;
        int columns;
    };
    const Case cases[] = {
        {"a meter filter keeps styles without meter", levels({kMeter, kVolume}, {2, N}, 2),
         {kBallad, kWaltz}, 17},
        {"a negative filter matches exactly", levels({kMeter}, {-2}, 1), {kWaltz}, 17},
        {"filter 0 matches Null", levels({kMeter}, {0}, 1), {kBallad}, 17},
        {"a style with two kinds is listed under both", levels({kKind}, {N}, 1),
         {kPercent, kBackslash, kNameStyle, kQuietStyle, kUnderscore, kWaltz, kBallad, kBallad, kFunk}, 19},
        {"tempo group filter through the tempo view", levels({kTempo}, {1}, 1), {kBallad, kWaltz}, 19},
        {"banks join the user file", levels({kBank}, {-2}, 1), {kBallad}, 19},
        {"collection sorts descending, Null last", levels({kCollection}, {N}, 1),
         {kFunk, kPercent, kBackslash, kBallad, kNameStyle, kQuietStyle, kUnderscore, kWaltz}, 17},
        {"a sort-only key orders within the name", levels({kTempoDS, kVolume}, {kSortOnlyValue, N}, 2),
         {kBallad, kFunk, kPercent, kBackslash, kNameStyle, kQuietStyle, kUnderscore, kWaltz}, 17},
        {"patch join", levels({kPatch}, {-1}, 1), {kFunk}, 19},
    };
    // In the kind case kBallad appears twice, because a style with two kinds yields one row per
    // kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StyleQuery q = BuildStyleQuery(c.state);
        EXPECT_EQ(column(library.db(), q.statement, "StyleID"), c.styles) << q.statement.sql;
        EXPECT_EQ(q.columnCount, c.columns);
        EXPECT_EQ(library.db().prepare(q.statement).columnCount(), c.columns);
    }
}

TEST_F(BrowseQueries, EveryCategoryCanBeATreeLevel)
{
    // Each category in turn is the only tree level. At least one of the sample library's rows must
    // carry both a value and a non-empty label for it, and its value list must not be empty.
    for (int c = 0; c < kCategoryCount; ++c) {
        SCOPED_TRACE(kCategories[static_cast<std::size_t>(c)].caption);
        const StyleQuery q = BuildStyleQuery(levels({c}, {N}, 1));
        const auto rows = readStyleRows(library.db(), q.statement);
        ASSERT_GE(rows.size(), 8u);
        const bool anyValue = std::any_of(rows.begin(), rows.end(), [c](const StyleRow& r) {
            return r.value[static_cast<std::size_t>(c)].has_value() && !r.label[static_cast<std::size_t>(c)].empty();
        });
        EXPECT_TRUE(anyValue) << q.statement.sql;
        EXPECT_FALSE(categoryValues(library.db(), c).empty());
    }
}

TEST_F(BrowseQueries, NameFilterMatchesLiterallyAndIsBound)
{
    const struct {
        const char* filter;
        std::vector<std::int32_t> styles;
    } cases[] = {
        {"\"Q", {kQuietStyle}},
        {"_", {kUnderscore}},
        {"%", {kPercent}},
        {"\\", {kBackslash}},
        {"name", {kNameStyle}}, // without regard to case
        {"' OR 1=1 --", {}},
    };
    // Each filter holds a LIKE wildcard, a quote or a backslash. It is bound as one parameter with
    // an ESCAPE clause, so it matches only names that contain it literally; the quote-and-comment
    // string matches nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const StyleQuery q = BuildStyleQuery(levels({kVolume}, {N}, 1, false, c.filter));
        ASSERT_EQ(q.statement.params.size(), 1u);
        EXPECT_EQ(q.statement.params[0], SqlValue{likeContainsPattern(c.filter)});
        EXPECT_NE(q.statement.sql.find("Styles.Name LIKE ? ESCAPE '\\'"), std::string::npos);
        EXPECT_EQ(column(library.db(), q.statement, "StyleID"), c.styles);
    }
}

// Selection fields as SelectPath leaves them for a few kinds of node.
LibraryBrowseState selection(void (*edit)(LibraryBrowseState&))
{
    // The base is a volume tree with no filter. The lambdas passed in capture nothing, which lets
    // them convert to this plain function pointer.
    LibraryBrowseState s = levels({kVolume}, {N}, 1);
    edit(s);
    return s;
}

TEST_F(BrowseQueries, PatternStatementRows)
{
    struct Case {
        const char* what;
        LibraryBrowseState state;
        std::vector<std::int32_t> patterns;
    };
    const Case cases[] = {
        {"everything, by volume then name", selection([](LibraryBrowseState&) {}),
         {3, 4, 1, 2, 9, 10, 6, 7, 8, 5}},
        {"one style", selection([](LibraryBrowseState& s) { s.m_SelStyleID = kFunk; }), {1, 2}},
        {"a style named Name finds only itself", selection([](LibraryBrowseState& s) { s.m_SelStyleName = "Name"; }),
         {6}},
        {"a meter group of Null", selection([](LibraryBrowseState& s) { s.m_SelValue[kMeter] = 0; }), {3, 4}},
        {"a bank group", selection([](LibraryBrowseState& s) {
             s.m_SelValue[kBank] = -1;
             s.m_SelJoinBits |= kJoinBanks;
             s.m_SelLabel = 1;
         }),
         {3, 1}},
        {"the no-bank group lists every unbanked pattern", selection([](LibraryBrowseState& s) {
             s.m_SelValue[kBank] = 0;
             s.m_SelJoinBits |= kJoinBanks;
             s.m_SelLabel = 0;
         }),
         {4, 2, 9, 10, 6, 7, 8, 5}},
        {"a bank within one style", selection([](LibraryBrowseState& s) {
             s.m_SelStyleID = kBallad;
             s.m_SelLabel = 2;
         }),
         {3}},
        {"a tempo group", selection([](LibraryBrowseState& s) {
             s.m_SelValue[kTempo] = -1;
             s.m_SelJoinBits |= kJoinTempoGroups;
         }),
         {3, 4, 5}},
    };
    // Expected pattern IDs follow the statement's order, so the "everything" case lists them by
    // volume and then by style name, not by ID.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PatternQuery q = BuildPatternQuery(c.state);
        EXPECT_EQ(column(library.db(), q.statement, "PatternID"), c.patterns) << q.statement.sql;
    }
}

TEST_F(BrowseQueries, PatternStatementTexts)
{
    auto style = selection([](LibraryBrowseState& s) { s.m_SelStyleID = kWaltz; });
    // Selecting a single style gives a statement that binds the StyleID and orders only by pattern
    // number.
    const PatternQuery single = BuildPatternQuery(style);
    EXPECT_EQ(single.statement.sql,
              "SELECT " + kBaseSelect + ", Patterns.PatternID, Patterns.Data, Patterns.PName, Patterns.Number, "
                  "Patterns.Attribute AS PAttrib FROM (" + kBaseFrom
                  + "LEFT JOIN Songs ON Styles.SongID=Songs.SongID) INNER JOIN Patterns ON "
                    "Patterns.StyleID=Styles.StyleID WHERE Styles.StyleID=? ORDER BY Patterns.Number");
    // The style ID is bound as a 64-bit integer, so the comparison needs std::int64_t, not
    // std::int32_t.
    EXPECT_EQ(single.statement.params, std::vector<SqlValue>{std::int64_t{kWaltz}});

    auto noMeter = selection([](LibraryBrowseState& s) {
        s.m_SelValue[kMeter] = 0;
        s.m_SelStyleName = "Ballad";
        s.m_SelLabel = 0;
    });
    // Meter 0 turns into an IS NULL test, the style name is bound rather than inlined, and label 0
    // turns into PatternLabel.LabelID IS NULL.
    const std::string sql = BuildPatternQuery(noMeter).statement.sql;
    EXPECT_NE(sql.find(" WHERE (Styles.MeterID IS NULL) AND Styles.Name=? AND (PatternLabel.LabelID IS NULL) "
                       "ORDER BY Styles.VolumeID, Volumes.Volume, Styles.Name, Styles.MeterID, Styles.TextureID, "
                       "Patterns.Number"),
              std::string::npos)
        << sql;

    auto tempo = selection([](LibraryBrowseState& s) {
        s.m_SelValue[kTempo] = 2;
        s.m_SelJoinBits |= kJoinTempoGroups;
    });
    const std::string renamed = BuildPatternQuery(tempo).statement.sql;
    // With tempo groups joined, StylesTempoGroups takes the place of Styles throughout. The group
    // filter also lets through styles that have no tempo group, and the check on " Styles." proves
    // no reference to the old table is left.
    EXPECT_NE(renamed.find("(((StylesTempoGroups LEFT JOIN"), std::string::npos) << renamed;
    EXPECT_NE(renamed.find("(StylesTempoGroups.TempoGroupID=? OR (StylesTempoGroups.TempoGroupID IS NULL))"),
              std::string::npos);
    EXPECT_EQ(renamed.find(" Styles."), std::string::npos);
}

TEST_F(BrowseQueries, SongStatementListsDistinctDemoSongs)
{
    struct Case {
        const char* what;
        LibraryBrowseState state;
        std::vector<std::int32_t> songs;
    };
    const Case cases[] = {
        {"all styles", selection([](LibraryBrowseState&) {}), {1, 2}},
        {"one style", selection([](LibraryBrowseState& s) { s.m_SelStyleID = kWaltz; }), {2}},
        {"grouped by collection, which sorts descending",
         [] {
             LibraryBrowseState s = levels({kCollection}, {N}, 1);
             return s;
         }(),
         {1, 2}},
        {"a volume without songs at style level", selection([](LibraryBrowseState& s) {
             s.m_SelValue[kVolume] = -2;
             s.m_SelStyleName = "Name";
         }),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoundSql q = BuildSongQuery(c.state);
        EXPECT_NE(q.sql.find(" GROUP BY "), std::string::npos);
        // Only the text between GROUP BY and ORDER BY is searched, so the grouping has no DESC
        // even when collections sort descending.
        EXPECT_EQ(q.sql.substr(q.sql.find(" GROUP BY "), q.sql.find(" ORDER BY ") - q.sql.find(" GROUP BY "))
                      .find("DESC"),
                  std::string::npos);
        EXPECT_EQ(column(library.db(), q, "SongID"), c.songs) << q.sql;
    }
}

TEST(BoundSqlHelpers, IdListIsOneJsonParameter)
{
    const std::int32_t ids[] = {3, 100000, -5};
    // However many IDs there are, they travel as one JSON array in a single placeholder, so the
    // SQL text stays the same.
    const BoundSql q = inIdList("PatternID", ids);
    EXPECT_EQ(q.sql, "PatternID IN (SELECT value FROM json_each(?))");
    EXPECT_EQ(q.params, std::vector<SqlValue>{std::string("[3,100000,-5]")});
    EXPECT_EQ(likeContainsPattern("a%b_c\\d"), "%a\\%b\\_c\\\\d%");
}

TEST_F(BrowseQueries, IdListSelectsRows)
{
    const std::int32_t ids[] = {2, 7, 99};
    BoundSql q{"SELECT PatternID FROM Patterns WHERE ", {}};
    // += appends both the SQL text and the parameters. ID 99 has no pattern, so only 2 and 7 come
    // back.
    q += inIdList("PatternID", ids);
    q += " ORDER BY PatternID";
    EXPECT_EQ(column(library.db(), q, "PatternID"), (std::vector<std::int32_t>{2, 7}));
}

} // namespace
} // namespace ptx::test
