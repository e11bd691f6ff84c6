/*
 * Tests RhythmLibrary against files on disk. Opening creates the user bank file from its template
 * and checks any existing one, and AllocateID hands out identifiers from per-table counters. The
 * row, name and category queries read the factory and user databases together. Most tests use
 * SampleLibraryTest, whose fixture opens a library with known styles, patterns and banks, while
 * AllocateIdTest opens an empty one for each test. errorOf turns a LibraryError into text, so
 * tests can check that messages name the file and the reason.
 */
#include "library/BrowseQueryBuilder.h"
#include "library/CategoryValues.h"
#include "library/model/LibraryBrowseState.h"
#include "library/LibrarySchema.h"
#include "library/PatternRowQuery.h"
#include "library/RhythmLibrary.h"
#include "library/StartBrowseState.h"
#include "library/StyleQueries.h"
#include "library/UserBanksFile.h"
#include "tests/library/SampleLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <iterator>

namespace ptx::test {
namespace {

// Reads a whole file as bytes, used to prove a file was left unchanged.
std::vector<char> fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a single-value query on the library's connection; -1 stands for a query that gave no value.
std::int64_t count(RhythmLibrary& library, const std::string& sql)
{
    return library.db().queryInt(BoundSql{sql, {}}).value_or(-1);
}

// Runs f and returns the message of a LibraryError it throws, or "no error"; any other exception
// passes through.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LibraryError& e) {
        return e.what();
    }
    return "no error";
}

