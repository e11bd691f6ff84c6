// The builder against the factory library the build compiled: pattern
// references resolved by style name and number or by PatternID, lengths up
// to the next entry or the song end, and a chart left alone on any error.

#include "chords/ChordSymbolParser.h"
#include "knobs/KnobSet.h"
#include "library/RhythmLibrary.h"
#include "song/ChartData.h"
#include "song/TextChartBuilder.h"
#include "strum/Pattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace ptx {
namespace {

// The library opens on first use and then stays open for the process. The user file is named by
// process id, so parallel test processes each get their own.
RhythmLibrary& factoryLibrary()
{
    static RhythmLibrary library;
    if (!library.isOpen()) {
        const auto dir = std::filesystem::path(PTX_TEST_TMP) / "text_chart";
        std::filesystem::create_directories(dir);
        library.OpenLibrary({PTX_FACTORY_DATA_DIR, dir / ("UserBanks-" + std::to_string(::getpid()) + ".db")});
    }
    return library;
}

class TextChartBuilder : public ::testing::Test {
protected:
    // Parses the text into a sketch and then builds it into the fixture's chart against the
    // factory library.
    void build(std::string_view text) { buildChart(TextChartParser{}.parse(text), chart, factoryLibrary()); }

    // chordAt gives the chord sounding at a slot, not only one that starts there. "none" marks an
    // empty slot.
    std::string chordTextAt(int measure, int slot)
    {
        const ChordEntry* e = chart.chordAt({std::int16_t(measure), std::int16_t(slot)});
        return e ? e->chord.chordText() : "none";
    }

