/*
 * Tests the library compiler from source text to written database. A small categories file and one
 * style file are read, each time with find-and-replace edits that plant one fault, and every fault
 * must show up among the reading and compiling problems with its file, line and column. The
 * unedited fixture is then compiled into a scratch directory. The test checks the LastIDs counters
 * and Null categories of the result, and checks that copies damaged by single SQL statements are
 * caught by the integrity check. Last, the compiler program itself is run through the shell: a bad
 * source must exit with 1 and write nothing, and the shipped source must compile to the same bytes
 * every time.
 */
#include "library/LibraryError.h"
#include "library/RhythmLibrary.h"
#include "library/SqliteDb.h"
#include "strum/PatternData.h"
#include "tests/factory/FactoryFiles.h"
#include "tools/library-compiler/FactoryLibraryWriter.h"
#include "tools/library-compiler/LibraryIntegrity.h"
#include "tools/library-compiler/LibrarySourceCheck.h"
#include "tools/library-compiler/LibrarySourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/wait.h>
#include <fstream>
#include <sstream>

namespace ptx::test {
namespace {

constexpr const char* kCategories = R"([Meters]
1 4/4
2 3/4
[Feels]
1 Straight
[Textures]
1 Full strum
[TempoGroups]
1 Slow 40 99
2 Fast 100 300
[Volumes]
1 Volume 1
[Collections]
1 Pop/Rock
[Kinds]
1 Groove
[Patches]
1 Steel
)";

// Two styles: one with every category, one leaving them open.
constexpr const char* kStyles = R"(style 1 "Alpha"
texture Full strum
meter 4/4
feel Straight
tempo 100 80-120
volume Volume 1
collection Pop/Rock
kinds Groove
patches Steel
comment A test style.
pattern 101 1 "Main A" 4/4 8 D. DU .U DU
pattern 102 2 "Main B" 4/4 8 D. >DU .U >DU | D. DU DU DU
end
style 2 "Beta"
texture Full strum
meter -
feel -
tempo -
volume Volume 1
collection -
kinds -
patches -
comment
pattern 201 1 "Main A" 3/4 8 D. DU DU
end
)";

constexpr const char* kStyleFile = "styles/a.txt";

// One text replacement planted into the fixture.
struct Edit {
    std::string find;
    std::string replace;
};

// Only the first occurrence of each find is replaced, and edits apply in order, so a later edit
// sees the earlier ones. A find that is absent fails the test and leaves the text as it was, so a
// case whose edit no longer matches cannot pass by testing the good fixture.
std::string edited(std::string text, const std::vector<Edit>& edits)
{
    for (const Edit& e : edits) {
        const auto at = text.find(e.find);
        EXPECT_NE(at, std::string::npos) << e.find;
        if (at != std::string::npos)
            text.replace(at, e.find.size(), e.replace);
    }
    return text;
}

// With no edits this reads the fixture unchanged, which must give no problem.
SourceReadResult readFixture(const std::vector<Edit>& categoryEdits = {}, const std::vector<Edit>& styleEdits = {})
{
    const SourceText styles[] = {{kStyleFile, edited(kStyles, styleEdits)}};
    return readLibrarySource({kCategoriesFileName, edited(kCategories, categoryEdits)}, styles);
}

// Every problem reading and checking finds, as the compiler prints them.
std::vector<std::string> problemsOf(const SourceReadResult& read)
{
    // Reading problems come first, then compiling problems; the compile runs even when reading
    // already found problems.
    std::vector<std::string> texts;
    for (const SourceProblem& p : read.problems)
        texts.push_back(p.text());
    for (const SourceProblem& p : compileLibrarySource(read.source).problems)
        texts.push_back(p.text());
    return texts;
}

// A fault case: a label for the failure trace, the edits that plant the fault, and a substring one
// reported line must hold.
struct BadSource {
    const char* what;
    std::vector<Edit> categoryEdits;
    std::vector<Edit> styleEdits;
    const char* problem; // a part of one problem line
};

