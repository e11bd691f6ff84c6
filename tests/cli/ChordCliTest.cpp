/*
 * Drives the chord subcommand through the real binary and checks both its JSON fields and its
 * human output. A chord is named either by numeric root and type codes or by a symbol such as
 * Dbm7, and both spellings must give identical JSON. With --voice, --up, --down, --target or --set
 * the command also places the chord on the neck. With --diagram it draws fret grids, whose text
 * must match the last code block of docs/voicing.md. Each bad input must end with exit code 2,
 * nothing on stdout and exactly one line on stderr.
 */
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace ptx {
namespace {

// Puts the subcommand first and --json last, so callers pass only the chord's own arguments. A
// nonzero exit is reported with stderr, but the output is still parsed, so a run that prints
// nothing also makes json::parse throw.
nlohmann::json chordJson(std::vector<std::string> args)
{
    args.insert(args.begin(), "chord");
    args.emplace_back("--json");
    const test::CliResult result = test::runCli(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

TEST(ChordCli, DbMinorSeventh)
{
    // Root code 56002 with type code 22104 must name Db m7, the type row at index 39. Without a
    // slash bass, the bass is null and the slash text is empty.
    const nlohmann::json j = chordJson({"--root", "56002", "--type", "22104"});
    EXPECT_EQ(j["text"], "Db m7");
    EXPECT_EQ(j["root"], "Db");
    EXPECT_TRUE(j["bass"].is_null());
    EXPECT_EQ(j["type_index"], 39);
    EXPECT_EQ(j["code"], 22104);
    EXPECT_EQ(j["display_name"], "m.7");
    EXPECT_EQ(j["plain_type"], "m7");
    EXPECT_EQ(j["slash"], "");
    EXPECT_EQ(j["staff_step"], 0xFFFE); // no position note before voicing
    // The record is compared byte for byte as hex, so any change in how the chord is stored breaks
    // this check. The stream is checked only by length: 52 bytes at two hex digits each is 104
    // characters.
    EXPECT_EQ(j["record_hex"], "2700ffffffff0100000081ff0000000000000700000081ff0000000000000700000005000000");
    EXPECT_EQ(j["stream_hex"].get<std::string>().size(), 2u * 52u);
}

TEST(ChordCli, MajorTriadIsRowZeroAndSlashBassShows)
{
    // The major triad is type row 0. Its display name is a single blank, while its text still
    // reads "C ma".
    const nlohmann::json major = chordJson({"--root", "56000", "--type", "21101"});
    EXPECT_EQ(major["text"], "C ma");
    EXPECT_EQ(major["type_index"], 0);
    EXPECT_EQ(major["display_name"], " ");

    const nlohmann::json slash = chordJson({"--root", "56000", "--type", "21101", "--bass", "56010"});
    EXPECT_EQ(slash["bass"], "G");
    EXPECT_EQ(slash["slash"], "/G");

    // Bass code 56017 is the one the bad-code cases below reject as a root; given as a bass, it
    // leaves the bass null instead of failing.
    const nlohmann::json none = chordJson({"--root", "56000", "--type", "21101", "--bass", "56017"});
    EXPECT_TRUE(none["bass"].is_null());
}

TEST(ChordCli, HumanOutputNamesTheChord)
{
    // Without --json the first line is the chord's text with its slash bass, and the display name
    // appears later in quotes.
    const test::CliResult r = test::runCli({"chord", "--root", "56008", "--type", "21103", "--bass", "56001"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "F# 7/C");
    EXPECT_NE(r.out.find("\".7\""), std::string::npos);
}

TEST(ChordCli, BadCodesExitWithTwo)
{
    // Each case breaks one rule: a root outside the accepted codes, a type code below or above the
    // accepted range, a type code in range with no matching row, a bass past the accepted codes, a
    // root given as a name instead of a code, or no root at all.
    const std::vector<std::vector<std::string>> cases = {
        {"--root", "56017", "--type", "21101"},                   // "None" is no root
        {"--root", "55999", "--type", "21101"},
        {"--root", "56000", "--type", "19999"},
        {"--root", "56000", "--type", "25500"},
        {"--root", "56000", "--type", "21199"},                   // in range, but no type has it
        {"--root", "56000", "--type", "21101", "--bass", "56018"},
        {"--root", "C", "--type", "21101"},
        {"--type", "21101"},
    };
    // args is taken by value so the subcommand can be put in front without changing the table.
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "chord");
        const test::CliResult r = test::runCli(args);
        std::string line;
        // Joins the arguments with blanks so that a failing case names its own command line.
        for (const std::string& a : args)
            line += a + ' ';
        SCOPED_TRACE(line);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty());
        // Exactly one newline on stderr: the error is a single line, not a usage text.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ChordCli, SymbolFormNamesTheSameChord)
{
    // The symbol form must give JSON identical in every field to the code form of the same chord.
    const nlohmann::json bySymbol = chordJson({"Dbm7"});
    const nlohmann::json byCodes = chordJson({"--root", "56002", "--type", "22104"});
    EXPECT_EQ(bySymbol, byCodes);
    EXPECT_EQ(chordJson({"F#7b9"})["text"], "F# 7b9");
    EXPECT_EQ(chordJson({"C/G"})["slash"], "/G");
    // No chord is entered as N.C. and reads back as NC. in the text.
    EXPECT_EQ(chordJson({"N.C."})["text"], "NC.");
}

// The voiced pitches as MIDI note numbers, highest first.
std::vector<int> voiced(const nlohmann::json& j)
{
    return j["voiced"].get<std::vector<int>>();
}

TEST(ChordCli, VoicingAtTheDefaultPositionAndAlongTheNeck)
{
    const nlohmann::json c = chordJson({"C", "--voice"});
    // Pitches run from the high E string down. 64 is the open high E, and 48 is fret 3 on the A
    // string, 45 + 3. The strings array below uses the same order, with string 0 on top.
    EXPECT_EQ(voiced(c), (std::vector<int>{64, 60, 55, 52, 48}));
    EXPECT_EQ(c["position_pitch"], 64);
    EXPECT_EQ(c["position"], "E5");
    EXPECT_EQ(c["bass_pitch"], -1);
    EXPECT_EQ(c["bass_mark"], nlohmann::json::parse("[0, 0, 0, 0, 0]"));
    // The fret string reads the other way, low E first: x mutes the low E, then A 3, D 2, G 0, B
    // 1, high E 0.
    EXPECT_EQ(c["frets"], "x32010");
    EXPECT_EQ(c["strings"], nlohmann::json::parse(R"([{"string": 0, "fret": 0, "pitch": 64},
        {"string": 1, "fret": 1, "pitch": 60}, {"string": 2, "fret": 0, "pitch": 55},
        {"string": 3, "fret": 2, "pitch": 52}, {"string": 4, "fret": 3, "pitch": 48}])"));
    EXPECT_EQ(c["alternate_bass"], 43); // Bass II: G on the low E
    EXPECT_EQ(c["strings_below"], 6);
    EXPECT_EQ(c["staff_step"], 0); // the position note now exists: E5

    // One step up from the default position 64 gives 67, one step down still gives 64, and
    // --target sets the position pitch directly.
    EXPECT_EQ(chordJson({"C", "--up", "1"})["position_pitch"], 67);
    EXPECT_EQ(chordJson({"C", "--down", "1"})["position_pitch"], 64);
    EXPECT_EQ(chordJson({"C", "--target", "72"})["position_pitch"], 72);

    const nlohmann::json slash = chordJson({"C/G", "--voice"});
    // A slash bass adds a sixth voice under the chord: G at 43 is fret 3 on the low E, which is no
    // longer muted. bass_mark flags that added string with 2.
    EXPECT_EQ(voiced(slash), (std::vector<int>{64, 60, 55, 52, 48, 43}));
    EXPECT_EQ(slash["bass_pitch"], 43);
    EXPECT_EQ(slash["bass_mark"], nlohmann::json::parse("[0, 0, 0, 0, 0, 2]"));
    EXPECT_EQ(slash["frets"], "332010");
}

TEST(ChordCli, SetChangesKnobsForTheRun)
{
    // Four strings: C as x3x010; the doubled third: G as 320003.
    EXPECT_EQ(chordJson({"C", "--voice", "--set", "admd=1"})["frets"], "x3x010");
    // By default G frets the B string at 3; with vcd3=1 that string plays open instead.
    EXPECT_EQ(chordJson({"G", "--voice"})["frets"], "320033");
    EXPECT_EQ(chordJson({"G", "--voice", "--set", "vcd3=1"})["frets"], "320003");
    // mlps sets the position pitch for this run alone; 67 matches one step of --up.
    EXPECT_EQ(chordJson({"C", "--voice", "--set", "mlps=67"})["position_pitch"], 67);
}

TEST(ChordCli, DiagramsOfSeveralChords)
{
    // Each symbol after --diagram prints one block. The block holds a name line, the string
    // header, the open and muted row, the nut, four fret rows with * for fingers, then the fret
    // string with the note names low to high, and finally a blank line.
    const test::CliResult r = test::runCli({"chord", "--diagram", "C", "D"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = "C\n"
                                 "      E A D G B E\n"
                                 "      x     o   o \n"
                                 "      ===========\n"
                                 "      | | | | * |\n"
                                 "      | | * | | |\n"
                                 "      | * | | | |\n"
                                 "      | | | | | |\n"
                                 "      x32010  C3 E3 G3 C4 E4\n"
                                 "\n"
                                 "D\n"
                                 "      E A D G B E\n"
                                 "      x x o       \n"
                                 "      ===========\n"
                                 "      | | | | | |\n"
                                 "      | | | * | *\n"
                                 "      | | | | * |\n"
                                 "      | | | | | |\n"
                                 "      xx0232  D3 A3 D4 F#4\n"
                                 "\n";
    EXPECT_EQ(r.out, expected);
    // With --json, several chords give a JSON array in the order of the arguments.
    const nlohmann::json both = nlohmann::json::parse(test::runCli({"chord", "--voice", "--json", "C", "D"}).out);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1]["frets"], "xx0232");
    EXPECT_EQ(both[1]["alternate_bass"], 45); // Bass II: the open A
}

// docs/voicing.md shows the grips of the common chords as the command draws
// them; the page must say what the program does.
TEST(ChordCli, TheVoicingPageShowsTheGripsTheProgramPlays)
{
    // PTX_SOURCE_DIR points at the source tree, so the page is read from its docs folder.
    std::ifstream in(std::string(PTX_SOURCE_DIR) + "/docs/voicing.md");
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // rfind on the fence finds the closing one. Searching back from one character before it for a
    // fence followed by a newline finds the opening fence of that same block, so only the last
    // code block on the page is compared. A missing page or one with no fences leaves open at
    // npos.
    const std::size_t open = page.rfind("```\n", page.rfind("```") - 1);
    ASSERT_NE(open, std::string::npos);
    // Skips the four characters of the opening fence and its newline, and stops just before the
    // closing fence.
    const std::string shown = page.substr(open + 4, page.rfind("```") - open - 4);
    const test::CliResult r = test::runCli(
        {"chord", "--diagram", "C", "G", "D", "A", "E", "F", "Am", "Em", "Dm", "B7", "C7", "Bb", "F#m7b5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The output ends with the blank line after the last diagram. Dropping its final newline
    // leaves exactly the text that stands before the closing fence.
    EXPECT_EQ(shown, r.out.substr(0, r.out.size() - 1)) << "regenerate the diagrams in docs/voicing.md";
}

TEST(ChordCli, BadSymbolsAndSettingsExitWithTwo)
{
    // The cases are: an unreadable symbol, a symbol together with codes, an unknown knob, a
    // setting with no value, a setting with a non-numeric value, USER given to --set, a target
    // pitch past 127, --up together with --down, and a negative step.
    const std::vector<std::vector<std::string>> cases = {
        {"Cxyz"},
        {"C", "--root", "56000", "--type", "21101"},
        {"C", "--set", "zzzz=1"},
        {"C", "--set", "mlps"},
        {"C", "--set", "mlps=high"},
        {"C", "--set", "USER=1"},
        {"C", "--target", "128"},
        {"C", "--up", "1", "--down", "1"},
        {"C", "--up", "-1"},
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "chord");
        const test::CliResult r = test::runCli(args);
        // PrintToString shows the whole argument vector of a failing case.
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The error line quotes the symbol that could not be read.
    EXPECT_NE(test::runCli({"chord", "Cxyz"}).err.find("\"Cxyz\""), std::string::npos);
}

} // namespace
} // namespace ptx
