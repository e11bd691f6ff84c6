/*
 * Checks the recognise subcommand, which turns MIDI note numbers into a chord the way the keyboard
 * bar enters them, in root, single or straight mode. The recognise helper wraps each call with the
 * subcommand and --json. The cases compare the chord text, the type row, and whether the result is
 * a user chord with enough voices.
 */
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace ptx {
namespace {

// Puts the subcommand first and --json last; a failed run reports its stderr and leaves nothing to
// parse.
nlohmann::json recognise(std::vector<std::string> args)
{
    args.insert(args.begin(), "recognise");
    args.emplace_back("--json");
    const test::CliResult result = test::runCli(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

TEST(RecogniseCli, ModesAsTheKeyboardBarEntersChords)
{
    struct Case {
        std::vector<std::string> args;
        const char* text;
        int typeIndex;
    };
    // In single mode the cases hold 60 as the root C, and the keys after it choose the type: 57
    // gives 7, 58 gives m, 48 gives sus, and 58 with 56 gives dim7. The mode name is read without
    // regard to case, and --flat spells 61 as Db.
    const Case cases[] = {
        {{"--mode", "root", "52", "55", "60"}, "E mb6", 38},
        {{"--mode", "root", "48", "52", "55", "58"}, "C 7", 2},
        {{"--mode", "single", "60", "57"}, "C 7", 2},
        {{"--mode", "single", "60", "58"}, "C m", 36},
        {{"--mode", "single", "60", "48"}, "C sus", 58},
        {{"--mode", "single", "60", "58", "56"}, "C dim7", 65},
        {{"--mode", "SINGLE", "61", "--flat"}, "Db ma", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const nlohmann::json j = recognise(c.args);
        EXPECT_EQ(j["text"], c.text);
        EXPECT_EQ(j["type_index"], c.typeIndex);
        EXPECT_FALSE(j["user"].get<bool>());
        // Whatever the mode, the recognised chord is voiced with at least three notes.
        EXPECT_GE(j["voiced"].size(), 3u);
    }
}

TEST(RecogniseCli, StraightKeepsSixNotesAsAUserChord)
{
    // Straight mode turns seven keys into six voices. 47 is dropped, the rest come back highest
    // first, and the chord is marked as a user chord named E user.
    const nlohmann::json j = recognise({"--mode", "straight", "40", "47", "52", "55", "59", "64", "67"});
    EXPECT_TRUE(j["user"].get<bool>());
    EXPECT_EQ(j["text"], "E user");
    EXPECT_EQ(j["voiced"], nlohmann::json::parse("[67, 64, 59, 55, 52, 40]"));
    EXPECT_EQ(j["position"], "G5");
}

TEST(RecogniseCli, BadInputExitsWithTwo)
{
    // An unknown mode, a mode with no notes, a note above 127, and notes without --mode must all
    // fail.
    const std::vector<std::vector<std::string>> cases = {
        {"--mode", "sideways", "60"},
        {"--mode", "root"},
        {"--mode", "root", "128"},
        {"60", "64"},
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "recognise");
        SCOPED_TRACE(::testing::PrintToString(args));
        const test::CliResult r = test::runCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace
} // namespace ptx