const BadSource kBadSources[] = {
    {"a letter that is no stroke", {}, {{"D. DU .U DU", "D. DQ .U DU"}},
     "styles/a.txt:11:34: 'Q' is no stroke letter"},
    {"a measure one step short", {}, {{"| D. DU DU DU", "| D. DU DU"}},
     "styles/a.txt:12:53: measure 2 has 6 steps; a 4/4 measure has 8"},
    {"strokes that end a measure early", {}, {{"3/4 8 D. DU DU", "3/4 8 S- -- -- | .. .. .."}},
     "styles/a.txt:24: no stroke sounds in measure 2"},
    {"a pattern meter that is not its style's", {}, {{"4/4 8 D. DU .U DU", "3/4 8 D. DU DU"}},
     "styles/a.txt:11: the pattern is in 3/4 but its style in 4/4"},
    {"a PatternID used twice", {}, {{"pattern 201", "pattern 101"}}, "styles/a.txt:24: PatternID 101 is used twice"},
    {"a PatternID outside the factory range", {}, {{"pattern 102", "pattern 100000"}},
     "styles/a.txt:12: PatternID 100000 is outside the factory range 1..99999"},
    {"a Number used twice", {}, {{"pattern 102 2", "pattern 102 1"}},
     "styles/a.txt:12: a second pattern numbered 1 in style \"Alpha\""},
    {"a pattern name used twice, case aside", {}, {{"\"Main B\"", "\"MAIN a\""}},
     "styles/a.txt:12: a second pattern named \"MAIN a\" in style \"Alpha\""},
    {"a style name used twice, case aside", {}, {{"\"Beta\"", "\"ALPHA\""}},
     "styles/a.txt:14: a second style named \"ALPHA\""},
    {"a StyleID used twice", {}, {{"style 2", "style 1"}}, "styles/a.txt:14: StyleID 1 is used twice"},
    {"two lyrics that read alike", {}, {{"\"Beta\"", "\"Alpha Main\""}, {"201 1 \"Main A\"", "201 1 \"A\""}},
     "styles/a.txt:24: the lyric name \"Alpha Main A\" is used twice"},
    {"an unknown category value", {}, {{"feel Straight", "feel Swung"}}, "styles/a.txt:4:6: unknown feel value \"Swung\""},
    {"an unknown patch", {}, {{"patches Steel", "patches Steel, Tin"}},
     "styles/a.txt:9:9: unknown patches value \"Tin\""},
    {"a missing description line", {}, {{"feel Straight\n", ""}}, "styles/a.txt:1: style \"Alpha\" has no 'feel' line"},
    {"an unknown line", {}, {{"comment A test", "coment A test"}}, "styles/a.txt:10: unknown line 'coment'"},
    {"a pattern outside a style", {}, {{"end\nstyle 2", "end\npattern 301 1 \"X\" 4/4 8 D.\nstyle 2"}},
     "styles/a.txt:14: 'pattern' outside a style block"},
    {"a style without end", {}, {{"D. DU DU\nend\n", "D. DU DU\n"}}, "styles/a.txt:14: style \"Beta\" has no 'end' line"},
    {"a tempo outside its range", {}, {{"tempo 100 80-120", "tempo 130 80-120"}},
     "styles/a.txt:1: style \"Alpha\" needs 1 <= lowest <= tempo <= highest"},
    {"an unknown grid division", {}, {{"4/4 8 D. DU .U DU", "4/4 12 D. DU .U DU"}},
     "styles/a.txt:11: \"12\" is no grid division"},
    {"a pattern line without its name", {}, {{"\"Main A\" 4/4 8 D. DU", "4/4 8 D. DU"}},
     "styles/a.txt:11: a pattern line is: pattern <PatternID>"},
    {"a category text used twice", {{"2 3/4", "2 4/4"}}, {}, "categories.txt:3: [Meters] has \"4/4\" twice"},
    {"a category identifier used twice", {{"2 3/4", "1 3/4"}}, {}, "categories.txt:3: [Meters] identifier 1 is used twice"},
    {"a meter that is none", {{"2 3/4", "2 3/5"}}, {}, "categories.txt:3: \"3/5\" is no meter"},
    {"overlapping tempo groups", {{"2 Fast 100", "2 Fast 99"}}, {}, "categories.txt:10: tempo group \"Fast\" overlaps \"Slow\""},
    {"an unknown table", {{"[Kinds]", "[Moods]"}}, {}, "categories.txt:15: unknown table [Moods]"},
};

TEST(LibraryCompiler, ReportsEveryBadSourceByFileLineAndProblem)
{
    const SourceReadResult good = readFixture();
    EXPECT_TRUE(problemsOf(good).empty());
    // The good fixture compiles to the three patterns 101, 102 and 201.
    EXPECT_EQ(compileLibrarySource(good.source).patterns.size(), 3u);

    // One edit may cause several problems, so a case passes when any line holds the expected
    // substring.
    for (const BadSource& c : kBadSources) {
        SCOPED_TRACE(c.what);
        const auto problems = problemsOf(readFixture(c.categoryEdits, c.styleEdits));
        const bool found = std::any_of(problems.begin(), problems.end(),
                                       [&c](const std::string& p) { return p.find(c.problem) != std::string::npos; });
        EXPECT_TRUE(found) << "expected: " << c.problem << "\ngot:\n" << ::testing::PrintToString(problems);
    }
}

// ---- the written file ---------------------------------------------------------------

