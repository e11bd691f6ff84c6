/*
 * Tests parseChordSymbol, which reads chord-symbol text into a table Chord. Common spellings and
 * their aliases must land on the right chord-type row, chord text and slash bass. The no-chord
 * spellings must give a chord without a root. Every type's own chord text must read back as that
 * type. Unknown input must throw a ChordSymbolError whose message quotes the input.
 */
#include "chords/Chord.h"
#include "chords/ChordSymbolParser.h"
#include "chords/ChordType.h"

#include <gtest/gtest.h>

#include <string>

namespace ptx {
namespace {

TEST(ChordSymbolParser, CommonSymbols)
{
    struct Case {
        const char* symbol;
        const char* text;      // chordText() of the result
        int typeIndex;
        // Defaults to empty, so cases without a slash expect bass.text() to be empty.
        const char* bass = ""; // the slash bass, if any
    };
    // Several spellings meet on one row: M7, Δ7 and Δ all give row 7, and Cdim gives the dim7 row
    // 65. In "C6/9" the /9 is part of the 69 type, not a bass; only a further "/E" is the bass.
    // Surrounding spaces and the ♭ and ♯ signs are accepted.
    const Case cases[] = {
        {"C", "C ma", 0},
        {"Dbm7", "Db m7", 39},
        {"F#7b9", "F# 7b9", 14},
        {"Bbmaj7", "Bb maj7", 7},
        {"C/G", "C ma", 0, "G"},
        {"CM7", "C maj7", 7},
        {"CΔ7", "C maj7", 7},
        {"CΔ", "C maj7", 7},
        {"C-7", "C m7", 39},
        {"Cø", "C m7b5", 41},
        {"Cø7", "C m7b5", 41},
        {"Co7", "C dim7", 65},
        {"C°7", "C dim7", 65},
        {"Cdim", "C dim7", 65},
        {"C+", "C aug", 66},
        {"Caug", "C aug", 66},
        {"Csus4", "C sus", 58},
        {"Csus", "C sus", 58},
        {"C7sus4", "C 7sus", 59},
        {"Cadd9", "C (add9)", 11},
        {"C6/9", "C 69", 12},
        {"C6/9/E", "C 69", 12, "E"},
        {"Cm6/9", "C m69", 45},
        {"C7(b9,#11)", "C 7b9#11", 28},
        {"C7#11b9", "C 7b9#11", 28},     // alterations in any order
        {"Cm7b5b9", "C m7b9b5", 51},
        {"Cm(maj7)", "C m(maj7)", 42},
        {"CmM7", "C m(maj7)", 42},
        {"C13sus", "C 13sus", 62},       // the sus row; the dominant one is "13add11"
        {"C13add11", "C 13sus", 32},
        {"E♭m", "Eb m", 36},
        {"F♯7", "F# 7", 2},
        {"  G7  ", "G 7", 2},
        {"Db m7", "Db m7", 39},          // the program's own chord text
        {"C ma", "C ma", 0},
        {"A/C#", "A ma", 0, "C#"},
        {"Bb7/Ab", "Bb 7", 2, "Ab"},
        {"C/C", "C ma", 0, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const Chord chord = parseChordSymbol(c.symbol);
        EXPECT_EQ(chord.chordText(), c.text);
        EXPECT_EQ(chord.typeIndex, c.typeIndex);
        EXPECT_EQ(chord.bass.text(), c.bass);
        // A parsed chord is expected to be a table chord, never a user chord.
        EXPECT_FALSE(chord.isUser);
    }
}

TEST(ChordSymbolParser, NoChord)
{
    // With or without either dot, each spelling prints as "NC.".
    for (const char* symbol : {"N.C.", "NC", "N.C", "NC."}) {
        SCOPED_TRACE(symbol);
        const Chord chord = parseChordSymbol(symbol);
        EXPECT_FALSE(chord.root.isNote());
        EXPECT_EQ(chord.chordText(), "NC.");
    }
}

// Every type's own chord text reads back as that type (the two dominant rows
// that share their names with sus rows read as the sus rows).
TEST(ChordSymbolParser, ChordTextReadsBack)
{
    for (int type = 0; type < kBassOnlyTypeIndex; ++type) {
        // Several roots are used, including the codes ChordTest names C, Db and F#, so sharp and
        // flat spellings must read back too.
        for (int rootCode : {56000, 56002, 56008, 56015}) {
            Chord chord;
            chord.setFromMenu(rootCode, chordType(type).code());
            SCOPED_TRACE(chord.chordText());
            const Chord parsed = parseChordSymbol(chord.chordText());
            // Rows 32 and 34 print the same text as the sus rows 62 and 63, and the parser returns
            // the sus row.
            const int expected = type == 32 ? 62 : type == 34 ? 63 : type;
            EXPECT_EQ(parsed.typeIndex, expected);
            // equals compares spelling, so a Db root must not come back as C#.
            EXPECT_TRUE(parsed.root.equals(chord.root));
        }
    }
}

TEST(ChordSymbolParser, UnknownSymbolsAreErrorsNamingThem)
{
    // Each of these has no reading: an empty string, an unknown letter, a lowercase root, an
    // unknown or unlisted suffix, a bad or doubled slash, or no root at all.
    for (const char* symbol : {"", "H7", "c", "Cxyz", "C5", "Cmaj7#11", "C/H", "C//G", "7", "Cb5"}) {
        SCOPED_TRACE(symbol);
        try {
            parseChordSymbol(symbol);
            ADD_FAILURE() << "no error";
        } catch (const ChordSymbolError& e) {
            // The message must contain the offending symbol wrapped in double quotes.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + symbol + "\""), std::string::npos) << e.what();
        }
    }
    // A very long run of roots must still end in an error.
    EXPECT_THROW(parseChordSymbol(std::string(1000, 'C')), ChordSymbolError);
}

} // namespace
} // namespace ptx
