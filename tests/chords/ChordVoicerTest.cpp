#include "chords/BassCode.h"
#include "chords/Chord.h"
#include "chords/ChordSymbolParser.h"
#include "chords/ChordVoicer.h"
#include "chords/GripSearch.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ptx {
namespace {

constexpr int kC = 56000, kDb = 56002, kE = 56006, kG = 56010, kNone = 56017;
constexpr int kMajor = 21101, kSeventh = 21103, kAug = 25101, kMinor = 22101;

Chord tableChord(int rootCode, int chordCode, int bassCode = kNone)
{
    Chord chord;
    chord.setFromMenu(rootCode, chordCode);
    chord.setBass(bassCode);
    return chord;
}

std::vector<int> pitches(const Chord& chord)
{
    std::vector<int> out;
    for (const VoicedNote& v : chord.voicing.voiceList())
        out.push_back(v.pitch);
    return out;
}

std::vector<int> userNotes(const Chord& chord)
{
    return {chord.userNoteList().begin(), chord.userNoteList().end()};
}

class ChordVoicerTest : public ::testing::Test {
protected:
    KnobSet knobs;
    ChordVoicer voicer{knobs};
};

TEST_F(ChordVoicerTest, MajorTriadAtTheDefaultPosition)
{
    Chord c = tableChord(kC, kMajor);
    voicer.voiceChord(c, 0, -1);
    // The shape's top E 64 with the open C grip under it: x32010.
    EXPECT_EQ(pitches(c), (std::vector<int>{64, 60, 55, 52, 48}));
    EXPECT_EQ(userNotes(c), (std::vector<int>{64, 60, 55, 52, 48}));
    std::vector<int> strings;
    for (const VoicedNote& v : c.voicing.voiceList())
        strings.push_back(v.string);
    EXPECT_EQ(strings, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.position.text(), "E");
    EXPECT_EQ(c.position.octave, 5);
    EXPECT_EQ(c.voicing.bassPitch, -1);
    EXPECT_EQ(c.voicing.rootPitch, 48);
    EXPECT_EQ(c.root.octave, 4); // the root sounds at 48, on the A string
    EXPECT_EQ(c.voicing.firstString, 0);
    EXPECT_TRUE(voicer.lastAccepted());
    EXPECT_EQ(voicer.stringsBelow(64), 6);
}

TEST_F(ChordVoicerTest, PositionUpAndDown)
{
    Chord c = tableChord(kC, kMajor);
    voicer.voiceChord(c, 0, -1);
    voicer.positionUp(c);
    EXPECT_EQ(c.voicing.topPitch(), 67);
    EXPECT_EQ(c.voicing.lowestPitch(), 48);
    EXPECT_EQ(c.position.text(), "G");

    Chord low = tableChord(kC, kMajor);
    voicer.voiceChord(low, 0, -1);
    voicer.positionDown(low); // nothing lies between the upper voice lowest note and 64
    EXPECT_EQ(low.voicing.topPitch(), 64);

    voicer.positionDown(c); // from 67 back down to 64
    EXPECT_EQ(c.voicing.topPitch(), 64);
}

// C major's shapes top out on G, E and C. Within the position range (64 to
// 71) the nearer side wins; beyond it the top falls toward the position note.
TEST_F(ChordVoicerTest, ShapeSelectionByTargetAndDirection)
{
    struct Case {
        int direction;
        int target;
        int top;
    };
    const Case cases[] = {
        {0, -1, 64}, {0, 65, 64}, {0, 66, 67}, {0, 75, 72}, {0, 60, 64}, {0, 127, 127},
        {+1, 64, 67}, {+1, 67, 72}, {-1, 72, 67}, {-1, 67, 64}, {-1, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " target " << c.target);
        Chord chord = tableChord(kC, kMajor);
        voicer.voiceChord(chord, c.direction, c.target);
        EXPECT_EQ(chord.voicing.topPitch(), c.top);
    }
}

TEST_F(ChordVoicerTest, SlashBassIsPlacedFromTheBassFloorAndMarked)
{
    Chord c = tableChord(kC, kMajor, kG);
    voicer.voiceChord(c, 0, -1);
    const auto voices = c.voicing.voiceList();
    EXPECT_EQ(pitches(c), (std::vector<int>{64, 60, 55, 52, 48, 43})); // 332010
    EXPECT_EQ(voices.back().bassMark, BassMark::SlashBass);
    EXPECT_EQ(voices.back().string, GuitarVoicing::kBassString);
    EXPECT_EQ(c.voicing.bassPitch, 43);
    EXPECT_EQ(c.bass.text(), "G");
    EXPECT_EQ(c.bass.octave, 3);
    EXPECT_EQ(c.slashText(), "/G");
}

TEST_F(ChordVoicerTest, RootBassTypesGetTheirRootWithoutASlash)
{
    Chord c = tableChord(kC, kAug);
    voicer.voiceChord(c, 0, -1);
    const auto voices = c.voicing.voiceList();
    ASSERT_GE(voices.size(), 2u);
    EXPECT_EQ(voices.back().pitch % 12, 0);
    EXPECT_GE(voices.back().pitch, 40);
    EXPECT_EQ(voices.back().bassMark, BassMark::ChordBass);
    EXPECT_FALSE(c.bass.isNote()); // a bass added for the chord is no slash bass
    EXPECT_EQ(c.voicing.rootPitch, voices.back().pitch);
    EXPECT_EQ(c.position.text(), "E");
}

// With the upper voice lowest note at 45, C's nearest top is C3 48 on the A
// string, which leaves only the low E under it: two voices fail the
// three-voice test and the search moves up to the next position, G 55.
TEST_F(ChordVoicerTest, AcceptanceMovesToTheNextPosition)
{
    knobs.setValue(knob::kUpperVoiceLowest, 45);
    Chord c = tableChord(kC, kMajor);
    voicer.voiceChord(c, 0, 45);
    EXPECT_EQ(pitches(c), (std::vector<int>{55, 52, 48}));
    EXPECT_TRUE(voicer.lastAccepted());

    knobs.setValue(knob::kThreeVoicesTest, 0);
    Chord kept = tableChord(kC, kMajor);
    voicer.voiceChord(kept, 0, 45);
    EXPECT_EQ(kept.voicing.topPitch(), 48);
    EXPECT_EQ(kept.voicing.voiceCount, 2);
}

std::string fretsOf(const GuitarVoicing& v)
{
    const Grip grip = gripOfVoicing(v);
    std::string frets = "xxxxxx";
    for (const FrettedNote& n : grip.list())
        frets[std::size_t(5 - n.string)] = char('0' + n.fret);
    return grip.empty() ? "none" : frets;
}

// The grips of the open-position chords every rhythm player knows, at the
// default Knobs (low E first).
TEST_F(ChordVoicerTest, GuitaristsGrips)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C", "x32010"}, {"G", "320033"}, {"D", "xx0232"}, {"A", "x02220"}, {"E", "022100"},
        {"F", "133211"}, {"Am", "x02210"}, {"Em", "022000"}, {"Dm", "xx0231"}, {"B7", "x21202"},
        {"C7", "x32310"}, {"Bb", "x13331"}, {"G7", "320001"}, {"A7", "x02020"}, {"Gm", "310033"},
        {"D/F#", "200232"},
    };
    for (const auto& [symbol, frets] : cases) {
        SCOPED_TRACE(symbol);
        Chord c = parseChordSymbol(symbol);
        voicer.forgetPrevious();
        voicer.voiceChord(c, 0, -1);
        EXPECT_EQ(fretsOf(c.voicing), frets);
    }
}