std::filesystem::path compileFixture(const std::filesystem::path& dir)
{
    // Both the factory file and the user template go into the same directory, and only the factory
    // path is returned.
    std::filesystem::create_directories(dir);
    const SourceReadResult read = readFixture();
    writeFactoryLibrary(read.source, compileLibrarySource(read.source), dir / kFactoryFileName);
    writeUserBanksTemplate(dir / kUserTemplateFileName);
    return dir / kFactoryFileName;
}

// Encodes a one-event 4/4 pattern at division 240 whose only note is the given one, with velocity
// 90 and length 120, so a test can store data whose note the integrity check must refuse.
std::vector<std::uint8_t> patternWithNote(int note)
{
    PatternEvent e;
    e.data1 = static_cast<std::uint8_t>(note);
    e.data2 = 90;
    e.length = 120;
    return PatternData::encode("Odd", "", {4, 4}, 240, std::span<const PatternEvent>(&e, 1));
}

// True when any problem line holds part as a substring.
bool mentions(const std::vector<std::string>& problems, const std::string& part)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&part](const std::string& p) { return p.find(part) != std::string::npos; });
}

TEST(LibraryCompiler, WritesCountersAboveEveryIdentifierAndPassesItsOwnCheck)
{
    const auto file = compileFixture(scratchDir());
    SqliteDb db(file, SqliteDb::Mode::ReadWrite);
    EXPECT_TRUE(factoryLibraryProblems(db).empty());
    // The table names are stored in brackets, and the map sorts them for comparison.
    auto counters = db.prepare("SELECT TableName, LastID FROM LastIDs ORDER BY TableName");
    std::map<std::string, std::int64_t> lastIds;
    while (counters.step())
        lastIds[counters.columnText(0)] = counters.columnInt64(1);
    // Each counter is one above the highest identifier in its table: Patterns 202 = 201 + 1,
    // Styles 3 = 2 + 1, Meters and TempoGroups 3 for identifiers 1 and 2, and 2 for tables with
    // the single row 1. Songs is 1 because the fixture has no song.
    const std::map<std::string, std::int64_t> expected = {
        {"[Collections]", 2}, {"[Feels]", 2},   {"[Kinds]", 2},       {"[Meters]", 3},
        {"[Patches]", 2},     {"[Patterns]", 202}, {"[Songs]", 1},    {"[Styles]", 3},
        {"[TempoGroups]", 3}, {"[Textures]", 2}, {"[Volumes]", 2}};
    EXPECT_EQ(lastIds, expected);
    // The open categories are Null, the others name their rows.
    EXPECT_FALSE(db.queryInt(BoundSql{"SELECT MeterID FROM Styles WHERE StyleID=2", {}}));
    EXPECT_EQ(db.queryInt(BoundSql{"SELECT FeelID FROM Styles WHERE StyleID=1", {}}), 1);
    EXPECT_EQ(db.queryText(BoundSql{"SELECT Comment FROM Styles WHERE StyleID=1", {}}), "A test style.");
}

// A single damaging SQL statement and a substring of the problem it must cause.
struct Damage {
    const char* sql;
    const char* problem;
};

TEST(LibraryIntegrity, FindsWhatADamagedFactoryFileGotWrong)
{
    const auto dir = scratchDir();
    const auto good = compileFixture(dir / "good");
    // Worked cases: a Patterns counter of 50 sits below the existing PatternID 201. Setting meter
    // 1 to 3/4 puts style 1 in 3/4 while the data of pattern 101 still says 4/4. "ALPHA" clashes
    // with "Alpha" because names are compared with case aside. The x'00' case pins only "pattern
    // 101 " and not the decoder's wording.
    const Damage damages[] = {
        {"UPDATE LastIDs SET LastID=50 WHERE TableName='[Patterns]'", "main LastIDs [Patterns] is 50 but PatternID 201 exists"},
        {"DELETE FROM LastIDs WHERE TableName='[Styles]'", "main LastIDs [Styles] is missing"},
        {"UPDATE Patterns SET Data=x'00' WHERE PatternID=101", "pattern 101 "},
        {"UPDATE Patterns SET Data=NULL WHERE PatternID=101", "pattern 101 has no data"},
        {"UPDATE Patterns SET Number=1 WHERE PatternID=102", "style 1 has two patterns numbered 1"},
        {"UPDATE Meters SET Meter='3/4' WHERE MeterID=1", "pattern 101 is written in 4/4 but its style is in 3/4"},
        {"INSERT INTO Styles (StyleID, Name) VALUES (3, 'ALPHA')", "two styles share the name"},
        {"UPDATE Patterns SET StyleID=77 WHERE PatternID=101", "table Patterns row 101 refers to a missing row of Styles"},
        {"UPDATE Patterns SET Data=? WHERE PatternID=101", "pattern 101 has note 40, no stroke code"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.sql);
        const auto copy = dir / "damaged.db";
        // Every damage starts from a fresh copy of the good file, so damages never add up. The
        // copy is overwritten because each case reuses the same path.
        std::filesystem::copy_file(good, copy, std::filesystem::copy_options::overwrite_existing);
        SqliteDb db(copy, SqliteDb::Mode::ReadWrite);
        auto s = db.prepare(d.sql);
        // Only the statement with a placeholder gets a blob, the pattern whose note is 40.
        if (std::string_view(d.sql).find('?') != std::string_view::npos)
            s.bindBlob(1, patternWithNote(40));
        s.run();
        const auto problems = factoryLibraryProblems(db);
        EXPECT_TRUE(mentions(problems, d.problem)) << ::testing::PrintToString(problems);
    }
}

