// The song commands of `plektora` (render, convert, song info), run as a
// user would against the factory library the build compiled; the MIDI files
// are read back by mido, the audio files by a reader of our own.

#include "tests/cli/RunCli.h"
#include "tests/support/MidoReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>
#include <set>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Rendering a whole song under the sanitizers takes a while.
constexpr int kRenderSeconds = 240;

// Fixture shared by the song tests. Each test works in its own folder, and every command goes
// through run, so it reads the factory library and keeps its user banks in that folder.
class SongCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the test and emptied first, so files left by an earlier run of
        // the same test cannot satisfy a check such as wrong.mid not existing.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(PTX_TEST_TMP) / "song_cli" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    CliResult run(std::vector<std::string> args)
    {
        // The library and user-bank options are appended after the test's own arguments, and the
        // long timeout covers whole-song renders.
        args.insert(args.end(), {"--data-dir", PTX_FACTORY_DATA_DIR, "--user-file", (dir / "UserBanks.db").string()});
        return runCli(args, kRenderSeconds);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::string write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the text exactly as given, newlines included.
        std::ofstream(dir / name, std::ios::binary) << text;
        return path(name);
    }

    // Path to a shipped example chart in the source tree.
    static std::string example(const std::string& name) { return std::string(PTX_SOURCE_DIR) + "/examples/" + name; }

public:
    // Public so that the free function readWav can reuse it. A file that cannot be opened gives an
    // empty vector.
    static std::vector<char> bytesOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Bad input: exit 2 and exactly one line on stderr.
    void expectBadInput(const std::vector<std::string>& args, const std::string& part)
    {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }

protected:
    // The current test's working folder, set in SetUp.
    fs::path dir;
};

// The messages of a rendered file as mido reads them.
std::vector<MidoMessage> messagesOf(const std::string& file)
{
    return readMidoMessages(file);
}

// Keeps channel messages only, status bytes 0x80 to 0xEF. Meta events (0xFF), SysEx (0xF0) and
// messages with no bytes are left out.
std::vector<MidoMessage> channelMessages(const std::vector<MidoMessage>& all)
{
    std::vector<MidoMessage> out;
    for (const MidoMessage& m : all)
        if (!m.bytes.empty() && m.bytes[0] >= 0x80 && m.bytes[0] < 0xF0)
            out.push_back(m);
    return out;
}

