#pragma once
// What the song file tests share: the built factory library in a scratch
// folder of the running test, an instance's song members held together with
// the SongState view over them, and a rich song that uses every item of the
// format.

#include "chords/ChordSymbolParser.h"
#include "knobs/KnobSet.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "song/SongState.h"
#include "strum/Pattern.h"
#include "knobs/KnobIndex.h"
#include "tests/song/SongMembers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace ptx::test {

// Two factory patterns of the built library, and a factory identifier no row has.
inline constexpr std::int32_t kFactoryPatternA = 101;
inline constexpr std::int32_t kFactoryPatternB = 102;
inline constexpr std::int32_t kAbsentFactoryPattern = 99998;
inline constexpr int kChordNotesVelocityKnob = knobIndex("CHmv");

// An empty folder for the running test.
inline std::filesystem::path songScratchDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(PTX_TEST_TMP) / "song"
        / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The built factory library, with a user file of the running process's own
// (test cases run as parallel processes), removed when the process ends.
inline RhythmLibrary& factoryLibrary()
{
    struct Opened {
        Opened()
        {
            std::filesystem::create_directories(userFile.parent_path());
            library.OpenLibrary({PTX_FACTORY_DATA_DIR, userFile});
        }
        ~Opened()
        {
            library.CloseLibrary();
            std::error_code ignored;
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(userFile.string() + suffix, ignored);
        }
        std::filesystem::path userFile = std::filesystem::path(PTX_TEST_TMP) / "song"
            / ("UserBanks-" + std::to_string(::getpid()) + ".db");
        RhythmLibrary library;
    };
    static Opened opened;
    return opened.library;
}

inline Pattern libraryPattern(std::int32_t id)
{
    Pattern pattern;
    EXPECT_TRUE(pattern.readFromLibrary(factoryLibrary(), id).found) << id;
    return pattern;
}

// A pattern only the song has: a library pattern's strokes under a temporary identifier.
inline Pattern songOnlyPattern(std::int32_t fromId, std::int16_t velocityOffset)
{
    Pattern pattern = libraryPattern(fromId);
    pattern.setId(Pattern().id());
    pattern.patternName = "Edited";
    pattern.velocityOffset = velocityOffset;
    return pattern;
}

inline ChordEntry chordEntry(std::string_view symbol, std::int16_t measure, std::int16_t slot)
{
    return {parseChordSymbol(symbol), {measure, slot}};
}

// The members a song engine owns, and the view the format works on, with
// the built factory library.
struct SongHolder : SongMembers {
    explicit SongHolder(RhythmLibrary* library = &factoryLibrary()) : SongMembers(library) {}
};

// A chart with chords, a meter change, a part change, the settings texts and
// patterns by reference and inline.
inline void fillRichChart(ChartData& chart)
{
    for (const auto& [symbol, measure, slot] : {std::tuple{"C", 0, 0}, {"Am7", 0, 2}, {"F#m7b5/C", 1, 0},
                                                {"G7", 2, 0}, {"Bbmaj7", 5, 1}})
        chart.setChord({std::int16_t(measure), std::int16_t(slot)}, parseChordSymbol(symbol));
    chart.setMeter(4, ChartMeter{3, 4, 3}, -1);
    chart.insertPartChange(4);
    chart.settings() = ChartSettings{7, "Title of the song", "Second text"};
    chart.setPattern({0, 0}, libraryPattern(kFactoryPatternA));
    chart.setPattern({2, 0}, songOnlyPattern(kFactoryPatternB, -5));
    chart.setPattern({4, 0}, libraryPattern(kFactoryPatternB));
}

// An output block as the outputs write it: version 5, name, item, no
// instrument, editor size, editor hidden.
inline std::vector<std::uint8_t> outputBlockBytes(std::string_view outputName)
{
    ByteArrayStream out;
    out.writeInt32(5);
    out.writeText(outputName);
    out.writeInt32(-1);
    out.writeInt32(0);
    out.writeInt32(640);
    out.writeInt32(480);
    out.writeInt32(1);
    return out.takeBytes();
}

inline void fillRichSong(SongHolder& song)
{
    song.knobs.setValue(kChordNotesVelocityKnob, 90);
    fillRichChart(song.chart);
    song.currentPattern = libraryPattern(kFactoryPatternB);
    song.bank = {libraryPattern(kFactoryPatternA), songOnlyPattern(kFactoryPatternA, 12)};
    song.rhythmSource = static_cast<std::int32_t>(RhythmSource::TrackOnly);
    song.instant = true; // what every read of a song since version 17 leaves
    song.layout = SongLayout{{10, 20, 30, 40, 50, 60, 70, 80, 90}, 150, true, false, true, 231};
    song.extension = SongExtensionBlock{kOutputBlockTag, outputBlockBytes("Synth 1")};
}

} // namespace ptx::test
