// Chart and song files on disk: round trips, the empty chart file, files
// that are missing, folders or damaged, and saves that cannot happen.

#include "song/SongFiles.h"

#include "platform/ByteStreams.h"
#include "song/ChartData.h"
#include "song/SongFormat.h"
#include "tests/song/SongTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace ptx {
namespace {

using test::SongHolder;

// Reads the whole file through stream iterators. If the file cannot be opened, the stream is
// already at its end and the result is an empty vector.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's contents with exactly these bytes. An empty span leaves an empty file, which
// is how the empty chart and song files are made.
void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own fresh scratch folder and a source song filled with every item, so file
// names can repeat across tests without clashing.
class SongFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::songScratchDir();
        test::fillRichSong(source);
    }

    std::filesystem::path dir;
    SongHolder source;
};

// The closing byte comparison of the second save against the first catches any field that the size
// and settings checks pass over.
TEST_F(SongFilesTest, ChartFileRoundTrip)
{
    const auto path = dir / "song.cht";
    ASSERT_TRUE(saveChartFile(path, source.chart));
    SongHolder target;
    ASSERT_TRUE(loadChartFile(path, target.chart, &test::factoryLibrary(), target.prompter));
    EXPECT_EQ(target.chart.chords().size(), source.chart.chords().size());
    // Three, because fillRichChart places patterns at three positions.
    EXPECT_EQ(target.chart.patterns().size(), 3u);
    EXPECT_EQ(target.chart.settings(), source.chart.settings());
    // No prompt was shown, so every pattern reference in the file was found in the factory
    // library.
    EXPECT_TRUE(target.prompter.shown().empty());

    const auto again = dir / "again.cht";
    ASSERT_TRUE(saveChartFile(again, target.chart));
    EXPECT_EQ(fileBytes(again), fileBytes(path));
}

// Serialises the chart section and then the pattern track into memory. The result is a fingerprint
// of the chart's state, so comparing it before and after a load shows whether the load touched
// anything.
std::vector<std::uint8_t> chartBytes(const ChartData& chart)
{
    ByteArrayStream out;
    chart.writeChartSection(out);
    chart.writePatternTrack(out);
    return out.takeBytes();
}

TEST_F(SongFilesTest, AChartFileThatCannotBeReadChangesNothing)
{
    const auto empty = dir / "empty.cht";
    writeBytes(empty, {});
    struct Case {
        std::filesystem::path path;
        bool loads;
    };
    // The cases are an empty file (which loads), a missing file, an empty path and a folder. Each
    // case refills its own target, so a failure is compared against that case's own before-state.
    for (const Case& c : {Case{empty, true}, Case{dir / "missing.cht", false}, Case{{}, false}, Case{dir, false}}) {
        SCOPED_TRACE(c.path);
        SongHolder target;
        test::fillRichChart(target.chart);
        const std::vector<std::uint8_t> before = chartBytes(target.chart);
        EXPECT_EQ(loadChartFile(c.path, target.chart, &test::factoryLibrary(), target.prompter), c.loads);
        if (c.loads) { // the empty file: an empty chart
            // A successful load of an empty file clears the chart to its cleared defaults rather
            // than keeping the rich contents.
            EXPECT_EQ(target.chart.songLength(), kClearedSongLength);
            EXPECT_TRUE(target.chart.patterns().empty());
            EXPECT_EQ(target.chart.settings(), ChartSettings{});
        } else {
            EXPECT_EQ(chartBytes(target.chart), before);
        }
    }
}

// The same target is reused across every cut, so damage from one cut would carry into the next;
// ASSERT stops at the first cut that changed it.
TEST_F(SongFilesTest, AChartFileCutAtAnyByteChangesNothing)
{
    const auto path = dir / "whole.cht";
    ASSERT_TRUE(saveChartFile(path, source.chart));
    const std::vector<std::uint8_t> whole = fileBytes(path);
    SongHolder target;
    test::fillRichChart(target.chart);
    target.chart.setSongLength(7); // unlike the file's chart
    const std::vector<std::uint8_t> before = chartBytes(target.chart);
    const auto cutPath = dir / "cut.cht";
    // Cuts start at 1 because a zero-length file is the empty chart, which loads successfully.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        writeBytes(cutPath, std::span(whole.data(), cut));
        EXPECT_FALSE(loadChartFile(cutPath, target.chart, &test::factoryLibrary(), target.prompter)) << cut;
        ASSERT_EQ(chartBytes(target.chart), before) << "cut at " << cut;
    }
    // The whole file must still load into the target after all the failures, and the result must
    // match the source exactly.
    ASSERT_TRUE(loadChartFile(path, target.chart, &test::factoryLibrary(), target.prompter));
    EXPECT_EQ(chartBytes(target.chart), chartBytes(source.chart));
}

TEST_F(SongFilesTest, SongFileRoundTripAndFailures)
{
    const auto path = dir / "song.ptx";
    ASSERT_TRUE(saveSongFile(path, source.state));
    SongHolder target;
    ASSERT_TRUE(loadSongFile(path, target.state));
    // Two, because fillRichSong puts two patterns in the bank.
    EXPECT_EQ(target.bank.size(), 2u);
    EXPECT_EQ(target.layout, source.layout);

    const auto cut = dir / "cut.ptx";
    std::vector<std::uint8_t> bytes = fileBytes(path);
    // Dropping the last three bytes cuts the song inside its final item.
    bytes.resize(bytes.size() - 3);
    writeBytes(cut, bytes);
    const auto empty = dir / "empty.ptx";
    writeBytes(empty, {});
    struct Case {
        std::filesystem::path path;
        bool loads;
    };
    for (const Case& c : {Case{cut, false}, Case{empty, true}, Case{dir / "missing.ptx", false}, Case{dir, false}}) {
        SCOPED_TRACE(c.path);
        SongHolder other;
        other.chart.setChord({0, 0}, parseChordSymbol("Am"));
        EXPECT_EQ(loadSongFile(c.path, other.state), c.loads);
        // This check also covers the empty file. That file loads successfully, yet the user's one
        // chord survives, so an empty song file brings in no content at all.
        if (c.path != cut) {
            EXPECT_EQ(other.chart.chords().size(), 1u); // nothing read, the user's chart stays
        }
    }
}

TEST_F(SongFilesTest, FailedSaveKeepsThePreviousFile)
{
    const auto path = dir / "song.ptx";
    ASSERT_TRUE(saveSongFile(path, source.state));
    const std::vector<std::uint8_t> before = fileBytes(path);

    // A pattern whose data cannot be encoded fails the write half way.
    source.bank[1].data.division = 0;
    EXPECT_FALSE(saveSongFile(path, source.state));
    // The earlier file survives byte for byte even though the failed save ran part of its write.
    EXPECT_EQ(fileBytes(path), before);

    EXPECT_FALSE(saveSongFile(dir, source.state)); // a folder is in the way
    // An empty path is refused for chart saves as well.
    EXPECT_FALSE(saveChartFile({}, source.chart));
}

} // namespace
} // namespace ptx
