// The library and pattern commands of `plektora`, run as a user would,
// against the factory library the build compiled (with a user file in the
// test's scratch folder).

#include "library/SqliteDb.h"
#include "tests/cli/RunCli.h"
#include "tests/factory/FactoryFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace ptx::test {
namespace {

using nlohmann::json;

class LibraryCli : public ::testing::Test {
protected:
    void SetUp() override { location = builtLibraryArgs(); }

    // The location flags are appended after the command's own arguments. args is taken by value so
    // the caller's vector is left unchanged.
    CliResult run(std::vector<std::string> args)
    {
        args.insert(args.end(), location.begin(), location.end());
        return runCli(args, 60);
    }

    // On a nonzero exit this returns a null json rather than parsing, so the later field checks
    // fail cleanly instead of the parse throwing on error text.
    json runJson(const std::vector<std::string>& args)
    {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode == 0 ? json::parse(r.out) : json();
    }

    // Bad input: exit 2 and exactly one line on stderr.
    void expectBadInput(const std::vector<std::string>& args, const std::string& part)
    {
        // Exactly one newline on stderr means a single error line, with nothing else written
        // there.
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }

    // Holds --data-dir, factory folder, --user-file, user file, in that order. Tests rely on
    // indexes 1 and 3 being the two paths.
    std::vector<std::string> location;
};

// A node with no "children" key, such as a leaf or an empty result, gives an empty list.
std::vector<std::string> captions(const json& node)
{
    std::vector<std::string> out;
    for (const json& child : node.value("children", json::array()))
        out.push_back(child["caption"]);
    return out;
}

TEST_F(LibraryCli, CheckPassesOnTheBuiltFilesAndCountsEveryCategory)
{
    // Plain-text output is checked for phrases, and the --json form is checked for exact values.
    const CliResult text = run({"library", "check"});
    EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
    EXPECT_NE(text.out.find("(schema version 1)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("no problems found"), std::string::npos) << text.out;

    const json report = runJson({"library", "check", "--json"});
    EXPECT_EQ(report["factory"]["schemaVersion"], 1);
    EXPECT_EQ(report["user"]["schemaVersion"], 1);
    EXPECT_GE(report["styles"], 40);
    EXPECT_GE(report["patterns"], 400);
    EXPECT_TRUE(report["problems"].empty());
    std::vector<std::string> categories;
    for (const json& c : report["categories"])
        categories.push_back(c["category"]);
    // All eight categories are expected, in this order.
    EXPECT_EQ(categories, (std::vector<std::string>{"Meter", "Feel", "Texture", "Tempo", "Volume", "Collection",
                                                    "Kind", "Patch"}));
}

TEST_F(LibraryCli, CheckFailsWithExitTwoOnADamagedLibrary)
{
    // In the test's scratch folder, beside its user file: never beside the build's factory folder.
    const auto dir = (std::filesystem::path(location[3]).parent_path() / "damaged-data").string();
    std::filesystem::create_directories(dir);
    // Both files are copied so that check finds a complete data folder; only the factory copy is
    // damaged.
    for (const char* name : {kFactoryFileName, kUserTemplateFileName})
        std::filesystem::copy_file(builtDataDir() / name, std::filesystem::path(dir) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    {
        // The inner scope ends the SqliteDb before the CLI opens the same file.
        SqliteDb db(std::filesystem::path(dir) / kFactoryFileName, SqliteDb::Mode::ReadWrite);
        // Two separate damages: a LastIDs counter set to 7 while higher pattern ids exist, and
        // pattern 101's data replaced by a four-byte blob. The check must report exactly these
        // two.
        db.execute("UPDATE LastIDs SET LastID=7 WHERE TableName='[Patterns]';"
                   "UPDATE Patterns SET Data=x'4d546864' WHERE PatternID=101;");
    }
    // Only --data-dir is redirected; the user file stays where it was.
    location[1] = dir;
    const CliResult r = run({"library", "check"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("problem: main LastIDs [Patterns] is 7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("problem: pattern 101 "), std::string::npos) << r.out;
    // Each problem is written to stdout, and one summary line is written to stderr.
    EXPECT_EQ(r.err, "plektora: the rhythm library has 2 problem(s)\n");
}

TEST_F(LibraryCli, StylesAreGroupedFilteredAndSearched)
{
    const json byMeter = runJson({"library", "styles", "--group-by", "meter", "--json"});
    EXPECT_EQ(byMeter["caption"], "<All Styles, by Meter>");
    // "<any>" comes first and holds the styles that leave the meter open.
    EXPECT_EQ(captions(byMeter),
              (std::vector<std::string>{"<any>", "4/4", "3/4", "2/4", "6/8", "12/8", "5/4", "7/8"}));

    // A filter keeps the styles that leave the category open; the name search narrows further.
    const json compound = runJson({"library", "styles", "--feel", "compound", "--json"});
    EXPECT_EQ(captions(compound), (std::vector<std::string>{"Celtic Jig [6/8, Full strum, Volume 1]",
                                                            "Count-Ins and Stops [Muted, Volume 1]",
                                                            "Strum Basics [Full strum, Volume 1]",
                                                            "Tarantella [6/8, Full strum, Volume 2]"}));
    const json jig = runJson({"library", "styles", "--meter", "6/8", "--name", "jig", "--json"});
    ASSERT_EQ(captions(jig).size(), 1u);
    // The jig's id is pinned at 22.
    EXPECT_EQ(jig["children"][0]["styleId"], 22);

    // LIKE wildcards in a name search match themselves only.
    for (const char* wildcard : {"%", "_", "\"Q"})
        EXPECT_TRUE(captions(runJson({"library", "styles", "--name", wildcard, "--json"})).empty()) << wildcard;

    // Grouped by tempo group then kind: a style with two kinds stands under both.
    const CliResult text = run({"library", "styles", "--group-by", "tempo", "--group-by", "kind"});
    EXPECT_EQ(text.exitCode, 0);
    // rfind at position 0 returning 0 is a starts-with test on the output.
    EXPECT_EQ(text.out.rfind("<All Styles, by Tempo, Kind>\n  <any>\n", 0), 0u) << text.out;
}

TEST_F(LibraryCli, StylesRefuseUnknownCategoriesAndValues)
{
    // Each bad value must fail with exit 2 and name the value it rejected.
    expectBadInput({"library", "styles", "--group-by", "mood"}, "no category 'mood'");
    expectBadInput({"library", "styles", "--meter", "9/8"}, "no meter '9/8' in the library");
    expectBadInput({"library", "styles", "--tempo-group", "Glacial"}, "no tempo 'Glacial'");
}

TEST_F(LibraryCli, PatternsOfAStyleOrANodeWithTheirListingNames)
{
    // The style name is given in lower case and still matches "Pop 8ths".
    const json pop = runJson({"library", "patterns", "--style", "pop 8ths", "--json"});
    std::vector<int> ids;
    for (const json& p : pop)
        ids.push_back(p["id"]);
    // The nine patterns come in id order.
    EXPECT_EQ(ids, (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(pop[0]["displayName"], "F01_Pop 8ths_(Main A)");
    EXPECT_EQ(pop[0]["measures"], 2);
    EXPECT_EQ(pop[0]["listing"]["withDescriptions"], "Pop_8ths_Main_A [Pop 8ths, 4/4, Straight, Full strum, Volume 1]");
    EXPECT_EQ(pop[0]["listing"]["styleAndNumber"], "Pop 8ths_F01 [Full strum, Volume 1]");

    // A group node lists every pattern below it, style by style.
    const json sevenEight = runJson({"library", "patterns", "--group-by", "meter", "--node", "7/8", "--json"});
    // Because patterns are listed style by style, entry 0 belongs to 7/8 Groove and entry 8
    // already belongs to Balkan 7/8.
    ASSERT_EQ(sevenEight.size(), 16u);
    EXPECT_EQ(sevenEight[0]["style"], "7/8 Groove");
    EXPECT_EQ(sevenEight[8]["style"], "Balkan 7/8");

    // Repeated --node flags walk down the tree: first the "<any>" group, then a style caption
    // beneath it.
    const CliResult text = run({"library", "patterns", "--group-by", "meter", "--node", "<any>", "--node",
                                "Strum Basics [Full strum, Volume 1]"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("5012  F12_Strum Basics_(Whole 6/8)"), std::string::npos) << text.out;

    expectBadInput({"library", "patterns", "--style", "Polka Dots"}, "no style named 'Polka Dots'");
    expectBadInput({"library", "patterns", "--group-by", "meter", "--node", "9/8"}, "no node '9/8'");
    // Neither a style nor a node was given.
    expectBadInput({"library", "patterns"}, "--style NAME or --node");
}

TEST_F(LibraryCli, PatternShowGivesEveryStrokeAndItsGrid)
{
    const json p = runJson({"pattern", "show", "101", "--json", "--grid"});
    EXPECT_EQ(p["name"], "Main A");
    EXPECT_EQ(p["style"], "Pop 8ths");
    EXPECT_EQ(p["lyricName"], "Pop_8ths_Main_A");
    EXPECT_EQ(p["meter"], "4/4");
    EXPECT_EQ(p["division"], 240);
    // With division 240 per quarter, one 4/4 measure is 960 ticks, so 1920 is the two measures
    // reported next.
    EXPECT_EQ(p["length"], 1920);
    EXPECT_EQ(p["measures"], 2);
    ASSERT_EQ(p["strokes"].size(), 12u);
    EXPECT_EQ(p["strokes"][0], json::parse(R"({"time": 0, "code": 17, "stroke": "NORMAL Down", "velocity": 100,
        "length": 120})"));
    EXPECT_EQ(p["strokes"][1]["velocity"], 116); // the accented backbeat
    EXPECT_EQ(p["gridDivision"], "8");
    // Two measures of eight eighth-note slots each, separated by "|".
    EXPECT_EQ(p["grid"], "D. >DU .U >DU | D. >DU .U >DU"); // as data/library/styles/pop-rock.txt writes it

    const CliResult text = run({"pattern", "show", "2507"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Grace 1"), std::string::npos) << text.out; // the blues slide
    // Here the same 960-tick measure gives a length of one measure.
    EXPECT_NE(text.out.find("meter 4/4, division 240, length 960 (1 measure)"), std::string::npos) << text.out;

    const CliResult grid = run({"pattern", "show", "2201", "--grid"});
    EXPECT_NE(grid.out.find("grid 8: >D.D >D.D\n"), std::string::npos) << grid.out;

    expectBadInput({"pattern", "show", "99"}, "no pattern 99");
    // Zero and negative ids are refused as "none" rather than looked up, unlike 99, which is
    // looked up and not found.
    expectBadInput({"pattern", "show", "0"}, "0 is none");
    expectBadInput({"pattern", "show", "-3"}, "-3 is none");
}

} // namespace
} // namespace ptx::test
