/*
 * Checks the knobs subcommand, which shows the table of Knobs by code or by index. The output is
 * one JSON object, a JSON array of every row, or text. Each JSON row carries the same eleven keys,
 * and rows come in table order. An unknown knob, or one named both by index and by code, ends with
 * exit 2, empty stdout and one line on stderr.
 */
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using ptx::test::runCli;
using nlohmann::json;

namespace {

// Runs the command line as given; unlike the chord helpers, it adds no subcommand and no --json.
json runJson(const std::vector<std::string>& args)
{
    const auto result = runCli(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out);
}

} // namespace

TEST(KnobsCli, OneKnobByCodeOrIndexAsJson)
{
    const json transpose = runJson({"knobs", "--code", "CBkp", "--json"});
    EXPECT_EQ(transpose, json::parse(R"({"index": 14, "code": "CBkp", "kind": "number", "min": -127, "max": 127,
        "default": 0, "requires": 0, "switch": 0, "storage": 1, "panel": 0, "name": "Transpose"})"));

    const json fast = runJson({"knobs", "--index", "29", "--json"});
    EXPECT_EQ(fast["code"], "ARfp");
    // requires is held as a plain number, so 0xC0 compares as 192.
    EXPECT_EQ(fast["requires"], 0xC0);

    // A short code is padded with blanks; the default shown is the one a reset gives.
    EXPECT_EQ(runJson({"knobs", "--code", "KBr", "--json"})["index"], 147);
    EXPECT_EQ(runJson({"knobs", "--code", "CWpr", "--json"})["default"], 1);
    EXPECT_EQ(runJson({"knobs", "--code", "KBRD", "--json"})["kind"], "preset name");
}

TEST(KnobsCli, WholeTableAsJsonInTableOrder)
{
    const json table = runJson({"knobs", "--json"});
    ASSERT_TRUE(table.is_array());
    // There are 958 rows, but the last index is 966, so indexes have gaps; index 5, for one, has
    // no row and is rejected below.
    ASSERT_EQ(table.size(), 958u);
    EXPECT_EQ(table.front()["code"], "USER");
    EXPECT_EQ(table[105]["code"], "PFMb");
    EXPECT_EQ(table.back()["index"], 966);
    const std::set<std::string> keys = {
        "index", "code", "kind", "min", "max", "default", "requires", "switch", "storage", "panel", "name"};
    for (const json& row : table) {
        std::set<std::string> present;
        for (const auto& item : row.items())
            present.insert(item.key());
        // Every row must carry exactly these eleven keys, no more and no fewer.
        ASSERT_EQ(present, keys) << row.dump();
    }
}

TEST(KnobsCli, TextShowsTheRowItsDescriptionAndChoices)
{
    const auto result = runCli({"knobs", "--code", "MPmm"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Right Hand articulation mode"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("2 = Muted/Sust"), std::string::npos) << result.out;
    // A choice without a name is still listed, as (no name).
    EXPECT_NE(result.out.find("3 = (no name)"), std::string::npos) << result.out;

    const auto all = runCli({"knobs"});
    ASSERT_EQ(all.exitCode, 0);
    // One header line plus one line per row.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 959); // a header and 958 rows
}

TEST(KnobsCli, UnknownKnobsEndInExitTwoWithOneLine)
{
    // The cases are: an unknown code, an index with no row, an index past the last one (966), a
    // code longer than four characters, an empty code, and --index together with --code.
    const std::vector<std::vector<std::string>> cases = {
        {"knobs", "--code", "zzzz"},
        {"knobs", "--index", "5", "--json"},
        {"knobs", "--index", "967"},
        {"knobs", "--code", "CBkpx"},
        {"knobs", "--code", ""},
        {"knobs", "--index", "14", "--code", "CBkp"},
    };
    for (const auto& args : cases) {
        const auto result = runCli(args);
        // The last argument labels each case in a failure message.
        SCOPED_TRACE(args.back());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}
