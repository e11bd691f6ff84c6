// How the renders sound, read as a guitarist listens: every example chart and
// every bass pattern of the factory library is rendered with `plektora
// render`, read back by mido through tools/render-report.py, and must show a
// real bass (root on Bass I, fifth on Bass II), nothing of the old chord
// ringing under the new one, and no string cutting another's key.

#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kRenderSeconds = 240; // a whole song under the sanitizers

class SoundCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(PTX_TEST_TMP) / "sound_cli" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    std::vector<std::string> libraryArgs() const
    {
        return {"--data-dir", PTX_FACTORY_DATA_DIR, "--user-file", (dir / "UserBanks.db").string()};
    }

    CliResult run(std::vector<std::string> args) const
    {
        for (const std::string& a : libraryArgs())
            args.push_back(a);
        return runCli(args, kRenderSeconds);
    }

    // Renders a chart and reads the result back: the report's figures.
    json report(const std::string& chart, const std::string& name) const
    {
        const std::string mid = (dir / (name + ".mid")).string();
        const std::string info = (dir / (name + ".json")).string();
        const CliResult rendered = run({"render", chart, "-o", mid});
        EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
        const CliResult described = run({"song", "info", chart, "--json"});
        EXPECT_EQ(described.exitCode, 0) << described.err;
        std::ofstream(info) << described.out;

        std::string command = std::string("/usr/bin/python3 ") + PTX_SOURCE_DIR + "/tools/render-report.py '" + mid
            + "' '" + info + "' '" + PTX_CLI_PATH + "'";
        for (const std::string& a : libraryArgs())
            command += " '" + a + "'";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            EXPECT_EQ(pclose(pipe), 0) << "the report could not read " << mid << " (is python3-mido installed?)";
        }
        return out.empty() ? json::object() : json::parse(out);
    }

    // What every render must keep.
    static void expectGuitarist(const json& r)
    {
        ASSERT_TRUE(r.contains("notes")) << r.dump();
        EXPECT_GT(r["notes"].get<int>(), 0);
        EXPECT_EQ(r["key_faults"], 0) << "a note-off cut a key another string holds";
        EXPECT_EQ(r["hanging"], 0) << "a note-on without its note-off";
        EXPECT_LT(r["clash_share"].get<double>(), 0.01) << "the old chord rings under the new one";
        EXPECT_GE(r["bass1_root"].get<int>() * 10, r["bass1_strokes"].get<int>() * 9) << "Bass I off the root";
        EXPECT_GE(r["bass2_fifth"].get<int>() * 10, r["bass2_strokes"].get<int>() * 9) << "Bass II off the fifth";
    }

    fs::path dir;
};

TEST_F(SoundCli, EveryExampleSoundsLikeAGuitarist)
{
    const std::map<std::string, double> wantsBass = {{"wagon-road", 0.20}, {"river-waltz", 0.20}};
    for (const auto& entry : fs::directory_iterator(fs::path(PTX_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".txt")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const json r = report(entry.path().string(), name);
        expectGuitarist(r);
        if (const auto it = wantsBass.find(name); it != wantsBass.end()) {
            EXPECT_GE(r["below_d3"].get<double>(), it->second) << "too few notes under D3: no bass";
            EXPECT_GE(r["bass_on_root_share"].get<double>() + 1e-9, 0.5);
            EXPECT_GT(r["bass1_strokes"].get<int>(), 0);
        }
    }
}

// Every pattern of the styles that alternate their bass, over chords with a
// slash bass, a minor, a seventh and a flat root: Bass I on the root (or the
// slash bass), Bass II on the fifth.
TEST_F(SoundCli, BassPatternsAlternateRootAndFifth)
{
    const std::vector<std::pair<std::string, std::string>> styles = {
        {"Country Boom-Chuck", "4/4"}, {"Travis Fingerstyle", "4/4"}, {"Waltz", "3/4"},
        {"Country Waltz", "3/4"}, {"Jazz Waltz", "3/4"}, {"Bossa Nova", "4/4"},
    };
    for (const auto& [style, meter] : styles) {
        SCOPED_TRACE(style);
        const CliResult listed = run({"library", "patterns", "--style", style, "--json"});
        ASSERT_EQ(listed.exitCode, 0) << listed.err;
        std::string chart = "title: " + style + "\nmeter: " + meter + "\nstyle: " + style + "\n";
        for (const json& pattern : json::parse(listed.out))
            chart += "pattern: " + std::to_string(pattern["number"].get<int>())
                + "\n| C | G7 | D/F# | Am | F | E7 | Bb | Dm7 |\n";
        const fs::path file = dir / "chart.txt";
        std::ofstream(file) << chart;
        const json r = report(file.string(), "chart");
        expectGuitarist(r);
        EXPECT_GT(r["bass1_strokes"].get<int>() + r["bass2_strokes"].get<int>(), 0) << "no bass strokes?";
    }
}

} // namespace
} // namespace ptx::test