// The colour tones stay: E9 keeps its G# and D, E7#9 its G# and the G that
// names it, A9 its C#.
TEST_F(ChordVoicerTest, ColourTonesAreKept)
{
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"E9", {4, 8, 2, 6}}, {"E7#9", {4, 8, 2, 7}}, {"A9", {9, 1, 7, 11}},
    };
    for (const auto& [symbol, classes] : cases) {
        SCOPED_TRACE(symbol);
        Chord c = parseChordSymbol(symbol);
        voicer.voiceChord(c, 0, -1);
        std::set<int> held;
        for (const VoicedNote& v : c.voicing.voiceList())
            held.insert(v.pitch % 12);
        for (int pc : classes)
            EXPECT_TRUE(held.contains(pc)) << pc;
    }
}

TEST_F(ChordVoicerTest, NoChordClearsTheVoicing)
{
    Chord c = tableChord(kC, kMajor);
    voicer.voiceChord(c, 0, -1);
    c.root = NoteName{};
    voicer.voiceChord(c, 0, -1);
    EXPECT_TRUE(c.voicing.empty());
    EXPECT_EQ(c.userNoteCount, 0);
}

TEST_F(ChordVoicerTest, FlatRootsAndSlashBassesStayFlat)
{
    Chord c = tableChord(kDb, kMinor, 56012 /* Ab */);
    voicer.voiceChord(c, 0, -1);
    EXPECT_EQ(c.root.text(), "Db");
    EXPECT_EQ(c.bass.text(), "Ab");
    EXPECT_EQ(c.chordText(), "Db m");
}

TEST_F(ChordVoicerTest, PositionIsSpelledByChordDegree)
{
    Chord c = tableChord(kE, kMajor);
    voicer.voiceChord(c, 0, 68); // the 3rd of E on top
    EXPECT_EQ(c.voicing.topPitch(), 68);
    EXPECT_EQ(c.position.text(), "G#");
    Chord seventh = tableChord(kC, kSeventh);
    voicer.voiceChord(seventh, 0, 70);
    EXPECT_EQ(seventh.position.text(), "Bb");
}

