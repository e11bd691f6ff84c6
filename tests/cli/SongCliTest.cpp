// The song commands of `plektora` (render, convert, song info), run as a
// user would against the factory library the build compiled; the MIDI files
// are read back by mido.

#include "tests/cli/RunCli.h"
#include "tests/support/MidoReader.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Rendering a whole song under the sanitizers takes a while.
constexpr int kRenderSeconds = 240;

class SongCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(PTX_TEST_TMP) / "song_cli" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    CliResult run(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--data-dir", PTX_FACTORY_DATA_DIR, "--user-file", (dir / "UserBanks.db").string()});
        return runCli(args, kRenderSeconds);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return path(name);
    }

    static std::string example(const std::string& name) { return std::string(PTX_SOURCE_DIR) + "/examples/" + name; }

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

    fs::path dir;
};

// Note-ons with a velocity, as mido read them.
int noteOnsIn(const json& messages)
{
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
    EXPECT_GE(examples.size(), 8u);
    for (const fs::path& file : examples) {
        SCOPED_TRACE(file.filename().string());
        const std::string out = path(file.stem().string() + ".mid");
        const CliResult r = run({"render", file.string(), "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json messages = json::parse(runMidoDump(out));
        EXPECT_GT(noteOnsIn(messages), 100);
    }
}

TEST_F(SongCli, InfoDescribesTheChartAsJson)
{
    const std::string chart = write("road.txt", "title: Road\ntempo: 96\nstyle: Country Boom-Chuck\n"
                                                "| G . C . | D7 |\npart: A\npattern: #1901\nmeter: 3/4\n| G | %\n");
    const CliResult r = run({"song", "info", chart, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["title"], "Road");
    EXPECT_EQ(j["tempo"], 96);
    EXPECT_EQ(j["songLength"], 4);
    EXPECT_EQ(j["endTick"], 2 * 960 + 2 * 720);
    EXPECT_EQ(j["meters"], json::parse(R"([{"measure":0,"beats":4,"beatValue":4,"division":4,"tick":0},
                                           {"measure":2,"beats":3,"beatValue":4,"division":3,"tick":1920}])"));
    EXPECT_EQ(j["parts"], json::parse(R"([{"measure":2,"label":"A","tick":1920}])"));
    ASSERT_EQ(j["chords"].size(), 5u); // "%" places G again
    EXPECT_EQ(j["chords"][1]["measure"], 0);
    EXPECT_EQ(j["chords"][1]["slot"], 2);
    EXPECT_EQ(j["chords"][1]["tick"], 480);
    EXPECT_EQ(j["chords"][4]["tick"], 1920 + 720);
    ASSERT_EQ(j["patterns"].size(), 2u);
    EXPECT_EQ(j["patterns"][0]["id"], 1501);
    EXPECT_EQ(j["patterns"][0]["style"], "Country Boom-Chuck");
    EXPECT_EQ(j["patterns"][0]["length"], 1920);
    EXPECT_EQ(j["patterns"][1]["id"], 1901);
    EXPECT_EQ(j["patterns"][1]["measure"], 2);
    EXPECT_EQ(j["patterns"][1]["tick"], 1920);
    EXPECT_EQ(j["patterns"][1]["length"], 1440);
    EXPECT_EQ(j["patternEndTick"], 1920 + 1440);

    const CliResult text = run({"song", "info", chart});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("song length: 4 measures"), std::string::npos) << text.out;
}

TEST_F(SongCli, InfoListsTheKnobsASongCarries)
{
    const std::string chart = write("knobs.txt", "| G | C |\n");
    const std::string song = path("knobs.ptx");
    ASSERT_EQ(run({"convert", chart, "-o", song}).exitCode, 0);
    const CliResult r = run({"song", "info", song, "--knobs", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json knobs = json::parse(r.out)["knobs"];
    std::map<std::string, json> byCode;
    for (const json& k : knobs)
        byCode[k["code"]] = k["value"];
    EXPECT_EQ(byCode.at("ARrt"), 20);
    EXPECT_EQ(byCode.at("KBDl"), 36) << "global and song Knobs travel too";
    EXPECT_TRUE(byCode.at("USER").is_null()) << "no preset named";
    EXPECT_EQ(byCode.count("KBDs"), 0u) << "defaults-only Knobs stay out of songs";
    EXPECT_EQ(byCode.count("byps"), 0u);
    EXPECT_EQ(knobs[0]["index"], 9) << "in table order";

    const CliResult text = run({"song", "info", song, "--knobs"});
    EXPECT_NE(text.out.find("\nknobs:\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("   25 'ARrt'  20\n"), std::string::npos) << text.out;
    EXPECT_EQ(run({"song", "info", song}).out.find("knobs:"), std::string::npos) << "only when asked";
}

TEST_F(SongCli, ConvertedFilesRenderTheSameBytesAsTheTextChart)
{
    const std::string chart = example("harbour-lights.txt");
    ASSERT_EQ(run({"render", chart, "-o", path("direct.mid"), "--set", "CBkp=1"}).exitCode, 0);
    for (const char* kind : {".ptx", ".cht"}) {
        SCOPED_TRACE(kind);
        const std::string converted = path(std::string("converted") + kind);
        const CliResult c = run({"convert", chart, "-o", converted});
        ASSERT_EQ(c.exitCode, 0) << c.err;
        const std::string midi = path(std::string("via") + kind + ".mid");
        const CliResult r = run({"render", converted, "-o", midi, "--set", "CBkp=1"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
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
    EXPECT_NE(r.err.find("] 100%"), std::string::npos) << r.err;
}

TEST_F(SongCli, BadInputIsOneLineAndWritesNothing)
{
    const std::string wrong = write("wrong.txt", "title: Wrong\n\n| G | G C D |\n");
    expectBadInput({"render", wrong, "-o", path("wrong.mid")}, "wrong.txt: line 3, column 7: 3 chords do not divide");
    EXPECT_FALSE(fs::exists(path("wrong.mid")));
    expectBadInput({"render", write("style.txt", "style: Nope\n| C |"), "-o", path("x.mid")},
                   "line 1, column 1: no style \"Nope\"");
    expectBadInput({"song", "info", write("notes.doc", "| C |")}, "unknown kind of file");
    expectBadInput({"song", "info", path("missing.txt")}, "missing.txt");
    expectBadInput({"song", "info", write("damaged.ptx", "\x07\x00")}, "damaged.ptx");
    expectBadInput({"convert", example("wagon-road.txt"), "-o", path("out.txt")}, "a song (.ptx) or a chart (.cht)");
    expectBadInput({"render", example("wagon-road.txt"), "-o", path("k.mid"), "--set", "Zzzz=1"}, "Zzzz");
}

} // namespace
} // namespace ptx::test
