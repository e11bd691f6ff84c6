/*
 * Checks that the text chart parser turns bar-line text into a ChartSketch: chords placed on a
 * measure and slot, meters, parts, pattern settings, limits, and errors that carry a line and a
 * column. Two helpers render each chord as "measure.slot symbol", one from the parsed sketch and
 * one from a table, so whole chord lists compare in one step. Table cases parse each text with a
 * fresh parser and check chords, songLength, meters and patterns. Error cases expect a
 * TextChartError whose what() starts with "line L, column C: " and whose problem() holds a given
 * phrase.
 */
#include "chords/ChordSymbolParser.h"
#include "song/TextChart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptx {
namespace {

// Builds a new TextChartParser for each call, so nothing from one chart reaches the next.
ChartSketch parse(std::string_view text)
{
    return TextChartParser{}.parse(text);
}

// "m.s symbol" for each chord, in order: "0.0 G", "1.2 C".
std::vector<std::string> chordsOf(const ChartSketch& s)
{
    // Measure and slot come straight from each SketchChord and are zero-based, so a chord on the
    // third slot of the second measure shows as "1.2".
    std::vector<std::string> out;
    for (const SketchChord& c : s.chords)
        out.push_back(std::to_string(c.measure) + "." + std::to_string(c.slot) + " " + s.chordOf(c).chordText());
    return out;
}

std::vector<std::string> expected(std::initializer_list<std::pair<const char*, const char*>> placed)
{
    // Runs each symbol through parseChordSymbol, so both sides carry the same chordText spelling
    // and a case compares placement, not how the symbol was typed.
    std::vector<std::string> out;
    for (const auto& [where, symbol] : placed)
        out.push_back(std::string(where) + " " + parseChordSymbol(symbol).chordText());
    return out;
}

TEST(TextChartParser, PlacesTokensOnSlots)
{
    struct Case {
        const char* text;
        std::vector<std::string> chords;
        int songLength;
    };
    // Slots per measure come from the meter: 4/4 has 4, 6/8 has 6, 12/8 has 12, and "meter: 4/4 8"
    // sets 8. Chords in a measure spread evenly, so two chords in 4 slots land on 0 and 2, two in
    // 6/8 land on 0 and 3, and four in 12/8 land on 0, 3, 6 and 9.
    const Case cases[] = {
        {"| G |", expected({{"0.0", "G"}}), 1},
        {"| G C |", expected({{"0.0", "G"}, {"0.2", "C"}}), 1},
        {"| G C D7 Em |", expected({{"0.0", "G"}, {"0.1", "C"}, {"0.2", "D7"}, {"0.3", "Em"}}), 1},
        {"meter: 6/8\n| G C |", expected({{"0.0", "G"}, {"0.3", "C"}}), 1},
        {"meter: 12/8\n| A D E A |", expected({{"0.0", "A"}, {"0.3", "D"}, {"0.6", "E"}, {"0.9", "A"}}), 1},
        {"meter: 4/4 8\n| C . . . F . G7 . |", expected({{"0.0", "C"}, {"0.4", "F"}, {"0.6", "G7"}}), 1},
        // "." lets the chord before go on, also across the bar line.
        {"| G . C . | . . D . |", expected({{"0.0", "G"}, {"0.2", "C"}, {"1.2", "D"}}), 2},
        // "%" repeats what sounded, including the chord carried into the measure.
        {"| G . C . | % |", expected({{"0.0", "G"}, {"0.2", "C"}, {"1.0", "G"}, {"1.2", "C"}}), 2},
        {"| D | . . C . | % |",
         expected({{"0.0", "D"}, {"1.2", "C"}, {"2.0", "D"}, {"2.2", "C"}}), 3},
        {"| N.C. | G/B |", expected({{"0.0", "N.C."}, {"1.0", "G/B"}}), 2},
        // Several lines, measures per line, no closing bar, double bars, comments, CRLF.
        {"# verse\r\n| C | F\r\n\r\n  # comment\r\nG || Am |\r\n",
         expected({{"0.0", "C"}, {"1.0", "F"}, {"2.0", "G"}, {"3.0", "Am"}}), 4},
        {"\xEF\xBB\xBF" "C  Dm7\tG7   C", expected({{"0.0", "C"}, {"0.1", "Dm7"}, {"0.2", "G7"}, {"0.3", "C"}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ChartSketch s = parse(c.text);
        EXPECT_EQ(chordsOf(s), c.chords);
        // songLength counts measures, including a measure that holds only "." or "%".
        EXPECT_EQ(s.songLength, c.songLength);
    }
}

TEST(TextChartParser, NoChordHasNoRoot)
{
    const ChartSketch s = parse("| N.C. | G |");
    // "N.C." still yields a chord, so chords[0] exists, but its root letter is kNoLetter.
    EXPECT_EQ(s.chordOf(s.chords[0]).root.letter, NoteName::kNoLetter);
}

TEST(TextChartParser, IssueExamplePlacesMetersPartsAndPatterns)
{
    const ChartSketch s = parse("title: Wagon Road\n"
                                "meter: 4/4\n"
                                "style: Country Boom-Chuck\n"
                                "pattern: 1\n"
                                "| G . . . | G . C . | G | D7 |\n"
                                "part: B\n"
                                "pattern: 3\n"
                                "| C | G/B | Am7 . D7 . | G |\n"
                                // The issue's "meter: 3/4" cannot hold "C D" (2 does not
                                // divide 3 slots): half measures need a division of 6.
                                "meter: 3/4 6\n"
                                "| Em | C D | G |\n");
    EXPECT_EQ(s.title, "Wagon Road");
    // With no tempo line, tempo stays 0.
    EXPECT_EQ(s.tempo, 0);
    EXPECT_EQ(s.songLength, 11);
    const std::vector<SketchMeterChange> meters{{0, {4, 4, 4}}, {8, {3, 4, 6}}};
    EXPECT_EQ(s.meters, meters);
    EXPECT_EQ(s.partChanges, std::vector<std::int16_t>{4});
    EXPECT_TRUE(s.partLabelsAreLetters);
    ASSERT_EQ(s.patterns.size(), 2u);
    EXPECT_EQ(s.patterns[0].measure, 0);
    EXPECT_EQ(s.patterns[0].style, "Country Boom-Chuck");
    EXPECT_EQ(s.patterns[0].number, 1);
    EXPECT_EQ(s.patterns[1].measure, 4);
    EXPECT_EQ(s.patterns[1].style, "Country Boom-Chuck");
    EXPECT_EQ(s.patterns[1].number, 3);
    EXPECT_EQ(s.patterns[1].place, (TextPlace{7, 10}));
    const std::vector<std::string> lastLine = expected({{"8.0", "Em"}, {"9.0", "C"}, {"9.3", "D"}, {"10.0", "G"}});
    const std::vector<std::string> all = chordsOf(s);
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()), lastLine);
    // Measures 0 to 7 are 4/4 at 960 ticks each and measures 8 to 10 are 3/4 at 720, so measure
    // 11, just past the end, starts at 7680 + 2160.
    EXPECT_EQ(s.tickOfMeasure(8), 8 * 960);
    EXPECT_EQ(s.tickOfMeasure(11), 8 * 960 + 3 * 720);
}

TEST(TextChartParser, SettingsAndPatternReferences)
{
    struct Case {
        const char* text;
        int measure, number, id;
        const char* style;
    };
    // A pattern lands on the first measure after its lines, so the first case lands on measure 1.
    // A "#" reference sets id and leaves number 0 and style empty, and a style line alone gives
    // number 1.
    const Case cases[] = {
        {"| C |\npattern: #1234\n| C |", 1, 0, 1234, ""},
        {"STYLE: Waltz\n| C |", 0, 1, 0, "Waltz"},       // a style line alone places pattern 1
        {"style: Waltz\npattern: 4\n| C |", 0, 4, 0, "Waltz"},
        {"pattern: #5\nstyle: Waltz\n| C |", 0, 1, 0, "Waltz"}, // the later line wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ChartSketch s = parse(c.text);
        ASSERT_EQ(s.patterns.size(), 1u);
        EXPECT_EQ(s.patterns[0].measure, c.measure);
        EXPECT_EQ(s.patterns[0].number, c.number);
        EXPECT_EQ(s.patterns[0].id, c.id);
        EXPECT_EQ(s.patterns[0].style, c.style);
    }
    // The title loses its outer spaces but keeps the inner double space. "part: 1" is a number, so
    // partLabelsAreLetters is false. With no style or pattern line, no pattern is placed.
    const ChartSketch s = parse("tempo: 96\ntitle:  Old  Road \nmeter: 6/8 2\npart: 1\n| C | D |");
    EXPECT_EQ(s.tempo, 96);
    EXPECT_EQ(s.title, "Old  Road");
    EXPECT_EQ(s.meters, (std::vector<SketchMeterChange>{{0, {6, 8, 2}}}));
    EXPECT_EQ(s.partChanges, std::vector<std::int16_t>{0});
    EXPECT_FALSE(s.partLabelsAreLetters);
    EXPECT_TRUE(s.patterns.empty());
}

TEST(TextChartParser, MeterLinesRecordOnlyChanges)
{
    // The "4/4" line repeats the starting meter, so it adds no entry. "3/4" is overtaken by "2/4"
    // before any measure, so only 2/4 (division 2) is recorded at measure 2. "2/4 4" changes only
    // the division, and that still counts as a change at measure 3.
    const ChartSketch s = parse("| C |\nmeter: 4/4\n| C |\nmeter: 3/4\nmeter: 2/4\n| C |\nmeter: 2/4 4\n| C |");
    const std::vector<SketchMeterChange> meters{{0, {4, 4, 4}}, {2, {2, 4, 2}}, {3, {2, 4, 4}}};
    EXPECT_EQ(s.meters, meters);
    EXPECT_EQ(s.meterOf(1), (SketchMeter{4, 4, 4}));
    // The chart holds measures 0 to 3, so meterOf(5) asks past the end and gets the last meter.
    EXPECT_EQ(s.meterOf(5), (SketchMeter{2, 4, 4}));
}

TEST(TextChartParser, ErrorsNameLineAndColumn)
{
    struct Case {
        const char* text;
        int line, column;
        const char* problem;
    };
    // One character over kMaxTextChartLineLength; the expected column is the first character past
    // the limit.
    const std::string longLine(kMaxTextChartLineLength + 1, 'C');
    // Columns are 1-based and point at the offending token: the first chord of a measure that does
    // not divide, the unknown symbol, the "." or "%" itself, or the value after a setting's name
    // ("tempo: " is 7 characters, so its value is column 8). A setting with no measure after it is
    // reported on its own line.
    const Case cases[] = {
        {"| G |\n| G C D |", 2, 3, "3 chords do not divide a measure of 4 slots"},
        {"| G C D E F |", 1, 3, "5 chords do not divide a measure of 4 slots"},
        {"meter: 3/4\n| Em | C D | G |", 2, 8, "2 chords do not divide a measure of 3 slots"},
        {"| G | Xyz7 |", 1, 7, "unknown chord symbol \"Xyz7\""},
        {"| . G |", 1, 3, "no chord comes before it"},
        {"| % |", 1, 3, "none comes before it"},
        {"| G | G % |", 1, 9, "stands alone"},
        {"| G |\nmeter: 6/8\n| % |", 3, 3, "cannot repeat a measure of 4 slots in a measure of 6"},
        {"| G | | C |", 1, 6, "an empty measure"},
        {"meter: 3/5", 1, 10, "beat value of a meter is 1, 2, 4"},
        {"meter: 4/4 7", 1, 12, "cannot be divided into 7 equal slots"},
        {"meter: 4", 1, 8, "beats/beat value"},
        {"meter: 4/4 4 4", 1, 8, "optional division"},
        {"meter: 17/8\n| C |", 1, 8, "give a division"},
        {"tempo: fast", 1, 8, "a tempo in beats per minute must be a whole number from 20 to 400, not \"fast\""},
        {"tempo: 1000", 1, 8, "from 20 to 400"},
        {"tempo: 90\ntempo: 100", 2, 8, "a second tempo (the first is on line 1)"},
        {"title: A\ntitle: B", 2, 8, "a second title"},
        {"title:", 1, 7, "a title has 1 to"},
        {"pattern: 3\n| C |", 1, 10, "of which style?"},
        {"style: Waltz\npattern: 100", 2, 10, "a pattern number must be a whole number from 1 to 99"},
        {"pattern: #x1", 1, 11, "a PatternID"},
        {"  groove: funky", 1, 3, "unknown setting \"groove\" (known: title, tempo, meter, style, pattern, part)"},
        {"| G |\npart: B", 2, 1, "no measure follows this part"},
        {"| G |\n  meter: 3/4", 2, 3, "no measure follows this meter"},
        {"| G |\nstyle: Waltz", 2, 1, "no measure follows this style"},
        {"| G |\nstyle: Waltz\npattern: 2", 3, 10, "no measure follows this pattern"},
        {"", 1, 1, "the chart has no measures"},
        {"# only a comment\n\ntitle: T\n", 3, 1, "the chart has no measures"},
        {longLine.c_str(), 1, kMaxTextChartLineLength + 1, "a line holds at most 4096 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(c.text);
            ADD_FAILURE() << "no error";
        } catch (const TextChartError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            // rfind(..., 0) == 0 is a prefix test: what() must begin with "line L, column C: ".
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ", column " +
                                                      std::to_string(c.column) + ": ",
                                                  0),
                      0u)
                << e.what();
        }
    }
}