TEST(RhythmLibraryOpen, MakesTheUserFileFromTheTemplateAndSetsUpTheConnection)
{
    const LibraryPaths paths = makeSampleLibrary(freshTestDir());
    ASSERT_FALSE(std::filesystem::exists(paths.userFile));
    RhythmLibrary library;
    library.OpenLibrary(paths);
    ASSERT_TRUE(library.isOpen());
    EXPECT_TRUE(std::filesystem::exists(paths.userFile));
    // The user file is reached as schema user: WAL journaling and the schema version are read from
    // it, while foreign keys are a setting of the connection.
    EXPECT_EQ(library.db().queryText(BoundSql{"PRAGMA user.journal_mode", {}}), "wal");
    EXPECT_EQ(library.db().queryInt(BoundSql{"PRAGMA foreign_keys", {}}), 1);
    EXPECT_EQ(library.db().queryInt(BoundSql{"PRAGMA user.user_version", {}}), kUserSchemaVersion);
    // No file with .tmp- in its name may remain next to the user file after opening.
    for (const auto& entry : std::filesystem::directory_iterator(paths.userFile.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    // Sample banks and links go in. Closing and opening again must still find both banks, so
    // opening never remakes an existing user file.
    addSampleUserContent(library);
    EXPECT_EQ(count(library, "SELECT count(*) FROM StyleLabel"), 3);
    library.CloseLibrary();
    EXPECT_FALSE(library.isOpen());

    // A second open keeps the user's banks.
    RhythmLibrary again;
    again.OpenLibrary(paths);
    EXPECT_EQ(count(again, "SELECT count(*) FROM Labels"), 2);
}

TEST(RhythmLibraryOpen, AnExistingUserFileIsNeverReplaced)
{
    const auto dir = freshTestDir();
    const LibraryPaths paths = makeEmptyLibrary(dir);
    {
        std::ofstream(paths.userFile) << "x";
    }
    // createUserFileFromTemplate returns false when the target exists, and leaves it untouched
    // even though it is not a database.
    EXPECT_FALSE(createUserFileFromTemplate(paths.templateFile(), paths.userFile));
    EXPECT_EQ(fileBytes(paths.userFile), std::vector<char>{'x'});

    // Several starts at once: one makes the file, the others keep it.
    const auto made = dir / "user" / "Made.db";
    std::atomic<int> makers{0};
    std::vector<std::thread> starts;
    // Six threads race to create the same file. Exactly one may report that it made the file, and
    // the result must equal the template byte for byte.
    for (int i = 0; i < 6; ++i)
        starts.emplace_back([&] { makers += createUserFileFromTemplate(paths.templateFile(), made) ? 1 : 0; });
    for (auto& t : starts)
        t.join();
    EXPECT_EQ(makers.load(), 1);
    EXPECT_EQ(fileBytes(made), fileBytes(paths.templateFile()));
    for (const auto& entry : std::filesystem::directory_iterator(made.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(RhythmLibraryOpen, AForeignUserFileIsRejectedClearlyAndLeftAsItWas)
{
    const auto dir = freshTestDir();
    const LibraryPaths paths = makeEmptyLibrary(dir);
    // Each case writes a different wrong user file. Opening must fail with a message holding the
    // path and the reason, leave the library closed and the bytes unchanged, and create no -wal
    // file beside it.
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    } cases[] = {
        {"not a database", [](const auto& p) { std::ofstream(p) << "these are not the banks you are looking for"; },
         "not a database"},
        {"another schema",
         [](const auto& p) {
             SqliteDb db(p, SqliteDb::Mode::Create);
             db.execute("CREATE TABLE Labels (LabelID INTEGER); PRAGMA user_version = 1;");
         },
         "no table LabeledPatterns"},
        {"a column missing",
         [](const auto& p) {
             SqliteDb db(p, SqliteDb::Mode::Create);
             createUserSchema(db);
             db.execute("ALTER TABLE Labels DROP COLUMN Label");
         },
         "table Labels has no column Label"},
        {"a newer version",
         [](const auto& p) {
             SqliteDb db(p, SqliteDb::Mode::Create);
             createUserSchema(db);
             db.execute("PRAGMA user_version = 2");
         },
         "schema version 2, expected 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(paths.userFile);
        c.make(paths.userFile);
        const auto before = fileBytes(paths.userFile);
        RhythmLibrary library;
        const std::string error = errorOf([&] { library.OpenLibrary(paths); });
        EXPECT_NE(error.find(paths.userFile.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(library.isOpen());
        EXPECT_EQ(fileBytes(paths.userFile), before);
        EXPECT_FALSE(std::filesystem::exists(paths.userFile.string() + "-wal"));
    }
}

// A user file written otherwise than by this program (its statements laid
// out differently, a column more) holds every column asked for: accepted.
TEST(RhythmLibraryOpen, AUserFileWrittenOtherwiseWithTheSameColumnsIsAccepted)
{
    const auto dir = freshTestDir();
    const LibraryPaths paths = makeEmptyLibrary(dir);
    {
        SqliteDb db(paths.userFile, SqliteDb::Mode::Create);
        createUserSchema(db);
        // An extra column is tolerated as long as the columns the program asks for are present.
        db.execute("ALTER TABLE Labels ADD COLUMN Colour TEXT");
    }
    RhythmLibrary library;
    EXPECT_NO_THROW(library.OpenLibrary(paths));
    EXPECT_TRUE(library.isOpen());
}

TEST(RhythmLibraryOpen, MissingFilesAreNamed)
{
    const auto dir = freshTestDir();
    const LibraryPaths paths = libraryPathsIn(dir);
    RhythmLibrary library;
    // Missing files are reported one at a time: the factory file first, then the template.
    EXPECT_NE(errorOf([&] { library.OpenLibrary(paths); }).find("StylesNormal.db: factory rhythm library not found"),
              std::string::npos);
    createFactoryFile(paths.factoryFile());
    EXPECT_NE(errorOf([&] { library.OpenLibrary(paths); }).find("UserBanksTemplate.db: user bank template not found"),
              std::string::npos);
    EXPECT_THROW(createFactoryFile(paths.factoryFile()), LibraryError); // never over an existing file
}

class AllocateIdTest : public ::testing::Test {
protected:
    // Every test gets its own fresh empty library.
    void SetUp() override { library.OpenLibrary(makeEmptyLibrary(freshTestDir())); }
    RhythmLibrary library;
};

TEST_F(AllocateIdTest, NeverHandsOutAnIdentifierInUse)
{
    struct Case {
        const char* what;
        const char* setup;
        const char* table;
        bool user;
        std::int32_t id;
        const char* counterQuery;
    };
    // The cases run in order on one library, so each builds on the counter the one before left.
    // The first id is 1, then 2; a hand-inserted row 9 raises the next id to 10, and a counter set
    // to 20 wins over lower rows. User patterns start at 100000 even with their counter removed.
    const Case cases[] = {
        {"first identifier of a table without counter", "", "[Styles]", false, 1,
         "SELECT LastID FROM main.LastIDs WHERE TableName='[Styles]'"},
        {"the counter runs on", "", "[Styles]", false, 2, nullptr},
        {"a row above the counter wins", "INSERT INTO Styles (StyleID, Name) VALUES (9, 'by hand')", "[Styles]",
         false, 10, nullptr},
        {"a counter above the rows wins", "UPDATE main.LastIDs SET LastID=20 WHERE TableName='[Styles]'", "[Styles]",
         false, 20, nullptr},
        {"user patterns start above the factory range", "", "[Patterns]", true, 100000, nullptr},
        {"even without their counter", "DELETE FROM user.LastIDs", "[Patterns]", true, 100000, nullptr},
        {"banks count in the user file", "", "[Labels]", true, 1, nullptr},
        {"factory patterns", "INSERT INTO Patterns (PatternID) VALUES (41)", "[Patterns]", false, 42, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library.db().execute(c.setup);
        EXPECT_EQ(library.AllocateID(c.table, c.user), c.id);
        if (c.counterQuery != nullptr) {
            // The counter stores the next free identifier: after handing out 1 it holds 2.
            EXPECT_EQ(library.db().queryInt(BoundSql{c.counterQuery, {}}), c.id + 1);
        }
    }
}

TEST_F(AllocateIdTest, EveryCounterOfTheProgramHasItsTable)
{
    for (const char* table : {"[Patterns]", "[Styles]", "[Songs]", "[Meters]", "[Feels]", "[Textures]",
                              "[TempoGroups]", "[Volumes]", "[Collections]", "[Kinds]", "[Patches]"}) {
        SCOPED_TRACE(table);
        // Each listed factory counter starts at 1 in a fresh library; [Labels] is asked for in the
        // user file.
        EXPECT_EQ(library.AllocateID(table, false), 1);
    }
    EXPECT_EQ(library.AllocateID("[Labels]", true), 1);
}

TEST_F(AllocateIdTest, RefusesUnknownCountersAndExhaustedRanges)
{
    // Refused: an unknown table, a table asked for in the wrong file, and a name without brackets.
    // With factory pattern 99999 present, the factory allocation finds no free identifier.
    EXPECT_THROW(library.AllocateID("[Nothing]", false), LibraryError);
    EXPECT_THROW(library.AllocateID("[Labels]", false), LibraryError);
    EXPECT_THROW(library.AllocateID("[Styles]", true), LibraryError);
    EXPECT_THROW(library.AllocateID("Styles", false), LibraryError);
    library.db().execute("INSERT INTO Patterns (PatternID) VALUES (99999)");
    EXPECT_NE(errorOf([&] { library.AllocateID("[Patterns]", false); }).find("no free identifier"),
              std::string::npos);
    // The failed allocation left the counter alone.
    EXPECT_EQ(library.db().queryInt(BoundSql{"SELECT count(*) FROM main.LastIDs", {}}), 0);
}

using RhythmLibraryRows = SampleLibraryTest;

TEST_F(RhythmLibraryRows, DeletingKeepsTheDataWhole)
{
    library.db().execute("DELETE FROM Styles WHERE StyleID=2"); // Ballad: patterns 3, 4; pattern 3 in two banks
    // Deleting a style removes its patterns, their bank links and its kind links. The two links
    // that belong to other patterns remain.
    EXPECT_EQ(count(library, "SELECT count(*) FROM Patterns WHERE StyleID=2"), 0);
    EXPECT_EQ(count(library, "SELECT count(*) FROM PatternLabel WHERE PatternID=3"), 0);
    EXPECT_EQ(count(library, "SELECT count(*) FROM StyleKind WHERE StyleID=2"), 0);
    EXPECT_EQ(count(library, "SELECT count(*) FROM PatternLabel"), 2);

    // Deleting a bank, or a user pattern, removes the links that refer to it as well.
    library.db().execute("DELETE FROM Labels WHERE LabelID=1");
    EXPECT_EQ(count(library, "SELECT count(*) FROM PatternLabel"), 0);

    library.db().execute("INSERT INTO PatternLabel VALUES (100001, 2); DELETE FROM user.Patterns WHERE PatternID=100001");
    EXPECT_EQ(count(library, "SELECT count(*) FROM PatternLabel"), 0);

    // Deleting a meter keeps its styles, now with a NULL meter. A link to a missing bank and a
    // user pattern with a factory-range id are refused.
    library.db().execute("DELETE FROM Meters WHERE MeterID=1");
    EXPECT_EQ(count(library, "SELECT count(*) FROM Styles WHERE MeterID IS NULL"), 6);
    EXPECT_THROW(library.db().execute("INSERT INTO PatternLabel VALUES (5, 9)"), LibraryError); // no bank 9
    EXPECT_THROW(library.db().execute("INSERT INTO user.Patterns (PatternID) VALUES (99999)"), LibraryError);
}

TEST_F(RhythmLibraryRows, ReadPatternRowByIdentifierRange)
{
    // A factory pattern reads with the joined names and values of its style. The user pattern has
    // no style, so styleName stays empty.
    const auto funkA = library.ReadPatternRow(1);
    ASSERT_TRUE(funkA.has_value());
    PatternRow expected;
    expected.patternId = 1;
    expected.attribute = 7;
    expected.styleId = kFunk;
    expected.number = 1;
    expected.volumeId = 1;
    expected.name = "Funk A";
    expected.data = {0x01, 0x01};
    expected.styleName = "Funk";
    expected.meter = "4/4";
    expected.feel = "Straight";
    expected.texture = "Strum";
    expected.tempo = 100;
    expected.volume = "Volume 1";
    expected.collection = "Basics";
    EXPECT_EQ(*funkA, expected);
    EXPECT_EQ(funkA->meterFraction(), (MeterFraction{4, 4}));
    EXPECT_FALSE(library.ReadPatternRow(3)->meterFraction().has_value()); // Ballad has no meter

    const auto user = library.ReadPatternRow(100000);
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->name, "PName");
    EXPECT_EQ(user->data, std::vector<std::uint8_t>{0xAA});
    EXPECT_TRUE(user->styleName.empty());

    // An unknown id, zero, a negative id and an unused user id all give no row.
    for (const std::int32_t missing : {55, 0, -3, 100002})
        EXPECT_FALSE(library.ReadPatternRow(missing).has_value()) << missing;

    // The rows of the pattern list read the same as the pattern on its own.
    LibraryBrowseState tempoGroups;
    tempoGroups.m_SelValue[kTempo] = -2;
    tempoGroups.m_SelJoinBits |= kJoinTempoGroups;
    // Rows from the pattern list must equal ReadPatternRow for the same id, both with and without
    // the tempo group join.
    for (const LibraryBrowseState& s : {LibraryBrowseState{}, tempoGroups}) {
        auto list = library.db().prepare(BuildPatternQuery(s).statement);
        int rows = 0;
        for (; list.step(); ++rows) {
            const PatternRow listed = patternRowFrom(list);
            EXPECT_EQ(listed, library.ReadPatternRow(listed.patternId)) << listed.patternId;
        }
        EXPECT_GE(rows, 5);
    }
}

TEST_F(RhythmLibraryRows, NamesAreFoundLiterally)
{
    // Matching ignores case but treats a quote and % as plain characters, so neither matches these
    // names.
    EXPECT_EQ(library.findUserPatternByName("PName"), 100000);
    EXPECT_EQ(library.findUserPatternByName("pname"), 100000);
    EXPECT_EQ(library.findUserPatternByName("Other"), 100001);
    EXPECT_FALSE(library.findUserPatternByName("PName\"").has_value());
    EXPECT_FALSE(library.findUserPatternByName("%").has_value());
}

TEST_F(RhythmLibraryRows, NextPatternNumberAndStyleQueries)
{
    // A style without patterns starts at number 1.
    EXPECT_EQ(library.NextPatternNumber(kFunk), 3);
    library.db().execute("INSERT INTO Styles (StyleID, Name) VALUES (20, 'Empty')");
    EXPECT_EQ(library.NextPatternNumber(20), 1);

    // StyleNotMyKinds and StyleNotMyPatches list what a style does not have yet, with the name in
    // column 1.
    auto kinds = library.db().prepare(StyleNotMyKinds(kFunk));
    ASSERT_TRUE(kinds.step());
    EXPECT_EQ(kinds.columnText(1), "Ballad");
    EXPECT_FALSE(kinds.step());
    auto patches = library.db().prepare(StyleNotMyPatches(kBallad));
    ASSERT_TRUE(patches.step());
    EXPECT_EQ(patches.columnText(1), "Nylon");

    // readSimpleStyle gives no value for an unknown style, and a style without a collection leaves
    // collectionId empty.
    const auto waltz = readSimpleStyle(library.db(), kWaltz);
    ASSERT_TRUE(waltz.has_value());
    EXPECT_EQ(waltz->name, "Waltz");
    EXPECT_EQ(waltz->songName, "Waltz Demo");
    EXPECT_EQ(waltz->meterId, 2);
    EXPECT_EQ(waltz->tempo1, 70);
    EXPECT_FALSE(waltz->collectionId.has_value());
    EXPECT_FALSE(readSimpleStyle(library.db(), 99).has_value());
}

TEST_F(RhythmLibraryRows, CategoryValuesFromTheirSources)
{
    // Values come ordered by their text. A negative value is looked up by its absolute value, 0
    // names nothing, a TempoDS value is its own text, and an unknown category throws.
    EXPECT_EQ(categoryValues(library.db(), kMeter),
              (std::vector<CategoryValue>{{2, "3/4"}, {1, "4/4"}, {3, "6/8"}}));
    EXPECT_EQ(categoryValues(library.db(), kBank), (std::vector<CategoryValue>{{1, "Favourites"}, {2, "Gig"}}));
    EXPECT_EQ(categoryValues(library.db(), kTempoDS).size(), 5u);
    EXPECT_EQ(categoryValueText(library.db(), kMeter, -2), "3/4");
    EXPECT_EQ(categoryValueText(library.db(), kMeter, 2), "3/4");
    EXPECT_FALSE(categoryValueText(library.db(), kMeter, 0).has_value());
    EXPECT_EQ(categoryValueText(library.db(), kTempoDS, 130), "130");
    EXPECT_EQ(categoryValueText(library.db(), kBank, 2), "Gig");
    EXPECT_THROW(categoryValues(library.db(), 10), LibraryError);
}

TEST_F(RhythmLibraryRows, StartStateTakesTheSongsTempoAndMeterAsWaitingFilters)
{
    // The song's tempo and meter become filters only when a group matches them: 70 and 4/4 give 1
    // and 1, 120 and 3/4 give 2 and 2, and 300 with 5/4 gives none. Each case also starts with
    // Volume then the styles, filters off and only the base join.
    const struct {
        std::int32_t tempo;
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t tempoFilter;
        std::int32_t meterFilter;
    } cases[] = {{70, 4, 4, 1, 1}, {120, 3, 4, 2, 2}, {300, 5, 4, kNone, kNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        const StartBrowseState start = startBrowseState(library.db(), c.tempo, c.numerator, c.denominator);
        EXPECT_TRUE(start.errors.empty());
        const LibraryBrowseState& s = start.state;
        EXPECT_EQ(std::vector<std::int32_t>(s.levels().begin(), s.levels().end()),
                  (std::vector<std::int32_t>{kVolume, -1}));
        EXPECT_EQ(s.m_StyleLevel, 1);
        EXPECT_EQ(s.m_ExpandDepth, 0);
        EXPECT_TRUE(s.m_FiltersOff);
        EXPECT_EQ(s.m_FilterValue[kTempo], c.tempoFilter);
        EXPECT_EQ(s.m_FilterValue[kMeter], c.meterFilter);
        EXPECT_EQ(s.m_JoinBits, kJoinBase);
    }
}

} // namespace
} // namespace ptx::test