TEST_F(ChordVoicerTest, BassOnlyChordSoundsItsRoot)
{
    Chord c = tableChord(kC, kMajor);
    c.typeIndex = kBassOnlyTypeIndex;
    voicer.voiceChord(c, 0, -1);
    ASSERT_GE(c.voicing.voiceCount, 1);
    EXPECT_EQ(c.voicing.topPitch(), c.voicing.rootPitch);
    EXPECT_EQ(c.voicing.topPitch() % 12, 0);
    EXPECT_TRUE(voicer.lastAccepted()); // fewer than three voices are fine here
}

TEST_F(ChordVoicerTest, VoiceNearFollowsThePreviousChord)
{
    Chord previous = tableChord(kC, kMajor);
    voicer.voiceChord(previous, 0, 72);
    ASSERT_EQ(previous.voicing.topPitch(), 72);
    Chord next = tableChord(kG, kMajor);
    voicer.voiceNear(next, previous);
    EXPECT_EQ(next.voicing.topPitch(), 71); // B, the nearest top of G to 72

    Chord alone = tableChord(kG, kMajor);
    voicer.voiceNear(alone, alone); // itself: the position note decides
    EXPECT_EQ(alone.voicing.topPitch(), 67);
}

TEST_F(ChordVoicerTest, RefreshKeepsThePosition)
{
    Chord c = tableChord(kC, kMajor);
    voicer.voiceChord(c, 0, 67);
    const std::vector<int> before = pitches(c);
    voicer.refresh(c);
    EXPECT_EQ(pitches(c), before);
}

TEST_F(ChordVoicerTest, UserChordsInvertTowardTheTarget)
{
    Chord c = tableChord(kC, kMajor);
    c.isUser = true;
    c.userName.assign("user");
    const std::int16_t notes[] = {48, 52, 55};
    c.setUserNotes(notes);
    c.position.setFromPitch(55);

    voicer.voiceChord(c, 0, -1); // no target: notes as entered, top first
    EXPECT_EQ(userNotes(c), (std::vector<int>{55, 52, 48}));
    EXPECT_EQ(c.position.absolutePitch(), 55);
    EXPECT_EQ(c.root.absolutePitch(), 48);

    voicer.voiceChord(c, 0, 64); // inverted up until the top is nearest 64
    EXPECT_EQ(userNotes(c), (std::vector<int>{64, 60, 55}));
    EXPECT_EQ(c.position.absolutePitch(), 64);

    voicer.voiceChord(c, +1, 64); // at the target, one more inversion up
    EXPECT_EQ(userNotes(c), (std::vector<int>{67, 64, 60}));
    voicer.voiceChord(c, -1, 67);
    EXPECT_EQ(userNotes(c), (std::vector<int>{64, 60, 55}));
    EXPECT_TRUE(c.isUser);
    EXPECT_EQ(c.userName.view(), "user");
}

// Hostile settings: no top can be allowed, every test fails. The search
// still ends, with the nearest candidate (or a top moved into range).
TEST_F(ChordVoicerTest, SearchEndsWhenNoPositionPasses)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> knobs;
    };
    const Case cases[] = {
        {"lowest top 127", {{knob::kUpperVoiceLowest, 127}}},
        {"lowest top 127, no rules", {{knob::kUpperVoiceLowest, 127}, {knob::kAdvancedVoicing, 0}}},
        {"voicing range 0", {{knob::kVoicingRange, 0}}},
        {"one string", {{knob::kBassVoiceLowest, 127}, {knob::kUpperVoiceLowest, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        knobs.resetAll();
        for (const auto& [index, value] : c.knobs)
            knobs.setValue(index, value);
        for (int code : {kMajor, kSeventh, 21403 /* .11 */, 25101}) {
            for (int direction : {-1, 0, 1}) {
                Chord chord = tableChord(kE, code);
                voicer.voiceChord(chord, direction, 127);
                for (const VoicedNote& v : chord.voicing.voiceList()) {
                    EXPECT_GE(v.pitch, 0);
                    EXPECT_LE(v.pitch, 127);
                }
            }
        }
    }
}

TEST_F(ChordVoicerTest, VoicingDoesNotAllocate)
{
    Chord chords[] = {tableChord(kC, kMajor, kG), tableChord(kDb, 21403), tableChord(kE, kAug)};
    {
        test::NoAllocScope noAlloc("voiceChord");
        for (Chord& c : chords) {
            voicer.voiceChord(c, 0, 70);
            voicer.positionUp(c);
            voicer.positionDown(c);
        }
    }
    for (const Chord& c : chords)
        EXPECT_GE(c.voicing.voiceCount, 3) << "each chord was voiced";
}

} // namespace
} // namespace ptx