TEST(LibraryIntegrity, FindsBankMembersWithoutPatternAndLowUserCounters)
{
    const auto dir = scratchDir();
    compileFixture(dir);
    RhythmLibrary library;
    // The compiled directory serves as the factory data, and a user file sits beside it; its
    // tables are reached under the schema name "user".
    library.OpenLibrary({dir, dir / "UserBanks.db"});
    EXPECT_TRUE(userLibraryProblems(library.db()).empty());

    // Label 1 gets two members. Pattern 101 exists in the factory file but pattern 42 exists
    // nowhere. The user Patterns counter drops to 5, under the 100000 where user identifiers must
    // start above the factory range 1..99999.
    library.db().execute("INSERT INTO user.Labels (LabelID, Label) VALUES (1, 'Gig');"
                         "INSERT INTO user.PatternLabel (PatternID, LabelID) VALUES (101, 1), (42, 1);"
                         "UPDATE user.LastIDs SET LastID=5 WHERE TableName='[Patterns]';");
    const auto problems = userLibraryProblems(library.db());
    EXPECT_TRUE(mentions(problems, "bank member names a missing pattern: 42 in bank 1"))
        << ::testing::PrintToString(problems);
    // A member naming an existing factory pattern must not be reported.
    EXPECT_FALSE(mentions(problems, "101 in bank"));
    EXPECT_TRUE(mentions(problems, "user LastIDs [Patterns] is 5, below 100000")) << ::testing::PrintToString(problems);
}

// ---- the program ------------------------------------------------------------------

int runLibc(const std::filesystem::path& source, const std::filesystem::path& out, std::string& err)
{
    // Standard error goes to a file beside the output directory and standard output is discarded.
    // The error text is read back into err even when the run succeeds.
    const auto errFile = out.parent_path() / "libc.err";
    const std::string command = "'" + std::string(PTX_LIBC_PATH) + "' --source '" + source.string() + "' --out '"
        + out.string() + "' >/dev/null 2>'" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    // The exit code of the program, or -1 when it did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    // Parent directories are made first, so nested paths such as "src/styles/a.txt" can be
    // written.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PlektoraLibc, ABadSourceFailsTheBuildAndWritesNothing)
{
    const auto dir = scratchDir();
    writeFile(dir / "src" / kCategoriesFileName, kCategories);
    // Cutting "DU" to "D" leaves the first measure of pattern 101 with 2+2+2+1 = 7 steps.
    writeFile(dir / "src" / kStyleFile, edited(kStyles, {{"D. DU .U DU", "D. DU .U D"}}));
    std::string err;
    EXPECT_EQ(runLibc(dir / "src", dir / "out", err), 1);
    EXPECT_NE(err.find((dir / "src" / kStyleFile).string() + ":11:"), std::string::npos) << err;
    EXPECT_NE(err.find("measure 1 has 7 steps"), std::string::npos) << err;
    // On failure, no factory file exists in the output directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / kFactoryFileName));
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(PlektoraLibc, CompilesTheShippedSourceToTheSameBytesEveryTime)
{
    const auto dir = scratchDir();
    std::string err;
    // ASSERT stops the test here, because comparing files the program did not write would only add
    // noise.
    ASSERT_EQ(runLibc(librarySourceDir(), dir / "first", err), 0) << err;
    ASSERT_EQ(runLibc(librarySourceDir(), dir / "second", err), 0) << err;
    for (const char* name : {kFactoryFileName, kUserTemplateFileName}) {
        SCOPED_TRACE(name);
        const std::string first = bytesOf(dir / "first" / name);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, bytesOf(dir / "second" / name));
        // The first build must also equal the copy the build put in the data directory.
        EXPECT_EQ(first, bytesOf(builtDataDir() / name)); // what the build made
    }
}

} // namespace
} // namespace ptx::test
