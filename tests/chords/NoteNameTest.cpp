/*
 * Tests NoteName, which holds a spelled note as a letter, an accidental and an octave, where C of
 * octave 5 is pitch 60. The cases cover pitch arithmetic from a spelling, spelling a pitch with
 * sharps or on a preferred letter, respelling enharmonically, setting a name from a bass menu
 * code, and comparing names. Each case builds a name with note() and checks all three fields with
 * expectSpelled.
 */
#include "chords/BassCode.h"
#include "chords/NoteName.h"

#include <gtest/gtest.h>

namespace ptx {
namespace {

// The letters are numbered 0 to 6 from C to B; None stands for a name that is not a note.
constexpr int C = 0, D = 1, E = 2, F = 3, G = 4, A = 5, B = 6, None = NoteName::kNoLetter;

// The braces take the accidental before the letter, so this helper lets the cases read letter
// first.
NoteName note(int letter, int accidental, int octave)
{
    return NoteName{accidental, letter, static_cast<std::int16_t>(octave)};
}

void expectSpelled(const NoteName& n, int letter, int accidental, int octave)
{
    EXPECT_EQ(n.letter, letter);
    EXPECT_EQ(n.accidental, accidental);
    EXPECT_EQ(n.octave, octave);
}

// semitone counts from the C of the name's own octave without wrapping, so Cb gives -1 and B#
// gives 12, while pitchClass wraps these to 11 and 0; absolutePitch adds twelve per octave, so B#
// of octave 4 gives 48 + 12 = 60, and a name with no letter gives -1.
TEST(NoteName, PitchArithmeticOfSpelledNotes)
{
    struct Case {
        NoteName n;
        int pitchClass, semitone, absolute;
    };
    const Case cases[] = {
        {note(C, 0, 5), 0, 0, 60},   {note(C, 1, 5), 1, 1, 61},    {note(D, -1, 5), 1, 1, 61},
        {note(C, -1, 5), 11, -1, 59}, {note(B, 1, 4), 0, 12, 60},  {note(B, 0, 4), 11, 11, 59},
        {note(None, 0, 5), 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n.text() + " octave " + std::to_string(c.n.octave));
        EXPECT_EQ(c.n.pitchClass(), c.pitchClass);
        EXPECT_EQ(c.n.semitone(), c.semitone);
        EXPECT_EQ(c.n.absolutePitch(), c.absolute);
    }
}

// The octave is the pitch divided by 12, so 59 is B of octave 4 and 127 is G of octave 10 (127 -
// 120 = 7); black keys are spelled as sharps (70 is A#); a pitch of -1 clears the name to no
// letter with no accidental.
TEST(NoteName, SetFromPitchUsesSharpsAndTruncatingOctaves)
{
    struct Case {
        int pitch, letter, accidental, octave;
    };
    const Case cases[] = {{60, C, 0, 5}, {61, C, 1, 5}, {70, A, 1, 5}, {59, B, 0, 4}, {0, C, 0, 0}, {127, G, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        NoteName n;
        n.setFromPitch(c.pitch);
        expectSpelled(n, c.letter, c.accidental, c.octave);
        EXPECT_EQ(n.absolutePitch(), c.pitch);
    }
    NoteName n = note(C, 1, 5);
    n.setFromPitch(-1);
    EXPECT_EQ(n.letter, None);
    EXPECT_EQ(n.accidental, 0);
}

// The pitch is spelled on the preferred letter when it lies a semitone or less from it, moving the
// octave if needed: 59 on C is Cb of octave 5 (60 - 1), and 0 on B is B# of octave -1 (-12 + 11 +
// 1 = 0).
TEST(NoteName, SetFromPitchWithLetterKeepsThePitch)
{
    struct Case {
        int pitch, preferred, letter, accidental, octave;
    };
    const Case cases[] = {
        {59, C, C, -1, 5}, // Cb of octave 5
        {68, G, G, 1, 5},  {70, B, B, -1, 5}, {66, G, G, -1, 5}, {61, D, D, -1, 5},
        {64, F, F, -1, 5}, {65, E, E, 1, 5},  {60, C, C, 0, 5},
        {0, B, B, 1, -1},  // B# below the lowest C still names pitch 0
        {60, D, C, 0, 5},  // two semitones off the letter: default spelling
        {61, E, D, -1, 5}, // default C# lies below E: flattened to Db
        {66, C, F, 1, 5},  // tritone: default spelling stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pitch << " on letter " << c.preferred);
        NoteName n;
        n.setFromPitchWithLetter(c.pitch, c.preferred);
        expectSpelled(n, c.letter, c.accidental, c.octave);
        EXPECT_EQ(n.absolutePitch(), c.pitch);
    }
}

// A sharp turns into a flat on the next letter up and a flat into a sharp on the letter below, and
// the octave carries across B and C (B# of 4 becomes C of 5, Cb of 5 becomes B of 4); naturals and
// a name with no letter stay as they are.
TEST(NoteName, EnharmonicChangeRespellsWithoutMovingThePitch)
{
    struct Case {
        NoteName from, to;
    };
    const Case cases[] = {
        {note(F, 1, 5), note(G, -1, 5)}, {note(G, -1, 5), note(F, 1, 5)}, {note(C, 1, 5), note(D, -1, 5)},
        {note(A, 1, 4), note(B, -1, 4)}, {note(D, -1, 5), note(C, 1, 5)},
        {note(E, 1, 5), note(F, 0, 5)},  {note(F, -1, 5), note(E, 0, 5)},
        {note(B, 1, 4), note(C, 0, 5)},  {note(C, -1, 5), note(B, 0, 4)},
        {note(B, 1, NoteName::kOctaveUnset), note(C, 0, NoteName::kOctaveUnset)}, // unset stays unset
        {note(E, 0, 5), note(E, 0, 5)},  {note(None, 0, 5), note(None, 0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.text());
        NoteName n = c.from;
        n.enharmonicChange();
        expectSpelled(n, c.to.letter, c.to.accidental, c.to.octave);
    }
}

// All 21 spellings of the seven letters, from flat to sharp, keep their absolute pitch and stay
// notes after the change.
TEST(NoteName, EnharmonicChangeOfEverySpellingKeepsPitchAndLetter)
{
    for (int letter = C; letter <= B; ++letter)
        for (int accidental = -1; accidental <= 1; ++accidental) {
            NoteName n = note(letter, accidental, 5);
            const int pitch = n.absolutePitch();
            n.enharmonicChange();
            SCOPED_TRACE(note(letter, accidental, 5).text());
            EXPECT_EQ(n.absolutePitch(), pitch);
            EXPECT_TRUE(n.isNote());
        }
}

// The 17 codes from kBassCodeFirst follow the menu order, one per spelling, and each one's text
// matches the name in kBassCodes; kBassCodeNone clears the note and gives empty text.
TEST(NoteName, BassCodesNameTheMenuNotes)
{
    const char* expected[] = {"C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#",
                              "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B"};
    for (int k = 0; k < 17; ++k) {
        NoteName n;
        ASSERT_TRUE(n.setFromBassCode(kBassCodeFirst + k));
        EXPECT_EQ(n.text(), expected[k]);
        EXPECT_EQ(kBassCodes[static_cast<std::size_t>(k)].name, expected[k]);
    }
    NoteName n = note(D, 0, 4);
    ASSERT_TRUE(n.setFromBassCode(kBassCodeNone));
    EXPECT_FALSE(n.isNote());
    EXPECT_EQ(n.text(), "");

    n = note(D, 1, 4);
    ASSERT_TRUE(n.setFromBassCode(55000)); // below the first code: C
    expectSpelled(n, C, 0, 4);             // the octave is not the code's business
    // This code is rejected: the call returns false and leaves the C of octave 4 from the line
    // above as it was.
    EXPECT_FALSE(n.setFromBassCode(kBassCodeNone + 1));
    expectSpelled(n, C, 0, 4);
}

// Two names with no letter are equal whatever their accidental and octave; any other pair must
// match letter, accidental and octave, so C# and Db differ even though they are the same pitch.
TEST(NoteName, EqualsIgnoresTheRestOfTwoNoNotes)
{
    EXPECT_TRUE(note(None, 0, 5).equals(note(None, 1, -127)));
    EXPECT_TRUE(note(C, 1, 5).equals(note(C, 1, 5)));
    EXPECT_FALSE(note(C, 1, 5).equals(note(D, -1, 5))); // same pitch, other spelling
    EXPECT_FALSE(note(C, 1, 5).equals(note(C, 1, 4)));
    EXPECT_FALSE(note(C, 0, 5).equals(note(None, 0, 5)));
}

} // namespace
} // namespace ptx