TEST(TextChartParser, ColumnsCountCharactersNotBytes)
{
    try {
        // Δ takes two bytes in UTF-8 but one column, so "Q" is the ninth character even though it
        // is the tenth byte.
        parse("| CΔ7 | Q |");
        FAIL() << "no error";
    } catch (const TextChartError& e) {
        EXPECT_EQ(e.column(), 9);
    }
}

TEST(TextChartParser, SongLengthIsBounded)
{
    std::string text;
    // Every 64th measure ends its line with "C\n" instead of "C |". This keeps each line well
    // under the length limit while the chart reaches exactly kMaxTextChartMeasures.
    for (int i = 0; i < kMaxTextChartMeasures; ++i)
        text += i % 64 == 63 ? "C\n" : "C |";
    EXPECT_EQ(parse(text).songLength, kMaxTextChartMeasures);
    text += "\n| G |";
    try {
        parse(text);
        FAIL() << "no error";
    } catch (const TextChartError& e) {
        EXPECT_NE(e.problem().find("at most 32767 measures"), std::string::npos);
    }
    // A text one byte over kMaxTextChartBytes must throw, even though it holds only newlines.
    EXPECT_THROW(parse(std::string(kMaxTextChartBytes + 1, '\n')), TextChartError);
}

} // namespace
} // namespace ptx
