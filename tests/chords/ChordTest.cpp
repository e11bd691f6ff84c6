/*
 * Tests Chord, which holds a root, an optional slash bass, a position note, and either a
 * chord-type row or a user chord's own notes. The tests cover clearing, chord text and display
 * names, the slash rule, the staff step and degree spelling of the position note, equality, the
 * two bank sort orders, enharmonic change and the six-note cap on user notes. The helpers build
 * chords the way the menus do, from note-menu and chord-menu codes.
 */
#include "chords/BassCode.h"
#include "chords/Chord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ptx {
namespace {

// Note-menu codes used below.
constexpr int kC = 56000, kCSharp = 56001, kDb = 56002, kE = 56006, kFSharp = 56008, kG = 56010, kAb = 56012, kNone = 56017;

// setFromMenu runs before setBass; the kNone default gives no slash bass, as the slash cases show.
Chord menuChord(int rootCode, int chordCode, int bassCode = kNone)
{
    Chord chord;
    chord.setFromMenu(rootCode, chordCode);
    chord.setBass(bassCode);
    return chord;
}

// Starts from the major table chord and then marks it user, so typeIndex stays 0, as the "E my
// chord" case expects.
Chord userChord(int rootCode, std::string_view name, std::vector<std::int16_t> notes)
{
    Chord chord = menuChord(rootCode, 21101);
    chord.isUser = true;
    chord.userName.assign(name);
    chord.setUserNotes(notes);
    return chord;
}

TEST(Chord, ClearedState)
{
    // Starts from a user chord with notes and a display rectangle, so clear has something to
    // reset.
    Chord chord = userChord(kE, "user", {60, 64});
    chord.displayRect = {1, 2, 30, 40};
    chord.clear();
    EXPECT_FALSE(chord.root.isNote());
    EXPECT_EQ(chord.root.octave, NoteName::kOctaveUnset);
    EXPECT_FALSE(chord.bass.isNote());
    EXPECT_EQ(chord.bass.octave, NoteName::kOctaveUnset);
    EXPECT_FALSE(chord.position.isNote());
    // Unlike the root and the bass, a cleared position keeps octave 5.
    EXPECT_EQ(chord.position.octave, 5);
    EXPECT_FALSE(chord.isUser);
    EXPECT_EQ(chord.typeIndex, 0);
    EXPECT_EQ(chord.userNoteCount, 0);
    EXPECT_TRUE(chord.userName.empty());
    EXPECT_TRUE(chord.displayRect.isEmpty());
}

TEST(Chord, TextsOfMenuAndUserChords)
{
    // display is typeDisplayName, the marked-up form such as ".7[b5/b13]", while text is the plain
    // chordText.
    struct Case {
        Chord chord;
        const char* text;
        const char* display;
        int typeIndex;
    };
    Chord noChord;
    const Case cases[] = {
        {menuChord(kDb, 22104), "Db m7", "m.7", 39},
        {menuChord(kC, 21101), "C ma", " ", 0},
        {menuChord(kFSharp, 21103), "F# 7", ".7", 2},
        {menuChord(kG, 21106), "G 7b5b13", ".7[b5/b13]", 5},
        {menuChord(kC, 21199), "C ma", " ", 0}, // no such code: major
        {menuChord(kC, 29101), "C ma", " ", 0}, // family 9
        {userChord(kE, "my chord", {52, 59, 64}), "E my chord", "my chord", 0},
        {noChord, "NC.", " ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.chord.chordText(), c.text);
        EXPECT_EQ(c.chord.typeDisplayName(), c.display);
        EXPECT_EQ(c.chord.typeIndex, c.typeIndex);
    }
    // rootText gives only the letter: a Db root reads "D", and a chord without a root reads "NC".
    EXPECT_EQ(noChord.rootText(), "NC");
    EXPECT_EQ(menuChord(kDb, 22104).rootText(), "D");
}

TEST(Chord, MenuChoiceTurnsAUserChordIntoATableChord)
{
    Chord chord = userChord(kE, "user", {52, 59, 64});
    // A menu choice drops the user flag along with the user chord's notes and name.
    chord.setFromMenu(kG, 22101);
    EXPECT_FALSE(chord.isUser);
    EXPECT_EQ(chord.chordText(), "G m");
}

TEST(Chord, SlashTextComparesBassAndRootPitch)
{
    struct Case {
        int root, bass;
        const char* slash;
    };
    // Only a bass of another pitch makes a slash: C# over Db is the same pitch and gives none.
    const Case cases[] = {
        {kC, kC, ""}, {kC, kDb, "/D"}, {kCSharp, kDb, ""}, {kC, kNone, ""}, {kC, kG, "/G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.root << " over " << c.bass);
        EXPECT_EQ(menuChord(c.root, 21101, c.bass).slashText(), c.slash);
    }
    // Once the voicer has given the root an octave, a same-named bass that
    // kept none is still no slash bass.
    Chord voiced = menuChord(kC, 21101, kC);
    voiced.root.octave = 4;
    EXPECT_EQ(voiced.slashText(), "");
}

TEST(Chord, StaffStepOfThePositionNote)
{
    struct Case {
        int positionPitch; // -1: no position note
        int typeIndex;
        bool root;
        int step;
    };
    // Steps count letters from E 64 at 0, seven per octave. G 67 is 2, C 60 is -2 and E 76 is 7.
    // The step depends only on the position note: a missing root or the bass-only type still gives
    // 0.
    const Case cases[] = {
        {64, 0, true, 0},  {67, 0, true, 2},   {60, 0, true, -2}, {76, 0, true, 7},
        {-1, 0, true, Chord::kNoStaffStep},    {64, 0, false, 0}, {64, kBassOnlyTypeIndex, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.positionPitch << " type " << c.typeIndex);
        Chord chord = menuChord(kC, 21101);
        if (!c.root)
            chord.root.letter = NoteName::kNoLetter;
        // The type is set directly so that the bass-only row can be tried without a menu code.
        chord.typeIndex = static_cast<std::int16_t>(c.typeIndex);
        if (c.positionPitch >= 0)
            chord.position.setFromPitch(c.positionPitch);
        EXPECT_EQ(chord.staffStep(), c.step);
    }
}

TEST(Chord, PositionNoteIsSpelledByChordDegree)
{
    struct Case {
        int root, chordCode, pitch;
        const char* spelled;
        int octave;
    };
    // The letter comes from the chord degree the pitch fills, and the octave follows the letter.
    // For example, 59 as the minor third of Ab is spelled Cb in octave 5, although it sounds as
    // B4.
    const Case cases[] = {
        {kE, 21101, 68, "G#", 5},   // third of E major
        {kC, 21103, 70, "Bb", 5},   // seventh of C7
        {kC, 25101, 68, "G#", 5},   // sharp fifth of C aug, on the fifth letter
        {kC, 22104, 63, "Eb", 5},   // minor third
        {kDb, 21101, 65, "F", 5},   // third of Db
        {kDb, 21101, 61, "Db", 5},  // root of Db, not C#
        {kFSharp, 21101, 70, "A#", 5},
        {kC, 21101, 61, "C#", 5},   // no tone of the type: default spelling
        {kG, 21203, 57, "A", 4},    // ninth of G9
        {kAb, 22101, 59, "Cb", 5},  // minor third of Ab m
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelled);
        Chord chord = menuChord(c.root, c.chordCode);
        chord.spellPosition(c.pitch);
        EXPECT_EQ(chord.position.text(), c.spelled);
        EXPECT_EQ(chord.position.octave, c.octave);
        // Whatever the spelling, the note must still sound at the given pitch.
        EXPECT_EQ(chord.position.absolutePitch(), c.pitch);
    }
}

TEST(Chord, EqualityOfTableAndUserChords)
{
    // Table chords compare root spelling, type, bass and position. User chords compare their notes
    // but not their names. A user chord and a table chord never match, even with the same root and
    // row 0.
    const Chord dbm7 = menuChord(kDb, 22104);
    Chord positioned = dbm7;
    positioned.spellPosition(68);
    Chord user = userChord(kE, "a", {52, 59, 64});
    Chord userRenamed = user;
    userRenamed.userName.assign("b");
    Chord userOtherNotes = userChord(kE, "a", {52, 59});
    Chord tableWithUserIndex = menuChord(kE, 21101);

    EXPECT_TRUE(dbm7.equals(menuChord(kDb, 22104)));
    EXPECT_FALSE(dbm7.equals(menuChord(kCSharp, 22104))); // spelling counts
    EXPECT_FALSE(dbm7.equals(menuChord(kDb, 22101)));
    EXPECT_FALSE(dbm7.equals(menuChord(kDb, 22104, kG)));
    EXPECT_FALSE(dbm7.equals(positioned));
    EXPECT_TRUE(user.equals(userRenamed)); // names do not count
    EXPECT_FALSE(user.equals(userOtherNotes));
    EXPECT_FALSE(user.equals(tableWithUserIndex));
    EXPECT_FALSE(tableWithUserIndex.equals(user));
}

TEST(Chord, BankSortOrders)
{
    std::vector<Chord> chords = {menuChord(kG, 21101), menuChord(kDb, 22104), menuChord(kC, 21103)};
    chords.push_back(userChord(kE, "Zed", {52}));
    chords.push_back(userChord(kE, "alpha", {52}));

    // orderByName compares display names byte by byte, so " " sorts before ".", uppercase before
    // lowercase, and "Zed" before "alpha".
    std::stable_sort(chords.begin(), chords.end(), Chord::orderByName);
    std::vector<std::string> names;
    for (const Chord& c : chords)
        names.emplace_back(c.typeDisplayName());
    EXPECT_EQ(names, (std::vector<std::string>{" ", ".7", "Zed", "alpha", "m.7"})); // byte order

    // The sort is stable, so the two E user chords keep their name order.
    std::stable_sort(chords.begin(), chords.end(), Chord::orderByRoot);
    std::vector<std::string> roots;
    for (const Chord& c : chords)
        roots.push_back(c.root.text());
    EXPECT_EQ(roots, (std::vector<std::string>{"C", "Db", "E", "E", "G"}));
}

TEST(Chord, EnharmonicChangeOfAChord)
{
    // A table chord swaps the spelling of its root and bass. Its position stays F#, because it is
    // set by the voicing. A second change restores F#.
    Chord table = menuChord(kFSharp, 21101, kCSharp);
    table.position.setFromPitch(66);
    table.enharmonicChange();
    EXPECT_EQ(table.root.text(), "Gb");
    EXPECT_EQ(table.bass.text(), "Db");
    EXPECT_EQ(table.position.text(), "F#"); // a table chord's position follows its voicing
    table.enharmonicChange();
    EXPECT_EQ(table.root.text(), "F#");

    Chord user = userChord(kFSharp, "user", {54, 61, 66});
    user.position.setFromPitch(66);
    // A user chord also respells its position, here F# to Gb, without changing the pitch.
    user.enharmonicChange();
    EXPECT_EQ(user.root.text(), "Gb");
    EXPECT_EQ(user.position.text(), "Gb");
    EXPECT_EQ(user.position.absolutePitch(), 66);
}

TEST(Chord, UserNotesAreBoundedBySix)
{
    Chord chord;
    // Only the first six notes are stored. userNoteList clamps the count to 0 through 6, so a
    // count that is too large or negative cannot read past the list.
    const std::vector<std::int16_t> eight = {40, 45, 50, 55, 59, 64, 67, 71};
    chord.setUserNotes(eight);
    EXPECT_EQ(chord.userNoteCount, 6);
    EXPECT_EQ(chord.userNoteList().size(), 6u);
    chord.userNoteCount = 40; // damaged count: the list still stops at six
    EXPECT_EQ(chord.userNoteList().size(), 6u);
    chord.userNoteCount = -3;
    EXPECT_TRUE(chord.userNoteList().empty());
}

} // namespace
} // namespace ptx