    KnobSet knobs;
    ChartData chart{knobs};
};

TEST_F(TextChartBuilder, FillsTheChartFromTheIssueExample)
{
    build("title: Wagon Road\ntempo: 112\nmeter: 4/4\nstyle: Country Boom-Chuck\npattern: 1\n"
          "| G . . . | G . C . | G | D7 |\n"
          "part: B\npattern: 3\n"
          "| C | G/B | Am7 . D7 . | G |\n"
          "meter: 3/4 6\n"
          "| Em | C D | G |\n");
    const auto guard = chart.lock();
    // Eleven measures: two lines of four, then three after the meter change.
    EXPECT_EQ(chart.songLength(), 11);
    EXPECT_EQ(chart.settings().value, 112);
    EXPECT_EQ(chart.settings().first, "Wagon Road");
    ASSERT_EQ(chart.meterChanges().size(), 2u);
    // The 3/4 change starts at measure 8, after the first eight measures of 4/4.
    EXPECT_EQ(chart.meterChanges()[1].measure, 8);
    EXPECT_EQ(chart.meterChanges()[1].meter, (ChartMeter{3, 4, 6}));

    // Slot 1 of measure 1 still holds the G that starts at slot 0. The C starts at slot 2.
    EXPECT_EQ(chordTextAt(1, 1), parseChordSymbol("G").chordText());
    EXPECT_EQ(chordTextAt(1, 2), parseChordSymbol("C").chordText());
    // D7 starts at slot 2 of measure 6 and is still sounding at slot 3.
    EXPECT_TRUE(chart.chordStartsAt({6, 2}));
    EXPECT_EQ(chordTextAt(6, 3), parseChordSymbol("D7").chordText());
    EXPECT_EQ(chordTextAt(9, 3), parseChordSymbol("D").chordText());
    // Measure 5 holds G/B, and its slash part is kept.
    EXPECT_EQ(chart.chordAt({5, 0})->chord.slashText(), "/B");

    ASSERT_EQ(chart.partChanges().size(), 1u);
    EXPECT_EQ(chart.partChanges()[0].measure, 4);
    EXPECT_NE(chart.partLabelStyle(), 0); // lettered, as "B" asked

    ASSERT_EQ(chart.patterns().size(), 2u);
    EXPECT_EQ(chart.patterns()[0].pattern.id(), 1501); // StyleID 15, number 1
    EXPECT_EQ(chart.patterns()[0].position, (ChartPosition{0, 0}));
    // Each pattern runs to the next pattern entry. The first covers measures 0 to 3.
    EXPECT_EQ(chart.patterns()[0].pattern.length, 4 * 960);
    EXPECT_EQ(chart.patterns()[1].pattern.id(), 1503);
    EXPECT_EQ(chart.patterns()[1].position, (ChartPosition{4, 0}));
    // The second pattern runs from measure 4 to the end: four 4/4 measures plus three 3/4
    // measures.
    EXPECT_EQ(chart.patterns()[1].pattern.length, 4 * 960 + 3 * 720); // to the song's end
}

TEST_F(TextChartBuilder, ResolvesPatternsByIdAndAnyCaseOfTheStyleName)
{
    // The style name is matched in any case, "pattern: 2" resolves within the style, and "#1901"
    // names a pattern by its identifier.
    build("style: country boom-chuck\npattern: 2\n| G | C |\npattern: #1901\nmeter: 3/4\n| D | G |");
    const auto guard = chart.lock();
    ASSERT_EQ(chart.patterns().size(), 2u);
    EXPECT_EQ(chart.patterns()[0].pattern.id(), 1502);
    // The style name comes back in the library's own casing.
    EXPECT_EQ(chart.patterns()[0].pattern.styleName, "Country Boom-Chuck");
    EXPECT_EQ(chart.patterns()[1].pattern.id(), 1901);
    // The pattern by identifier runs over the last two 3/4 measures.
    EXPECT_EQ(chart.patterns()[1].pattern.length, 2 * 720);
    // With no tempo line, the settings value stays 0.
    EXPECT_EQ(chart.settings().value, 0);
}

TEST_F(TextChartBuilder, ErrorsNameThePatternLineAndLeaveTheChartAlone)
{
    struct Case {
        const char* text;
        int line, column;
        const char* problem;
    };
    // Column 1 points at a style line. Column 10 is the first character after "pattern: ", which
    // is nine characters long. A style line with no pattern line selects pattern 1.
    const Case cases[] = {
        {"| C |\nstyle: Bluegras\n| C |", 2, 1, "no style \"Bluegras\" in the rhythm library"},
        {"style: Waltz\npattern: 42\n| C |", 2, 10, "style \"Waltz\" has no pattern 42 (its patterns are numbered 1 to 9)"},
        {"pattern: #99998\n| C |", 1, 10, "no pattern #99998 in the rhythm library"},
        {"| C |\nstyle: Waltz\n| C |", 2, 1, "pattern 1 of \"Waltz\" is in 3/4 and does not fit the measures of 4/4"},
    };
    // The base chart has three measures, a title and one pattern from a style line. Every failing
    // case below must leave it exactly like this.
    build("title: Before\n| Am | Dm |\nstyle: Folk Strum\n| E7 |");
    const std::int32_t changes = chart.changeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            build(c.text);
            ADD_FAILURE() << "no error";
        } catch (const TextChartError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
        }
    }
    const auto guard = chart.lock();
    // Neither the change count nor any content moved, so each failed build wrote nothing.
    EXPECT_EQ(chart.changeCount(), changes);
    EXPECT_EQ(chart.songLength(), 3);
    EXPECT_EQ(chart.settings().first, "Before");
    EXPECT_EQ(chart.patterns().size(), 1u);
}

TEST_F(TextChartBuilder, AShorterPatternMeterFitsAndASketchTheChartCannotHoldIsRefused)
{
    // One 2/4 pattern fills the 4/4 measures, so the build succeeds.
    build("style: Polka\n| C | G7 |"); // 2/4 patterns fill a 4/4 measure twice
    EXPECT_EQ(chart.patterns().size(), 1u);

    ChartSketch sketch = TextChartParser{}.parse("| C |");
    sketch.chordTable.push_back(parseChordSymbol("G"));
    // A chord entry is appended to the parsed sketch by hand. The builder refuses the sketch by
    // throwing, and the chart's change count does not move.
    sketch.chords.push_back({5, 0, std::uint32_t(sketch.chordTable.size() - 1)});
    const std::int32_t changes = chart.changeCount();
    EXPECT_THROW(buildChart(sketch, chart, factoryLibrary()), TextChartError);
    EXPECT_EQ(chart.changeCount(), changes);
}

} // namespace
} // namespace ptx