// The file's length in seconds, as mido computes it.
double midoLength(const std::string& file)
{
    // Asks mido itself for the playing time, so tempo and meter events are checked by an
    // independent reader. stod reads the number printed on stdout.
    const ProgramResult r =
        runProgram("/usr/bin/python3", {"-c", "import mido,sys; print(mido.MidiFile(sys.argv[1]).length)", file}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::stod(r.out);
}

// Note-ons with a velocity, as mido read them.
int noteOnsIn(const json& messages)
{
    // A note-on with velocity 0 counts as a note-off in MIDI, so only velocities above 0 are
    // counted.
    return int(std::count_if(messages.begin(), messages.end(), [](const json& m) {
        const auto& b = m["bytes"];
        return b.size() == 3 && (b[0].get<int>() & 0xF0) == 0x90 && b[2].get<int>() > 0;
    }));
}

TEST_F(SongCli, EveryExampleRendersToAFileMidoReads)
{
    std::vector<fs::path> examples;
    for (const auto& entry : fs::directory_iterator(fs::path(PTX_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".txt")
            examples.push_back(entry.path());
    // At least eight example charts must exist, so an empty or moved examples folder fails instead
    // of passing with nothing checked.
    EXPECT_GE(examples.size(), 8u);
    for (const fs::path& file : examples) {
        SCOPED_TRACE(file.filename().string());
        const std::string out = path(file.stem().string() + ".mid");
        const CliResult r = run({"render", file.string(), "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json messages = json::parse(runMidoDump(out));
        // More than a hundred sounding notes per example shows that a whole song was rendered, not
        // just a setup.
        EXPECT_GT(noteOnsIn(messages), 100);
    }
}

TEST_F(SongCli, InfoDescribesTheChartAsJson)
{
    // The chart has two 4/4 measures, then part A starting pattern #1901 in 3/4, then G and a
    // repeat sign: four measures in all.
    const std::string chart = write("road.txt", "title: Road\ntempo: 96\nstyle: Country Boom-Chuck\n"
                                                "| G . C . | D7 |\npart: A\npattern: #1901\nmeter: 3/4\n| G | %\n");
    const CliResult r = run({"song", "info", chart, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["title"], "Road");
    EXPECT_EQ(j["tempo"], 96);
    EXPECT_EQ(j["songLength"], 4);
    // A 4/4 measure is 960 ticks and a 3/4 measure 720, so the song ends at 1920 + 1440 = 3360.
    EXPECT_EQ(j["endTick"], 2 * 960 + 2 * 720);
    // Each meter entry records the measure and tick where it starts; the division follows the
    // beats here, 4 and then 3.
    EXPECT_EQ(j["meters"], json::parse(R"([{"measure":0,"beats":4,"beatValue":4,"division":4,"tick":0},
                                           {"measure":2,"beats":3,"beatValue":4,"division":3,"tick":1920}])"));
    EXPECT_EQ(j["parts"], json::parse(R"([{"measure":2,"label":"A","tick":1920}])"));
    ASSERT_EQ(j["chords"].size(), 5u); // "%" places G again
    EXPECT_EQ(j["chords"][1]["measure"], 0);
    // In G . C . each slot is 240 ticks, so C in slot 2, counted from 0, starts at 480.
    EXPECT_EQ(j["chords"][1]["slot"], 2);
    EXPECT_EQ(j["chords"][1]["tick"], 480);
    // The G placed by % opens the fourth measure, one 3/4 measure after the meter change at 1920.
    EXPECT_EQ(j["chords"][4]["tick"], 1920 + 720);
    ASSERT_EQ(j["patterns"].size(), 2u);
    // The style's own pattern, 1501 here, plays from tick 0 until the chart names #1901 at measure
    // 2.
    EXPECT_EQ(j["patterns"][0]["id"], 1501);
    EXPECT_EQ(j["patterns"][0]["style"], "Country Boom-Chuck");
    EXPECT_EQ(j["patterns"][0]["length"], 1920);
    EXPECT_EQ(j["patterns"][1]["id"], 1901);
    EXPECT_EQ(j["patterns"][1]["measure"], 2);
    EXPECT_EQ(j["patterns"][1]["tick"], 1920);
    // A pattern's length is the ticks it covers: two 4/4 measures make 1920 and two 3/4 measures
    // make 1440, so the last pattern ends where the song does.
    EXPECT_EQ(j["patterns"][1]["length"], 1440);
    EXPECT_EQ(j["patternEndTick"], 1920 + 1440);

    const CliResult text = run({"song", "info", chart});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("song length: 4 measures"), std::string::npos) << text.out;
}

TEST_F(SongCli, ConvertedFilesRenderTheSameBytesAsTheTextChart)
{
    const std::string chart = example("harbour-lights.txt");
    // The same Knob setting is given to every render here, so converted files are compared under a
    // setting other than the defaults.
    ASSERT_EQ(run({"render", chart, "-o", path("direct.mid"), "--set", "CBkp=1"}).exitCode, 0);
    for (const char* kind : {".ptx", ".cht"}) {
        SCOPED_TRACE(kind);
        const std::string converted = path(std::string("converted") + kind);
        const CliResult c = run({"convert", chart, "-o", converted});
        ASSERT_EQ(c.exitCode, 0) << c.err;
        const std::string midi = path(std::string("via") + kind + ".mid");
        const CliResult r = run({"render", converted, "-o", midi, "--set", "CBkp=1"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The MIDI rendered from each converted file must match the direct render byte for byte.
        EXPECT_EQ(bytesOf(midi), bytesOf(path("direct.mid")));
        // The converted file describes the same chart.
        EXPECT_EQ(json::parse(run({"song", "info", converted, "--json"}).out),
                  json::parse(run({"song", "info", chart, "--json"}).out));
    }
}

TEST_F(SongCli, ProgressDrawsABarToTheEnd)
{
    const std::string chart = write("short.txt", "style: Folk Strum\n| G | C | D | G |\n");
    const CliResult r = run({"render", chart, "-o", path("short.mid"), "--progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The progress bar is drawn on stderr and must reach 100%.
    EXPECT_NE(r.err.find("] 100%"), std::string::npos) << r.err;
}

TEST_F(SongCli, BadInputIsOneLineAndWritesNothing)
{
    const std::string wrong = write("wrong.txt", "title: Wrong\n\n| G | G C D |\n");
    // The measure G C D sits on the chart's third line, after the title and a blank line, starting
    // at the seventh character. Its three chords do not split the measure evenly.
    expectBadInput({"render", wrong, "-o", path("wrong.mid")}, "wrong.txt: line 3, column 7: 3 chords do not divide");
    // A failed render leaves no output file behind.
    EXPECT_FALSE(fs::exists(path("wrong.mid")));
    expectBadInput({"render", write("style.txt", "style: Nope\n| C |"), "-o", path("x.mid")},
                   "line 1, column 1: no style \"Nope\"");
    expectBadInput({"song", "info", write("notes.doc", "| C |")}, "unknown kind of file");
    expectBadInput({"song", "info", path("missing.txt")}, "missing.txt");
    expectBadInput({"song", "info", write("damaged.ptx", "\x07\x00")}, "damaged.ptx");
    // convert writes only .ptx or .cht, so a .txt target is refused.
    expectBadInput({"convert", example("wagon-road.txt"), "-o", path("out.txt")}, "a song (.ptx) or a chart (.cht)");
    expectBadInput({"render", example("wagon-road.txt"), "-o", path("k.mid"), "--set", "Zzzz=1"}, "Zzzz");
}


TEST_F(SongCli, RenderPlaysAtTheChartsTempoAndMeter)
{
    const std::string out = path("waltz.mid");
    ASSERT_EQ(run({"render", example("river-waltz.txt"), "-o", out}).exitCode, 0);
    // Track 0 is the conductor track; title, tempo and meter must all stand at tick 0.
    const auto conductor = ofTrack(messagesOf(out), 0);
    const auto has = [&](const std::vector<int>& bytes) {
        return std::any_of(conductor.begin(), conductor.end(),
                           [&](const MidoMessage& m) { return m.tick == 0 && m.bytes == bytes; });
    };
    const std::string title = "River Waltz";
    // The track name meta event is FF 03, the length, then the title's characters.
    std::vector<int> name{0xFF, 0x03, int(title.size())};
    name.insert(name.end(), title.begin(), title.end());
    EXPECT_TRUE(has(name));
    EXPECT_TRUE(has({0xFF, 0x51, 0x03, 0x06, 0xEF, 0x91})); // 454545 µs a quarter: 132 bpm
    EXPECT_TRUE(has({0xFF, 0x58, 0x04, 3, 2, 24, 8}));      // 3/4
    const int measures = json::parse(run({"song", "info", example("river-waltz.txt"), "--json"}).out)["songLength"];
    // Each 3/4 measure is three beats at 132 bpm, so 32 measures would give 32 times 3 times 60 /
    // 132, about 43.6 seconds; mido must agree within one percent.
    const double expected = measures * 3 * 60.0 / 132.0;
    EXPECT_NEAR(midoLength(out), expected, expected / 100);

    // A meter change stands at its measure's tick.
    const std::string highway = path("highway.mid");
    ASSERT_EQ(run({"render", example("highway-song.txt"), "-o", highway}).exitCode, 0);
    const auto meters = ofTrack(messagesOf(highway), 0);
    // A chart that changes meter must put at least three time signature events (type 0x58) in the
    // conductor track.
    EXPECT_GE(std::count_if(meters.begin(), meters.end(),
                            [](const MidoMessage& m) { return m.bytes.size() > 3 && m.bytes[1] == 0x58; }),
              3);
}

// A strum's strings leave milliseconds apart: at half the tempo the same
// milliseconds are half as many ticks.
TEST_F(SongCli, StrumMillisecondsFollowTheTempo)
{
    // Renders the same chart at the given tempo and returns the note-ons of track 1 in order.
    const auto notesAt = [&](int bpm) {
        const std::string chart =
            write("t" + std::to_string(bpm) + ".txt", "tempo: " + std::to_string(bpm) + "\nstyle: Pop 8ths\n| G | C D |\n");
        const std::string out = path(std::to_string(bpm) + ".mid");
        EXPECT_EQ(run({"render", chart, "-o", out}).exitCode, 0);
        std::vector<MidoMessage> ons;
        for (const MidoMessage& m : ofTrack(messagesOf(out), 1))
            if (m.isNoteOn())
                ons.push_back(m);
        return ons;
    };
    const auto slow = notesAt(60), fast = notesAt(120);
    ASSERT_EQ(slow.size(), fast.size());
    ASSERT_GT(slow.size(), 20u);
    int spread = 0;
    for (std::size_t i = 1; i < slow.size(); ++i) {
        // Beats stand on the same ticks; the strings' offsets within a strum halve.
        const int slowGap = slow[i].tick - slow[i - 1].tick, fastGap = fast[i].tick - fast[i - 1].tick;
        // The 60-tick cutoff separates beat steps from the small gaps between a strum's strings.
        // For example, a 10-tick gap at 60 bpm must be 20 ticks, plus or minus 1, at 120 bpm.
        if (slowGap >= 60)
            continue;
        EXPECT_NEAR(fastGap, 2 * slowGap, 1) << "note " << i;
        spread += fastGap;
    }
    // Requires that some small gaps were compared at all; if every gap were skipped, the loop
    // would check nothing.
    EXPECT_GT(spread, 20);
}

TEST_F(SongCli, TheOutputSetupComesFirst)
{
    const std::string chart = example("wagon-road.txt");
    // Renders with the extra options into the same file each time and returns the first channel
    // message of track 1.
    const auto firstOf = [&](std::vector<std::string> extra) {
        const std::string out = path("setup.mid");
        std::vector<std::string> args{"render", chart, "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return channelMessages(ofTrack(messagesOf(out), 1)).front();
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<int> first;
    };
    // --program counts from one while the byte counts from zero, so --program 1 gives C0 00.
    // CWch=3 moves the program change to C2, the third channel.
    const Case cases[] = {
        {{}, {0xC0, 25}},                        // General MIDI's steel-string guitar
        {{"--set", "CBpr=24"}, {0xC0, 24}},      // the program Knob
        {{"--program", "1"}, {0xC0, 0}},
        {{"--set", "CWch=3"}, {0xC2, 25}},       // on the output channel
        {{"--set", "CBbk=5"}, {0xB0, 0, 5}},     // a bank comes before its program
        {{"--no-program", "--set", "CBvo=90"}, {0xB0, 7, 90}},
    };
    for (const Case& c : cases) {
        const MidoMessage first = firstOf(c.args);
        EXPECT_EQ(first.tick, 0);
        // The argument count tells the cases apart on failure.
        EXPECT_EQ(first.bytes, c.first) << c.args.size();
    }
    // With --no-program and no other setup, the track starts straight with a note.
    EXPECT_TRUE(firstOf({"--no-program"}).isNoteOn());
}

// --plain: the plug-in's export. Nothing in the first track, no setup, the
// strum at 120 bpm: for a chart at 120 its notes are the player's file's.
TEST_F(SongCli, PlainIsThePluginsExport)
{
    const std::string chart = write("plain.txt", "tempo: 120\nstyle: Folk Strum\n| G | C | D7 | G |\n");
    // CBpr=3 is given on the plain render to show that --plain writes no program change even when
    // a program Knob is set.
    ASSERT_EQ(run({"render", chart, "-o", path("plain.mid"), "--plain", "--set", "CBpr=3"}).exitCode, 0);
    ASSERT_EQ(run({"render", chart, "-o", path("player.mid"), "--no-program"}).exitCode, 0);
    const auto plain = messagesOf(path("plain.mid"));
    const auto conductor = ofTrack(plain, 0);
    // The first track holds nothing but its End of Track event.
    ASSERT_EQ(conductor.size(), 1u);
    EXPECT_TRUE(conductor[0].isEndOfTrack());
    const auto notes = channelMessages(ofTrack(plain, 1));
    const auto player = channelMessages(ofTrack(messagesOf(path("player.mid")), 1));
    // Same count, ticks and bytes, message for message.
    ASSERT_EQ(notes.size(), player.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].tick, player[i].tick);
        EXPECT_EQ(notes[i].bytes, player[i].bytes);
    }
}

// A text chart is voiced with the Knobs of the run; a song keeps the
// voicings it stores unless --revoice voices them again.
TEST_F(SongCli, KnobsAreInForceWhenChordsAreVoiced)
{
    const std::string chart = example("wagon-road.txt");
    const auto notes = [&](const std::string& input, std::vector<std::string> extra) {
        const std::string out = path("v.mid");
        std::vector<std::string> args{"render", input, "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(run(args).exitCode, 0);
        std::multiset<int> pitches;
        for (const MidoMessage& m : ofTrack(messagesOf(out), 1))
            if (m.isNoteOn())
                pitches.insert(m.bytes[1]);
        return pitches;
    };
    // The position note aims the voicings higher; aimed lower it needs the
    // upper voices' floor (ml1s, 64) lowered with it.
    const auto plain = notes(chart, {});
    // Text charts are voiced with the run's Knobs, so moving the position note alone changes the
    // pitches.
    EXPECT_NE(notes(chart, {"--set", "mlps=76"}), plain);
    EXPECT_NE(notes(chart, {"--set", "mlps=52", "--set", "ml1s=52"}), plain);

    // A refresh voices each chord again at its own position, within the
    // range the Knobs allow now: raise the upper voices' floor.
    const std::string song = path("road.ptx");
    ASSERT_EQ(run({"convert", chart, "-o", song}).exitCode, 0);
    // A stored song keeps its voicings, so a Knob change without --revoice gives the same notes as
    // the default render.
    EXPECT_EQ(notes(song, {"--set", "ml1s=76"}), plain);
    EXPECT_NE(notes(song, {"--set", "ml1s=76", "--revoice"}), plain);
    // Revoicing with the default Knobs reproduces the stored voicings.
    EXPECT_EQ(notes(song, {"--revoice"}), plain);
}

TEST_F(SongCli, InfoCountsMeasuresFromOne)
{
    const std::string chart = write("count.txt", "style: Folk Strum\n| G | C |\npart: B\n| D . G . |\n");
    const CliResult r = run({"song", "info", chart});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("measure     3  tick     1920  A"), std::string::npos) << r.out; // parts count A, B, ...
    // Measure 3 slot 3 in text is measure index 2 and slot index 2: 1920 + 2 times 240 = 2400.
    EXPECT_NE(r.out.find("3.3   tick     2400  G"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1.1   tick        0  G"), std::string::npos) << r.out;
    const json j = json::parse(run({"song", "info", chart, "--json"}).out);
    // The JSON states that its counts start at 0, so the part shown at measure 3 in text is at
    // measure 2 here.
    EXPECT_EQ(j["indexesFrom"], 0);
    EXPECT_EQ(j["parts"][0]["measure"], 2);
}

// Usage errors and files that cannot be written: exit 2 and one line
// naming the program.
TEST_F(SongCli, UsageErrorsAreOneLineFromThePlektora)
{
    const std::string chart = example("wagon-road.txt");
    // A plain file is used where a folder is expected, so writing under it must fail.
    const std::string blocker = write("blocker", "a file, not a folder");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"bogus"}, "unknown command 'bogus' (commands: knobs, chord"},
        {{"render"}, "input is required"},
        {{"render", chart}, "-o FILE"},
        {{"render", chart, "-o", path("x.mid"), "--set", "CBkp=500"}, "'CBkp' takes -127 to 127"},
        {{"render", chart, "-o", blocker + "/x.mid"}, "cannot write " + blocker + "/x.mid"},
        {{"render", chart, "-o", path("x.mid"), "--plain", "--program", "3"}, "--plain excludes --program"},
        {{"render", chart, "-o", path("x.mid"), "--program", "200"}, "--program"},
        {{"convert", chart, "-o", blocker + "/x.ptx"}, "cannot write " + blocker + "/x.ptx"},
        {{"render", chart, "--audio", path("x.ogg")}, ".wav or .flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Every usage message begins with the program name.
        EXPECT_EQ(r.err.rfind("plektora: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Calls runCli directly, so no --data-dir is appended and the binary sees no arguments at all.
    const CliResult none = runCli({}, 10);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("a command is required"), std::string::npos) << none.err;
}

// ---- audio ----------------------------------------------------------------------

struct Wav {
    // Format fields read from the fmt chunk; samples holds the data chunk as 16-bit values.
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

Wav readWav(const std::string& file)
{
    // Reads the whole file and walks its RIFF chunks, taking the format fields from fmt and the
    // samples from data.
    const std::vector<char> b = SongCli::bytesOf(file);
    // Little-endian 32-bit read at a byte offset, the way RIFF stores its sizes.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    };
    Wav w;
    EXPECT_TRUE(b.size() > 44 && std::string(b.data(), 4) == "RIFF" && std::string(b.data() + 8, 4) == "WAVE");
    // Chunks start after the 12-byte RIFF header. Each has a 4-byte id and a 4-byte size, and the
    // loop stops once no full header fits.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.data() + at, 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            // Channels, sample rate and bits per sample sit at offsets 2, 4 and 14 of the fmt
            // data, which starts 8 bytes into the chunk.
            w.channels = std::uint8_t(b[at + 10]);
            w.rate = int(u32(at + 12));
            w.bits = std::uint8_t(b[at + 22]);
        } else if (id == "data") {
            // The count is clamped to the bytes left, so a data size larger than the file reads
            // only what exists; each sample takes 2 bytes.
            w.samples.resize(std::min<std::size_t>(size, b.size() - at - 8) / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
        }
        // An odd-sized chunk is followed by one pad byte, so the next chunk starts at an even
        // offset.
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST_F(SongCli, EveryExampleSoundsLoudWithoutClipping)
{
    // Audio needs a separately built module beside the binary; without it, the test is skipped,
    // not failed.
    if (!fs::exists(fs::path(PTX_CLI_PATH).parent_path() / "plektora-audio.so"))
        GTEST_SKIP() << "the audio module is not built (FluidSynth or libsndfile missing)";
    for (const auto& entry : fs::directory_iterator(fs::path(PTX_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".txt")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string out = path(entry.path().stem().string() + ".wav");
        const CliResult r = run({"render", entry.path().string(), "--audio", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Wav w = readWav(out);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.bits, 16);
        // More than 10 seconds of 44.1 kHz stereo: 44100 times 2 times 10 = 882000 samples.
        ASSERT_GT(w.samples.size(), 44100u * 2 * 10);
        double squares = 0;
        int peak = 0;
        for (const std::int16_t s : w.samples) {
            squares += double(s) * s;
            peak = std::max(peak, std::abs(int(s)));
        }
        // RMS level in dB relative to the full scale of 32768; it must be above -40 dB.
        const double rms = 20 * std::log10(std::sqrt(squares / double(w.samples.size())) / 32768.0);
        EXPECT_GT(rms, -40.0);
        // The peak must stay at or below -1 dBFS, about 29205 out of 32768.
        EXPECT_LE(20 * std::log10(peak / 32768.0), -1.0);
    }
    // The same song twice gives the same file; FLAC as well.
    const std::string again = path("again.wav");
    ASSERT_EQ(run({"render", example("wagon-road.txt"), "--audio", again}).exitCode, 0);
    // wagon-road.wav was written by the loop above, so this render must repeat it byte for byte.
    EXPECT_EQ(bytesOf(again), bytesOf(path("wagon-road.wav")));
    // --audio and -o together must write both the FLAC file and the MIDI file.
    ASSERT_EQ(run({"render", example("wagon-road.txt"), "--audio", path("road.flac"), "-o", path("road.mid")}).exitCode, 0);
    EXPECT_EQ(std::string(bytesOf(path("road.flac")).data(), 4), "fLaC");
    EXPECT_TRUE(fs::exists(path("road.mid")));
}

} // namespace
} // namespace ptx::test
