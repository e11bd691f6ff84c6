// plektora strum, run as a user runs it.

#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ptx {
namespace {

// Runs `plektora strum` with the given arguments plus --json and parses the output; an empty
// output parses as an empty object, so a failed run shows as the exit-code expectation and missing
// fields rather than as a parse error.
nlohmann::json strumJson(std::vector<std::string> args)
{
    args.insert(args.begin(), "strum");
    args.emplace_back("--json");
    const test::CliResult result = test::runCli(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return nlohmann::json::parse(result.out.empty() ? "{}" : result.out);
}

std::vector<int> field(const nlohmann::json& notes, const char* name)
{
    std::vector<int> out;
    for (const nlohmann::json& n : notes)
        out.push_back(n[name].get<int>());
    return out;
}

TEST(StrumCli, SixVoiceDownStrumWithTheDefaults)
{
    // The voicing lists the top string first; the notes come out lowest string first (string 5,
    // pitch 40) for this down stroke.
    const nlohmann::json j = strumJson({"--voicing", "64,59,56,52,47,40", "--stroke", "17", "--velocity", "100"});
    EXPECT_EQ(j["strum_ms"], 20);
    const nlohmann::json& notes = j["notes"];
    // A 20 ms strum over six strings leaves five gaps: 20 / 5 = 4 ms between onsets.
    EXPECT_EQ(field(notes, "t"), (std::vector<int>{0, 4, 8, 12, 16, 20}));
    EXPECT_EQ(field(notes, "string"), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(field(notes, "pitch"), (std::vector<int>{40, 47, 52, 56, 59, 64}));
    // The velocity climbs from 70 to the given 100 on the fourth note, then falls back to 90 on
    // the top string.
    EXPECT_EQ(field(notes, "velocity"), (std::vector<int>{70, 80, 90, 100, 95, 90}));
    EXPECT_EQ(field(notes, "channel"), (std::vector<int>(6, 0)));
    EXPECT_EQ(field(notes, "length"), (std::vector<int>(6, -1)));
}

TEST(StrumCli, SettingsAndTheTimeSinceThePreviousStroke)
{
    // With these two settings, 100 ms since the previous stroke halves the strum from 20 to 10 ms,
    // and 101 ms leaves it at 20.
    const std::vector<std::string> base = {"--voicing", "64,59,56,52,47,40", "--stroke", "17", "--velocity", "100",
        "--set", "ARf_=1", "--set", "ARfp=50"};
    EXPECT_EQ(strumJson(base)["strum_ms"], 20) << "no previous stroke: not fast";
    std::vector<std::string> fast = base;
    fast.insert(fast.end(), {"--previous-ms", "100"});
    EXPECT_EQ(strumJson(fast)["strum_ms"], 10);
    std::vector<std::string> slow = base;
    slow.insert(slow.end(), {"--previous-ms", "101"});
    EXPECT_EQ(strumJson(slow)["strum_ms"], 20);
}

TEST(StrumCli, SequenceListsTheNoteOffsEachStrokeCauses)
{
    // Each --strokes item is stroke@time; the note list mixes note-ons and note-offs, the offs
    // marked with "off": true.
    const nlohmann::json j = strumJson({"--voicing", "64,59,56,52,47,40", "--strokes", "17@0 18@250 19@500"});
    ASSERT_EQ(j["strokes"].size(), 3u);
    EXPECT_EQ(j["strokes"][1]["t"], 250);
    EXPECT_EQ(j["strokes"][2]["strum_ms"], 5);
    const nlohmann::json& notes = j["notes"];
    // The up stroke at 250 starts on the top string: its old note ends first.
    std::size_t at250 = 0;
    while (at250 < notes.size() && notes[at250]["t"] != 250)
        ++at250;
    ASSERT_LT(at250 + 1, notes.size());
    // At one time, the off of the held 64 comes before the new 64 is struck; in the other order
    // the off would end the note just struck.
    EXPECT_EQ(notes[at250]["off"], true);
    EXPECT_EQ(notes[at250]["pitch"], 64);
    EXPECT_FALSE(notes[at250 + 1].contains("off"));
    EXPECT_EQ(notes[at250 + 1]["pitch"], 64);
    // The muted stroke's notes (length 0) end at the very time they start.
    int mutedOns = 0, mutedOffsRightAway = 0;
    // Every note-on at 500 or later belongs to stroke 19: it plays three notes here, each with
    // length 0, and each needs an off after it at the same pitch and time.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i]["t"] < 500 || notes[i].contains("off"))
            continue;
        ++mutedOns;
        EXPECT_EQ(notes[i]["length"], 0);
        for (std::size_t k = i + 1; k < notes.size(); ++k)
            if (notes[k].contains("off") && notes[k]["pitch"] == notes[i]["pitch"] && notes[k]["t"] == notes[i]["t"])
                ++mutedOffsRightAway;
    }
    EXPECT_EQ(mutedOns, 3);
    EXPECT_EQ(mutedOffsRightAway, 3);
}

TEST(StrumCli, ChordSymbolIsVoicedFirst)
{
    const nlohmann::json j = strumJson({"--chord", "C", "--stroke", "17", "--velocity", "90"});
    // Whatever voicing the chord gets, every pitch class must be C, E or G (0, 4, 7).
    ASSERT_GE(j["notes"].size(), 3u);
    for (const nlohmann::json& n : j["notes"])
        EXPECT_TRUE(n["pitch"].get<int>() % 12 == 0 || n["pitch"].get<int>() % 12 == 4 || n["pitch"].get<int>() % 12 == 7);
}

TEST(StrumCli, HumanReadableListing)
{
    // Without --json the listing is text that names the stroke in quotes and mentions the strum
    // time.
    const test::CliResult r = test::runCli({"strum", "--voicing", "64,59", "--stroke", "19", "--velocity", "90"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"Mute Down\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("strum time"), std::string::npos) << r.out;
}

TEST(StrumCli, BadInputExitsWithTwo)
{
    // One fault per case: an unknown stroke, a voicing rising from low to high, a non-number,
    // eight strings, both or neither of voicing and chord, velocity 0, a negative time, a missing
    // time, both stroke options, an unreadable chord, an unknown setting.
    const std::vector<std::vector<std::string>> cases = {
        {"strum", "--voicing", "64,59", "--stroke", "99"},
        {"strum", "--voicing", "40,64", "--stroke", "17"},
        {"strum", "--voicing", "64,x", "--stroke", "17"},
        {"strum", "--voicing", "70,69,68,67,66,65,64,63", "--stroke", "17"},
        {"strum", "--voicing", "64", "--chord", "C", "--stroke", "17"},
        {"strum", "--stroke", "17"},
        {"strum", "--voicing", "64", "--stroke", "17", "--velocity", "0"},
        {"strum", "--voicing", "64", "--strokes", "17@-5"},
        {"strum", "--voicing", "64", "--strokes", "17"},
        {"strum", "--voicing", "64", "--stroke", "17", "--strokes", "17@0"},
        {"strum", "--chord", "Xq7", "--stroke", "17"},
        {"strum", "--voicing", "64", "--stroke", "17", "--set", "nope=1"},
    };
    for (const auto& args : cases) {
        const test::CliResult r = test::runCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args[2] << " " << args[3] << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

} // namespace
} // namespace ptx
