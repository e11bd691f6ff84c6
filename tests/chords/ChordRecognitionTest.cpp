#include "chords/Chord.h"
#include "chords/ChordRecognition.h"
#include "chords/ChordType.h"
#include "chords/ChordVoicer.h"
#include "chords/LiveChordSource.h"
#include "chords/SingleFingerShapes.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace ptx {
namespace {

// MIDI notes of the keys the cases name (C4 = 60).
constexpr int C3 = 48, E3 = 52, G3 = 55, Ab3 = 56, A3 = 57, Bb3 = 58, B3 = 59, C4 = 60, Eb3 = 51, Gb3 = 54;

TEST(SingleFinger, KeysToTypes)
{
    struct Case {
        std::vector<int> keys;
        int code;
        std::optional<int> type;
    };
    const Case cases[] = {
        {{G3}, 0, 0},                  // one key: major
        {{C4, A3}, 4, 2},              // white key under the root: 7
        {{A3, C4}, 4, 2},              // in any order
        {{C4, Bb3}, 1, 36},            // black: minor
        {{C4, C3}, 3, 58},             // octave: sus
        {{C4, C3 - 12}, 3, 58},        // two octaves count as the octave too
        {{C4, Bb3, Ab3}, 11, 65},      // both black: dim7
        {{C4, B3, C3}, 15, 59},        // third an octave under, second white: 7sus
        {{C4, A3, G3}, 2, 66},         // both white: aug
        {{C4, Bb3, G3}, 8, 39},        // one black: m7
        {{C4, A3, G3, E3}, 2, 66},     // further keys do not count
        {{C4, C4, A3}, 4, 2},          // a key held twice counts once
        {{C4, 200, -3}, 0, 0},         // notes outside MIDI are ignored
        {{}, kSingleFingerNoChange, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        EXPECT_EQ(singleFingerCode(c.keys), c.code);
        EXPECT_EQ(singleFingerType(c.keys), c.type);
    }
}

TEST(SingleFinger, ShapeTableRowsAreTheirChords)
{
    const auto rows = singleFingerShapes();
    for (int code = 0; code < kSingleFingerCodeCount; ++code) {
        const SingleFingerShape& row = rows[std::size_t(code)];
        SCOPED_TRACE(row.chord);
        EXPECT_EQ(row.code, code);
        EXPECT_EQ(singleFingerShape(code), &row);
        ASSERT_GE(row.shapeCount(), 3);
        std::set<int> toneClasses;
        const ChordType& type = chordType(row.typeIndex);
        for (int i = 0; i < type.toneCount(); ++i)
            toneClasses.insert(type.tones[std::size_t(i)] % 12);
        for (int s = 0; s < row.shapeCount(); ++s) {
            const auto shape = row.shape(s);
            for (std::size_t n = 0; n < shape.size(); ++n) {
                EXPECT_TRUE(toneClasses.contains(shape[n] % 12)) << "shape " << s << " note " << shape[n];
                if (n > 0) {
                    EXPECT_GT(shape[n], shape[n - 1]);
                }
            }
        }
    }
    EXPECT_EQ(singleFingerShape(kSingleFingerNoChange), nullptr);
}

TEST(RootPosition, RecognisesOverTheLowestKey)
{
    struct Case {
        std::vector<int> keys;
        int type;
        int root;
    };
    const Case cases[] = {
        {{C3, E3, G3, Bb3}, 2, C3},      // .7
        {{C3, E3, G3}, 0, C3},           // major
        {{E3, G3, C4}, 38, E3},          // the lowest key is the root: E m-[b6]
        {{C3, C4, E3 + 12, G3 + 12}, 0, C3}, // the root doubled counts once
        {{C3, Eb3, Gb3, A3}, 65, C3},    // dim7
        {{C3, E3, Ab3}, 66, C3},         // aug
        {{C3, 53, G3}, 58, C3},          // sus
        {{C3, E3, G3, A3, 50}, 12, C3},  // 6/9
        {{C3, 49, 50}, 0, C3},           // nothing fits: keys leave from the top until the root alone
        {{C4}, 0, C4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        const auto found = recogniseRootPosition(c.keys);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->typeIndex, c.type) << chordType(found->typeIndex).displayName;
        EXPECT_EQ(found->rootPitch, c.root);
    }
    EXPECT_FALSE(recogniseRootPosition({}).has_value());
}

class ChordFromNotesTest : public ::testing::Test {
protected:
    KnobSet knobs;
    ChordVoicer voicer{knobs};
};

TEST_F(ChordFromNotesTest, EntryModes)
{
    const Chord c7 = chordFromNotes(std::vector<int>{C4, A3}, MidiInMode::SingleFinger, nullptr, false, voicer);
    EXPECT_FALSE(c7.isUser);
    EXPECT_EQ(c7.typeIndex, 2);
    EXPECT_EQ(c7.chordText(), "C 7");
    EXPECT_GE(c7.voicing.voiceCount, 3);

    const Chord em = chordFromNotes(std::vector<int>{E3, G3, C4}, MidiInMode::RootPosition, nullptr, false, voicer);
    EXPECT_EQ(em.chordText(), "E mb6");
    EXPECT_EQ(em.type().displayName, "m-[b6]");

    const Chord straight = chordFromNotes(std::vector<int>{G3, C4, E3}, MidiInMode::Straight, nullptr, false, voicer);
    EXPECT_TRUE(straight.isUser);
    EXPECT_EQ(straight.userName.view(), "user");
    EXPECT_EQ(straight.root.text(), "E");
    EXPECT_EQ(std::vector<int>(straight.userNoteList().begin(), straight.userNoteList().end()),
        (std::vector<int>{C4, G3, E3}));
    EXPECT_EQ(straight.position.absolutePitch(), C4);
}

TEST_F(ChordFromNotesTest, StraightKeepsSixNotes)
{
    const std::vector<int> seven = {40, 47, 52, 55, 59, 64, 67};
    const Chord chord = chordFromNotes(seven, MidiInMode::Straight, nullptr, false, voicer);
    EXPECT_EQ(chord.userNoteCount, 6);
    EXPECT_EQ(std::vector<int>(chord.userNoteList().begin(), chord.userNoteList().end()),
        (std::vector<int>{67, 64, 59, 55, 52, 40})); // the inner 47 goes; top and root stay
    EXPECT_EQ(chord.root.text(), "E");
}

TEST_F(ChordFromNotesTest, FlatSpellingAndVoicingNearThePrevious)
{
    const Chord sharp = chordFromNotes(std::vector<int>{61}, MidiInMode::SingleFinger, nullptr, false, voicer);
    EXPECT_EQ(sharp.root.text(), "C#");
    const Chord flat = chordFromNotes(std::vector<int>{61}, MidiInMode::SingleFinger, nullptr, true, voicer);
    EXPECT_EQ(flat.root.text(), "Db");

    Chord previous;
    previous.setFromMenu(56000, 21101);
    voicer.voiceChord(previous, 0, 72);
    const Chord next = chordFromNotes(std::vector<int>{G3}, MidiInMode::SingleFinger, &previous, false, voicer);
    EXPECT_EQ(next.voicing.topPitch(), 71); // G major nearest the previous top 72
}

TEST_F(ChordFromNotesTest, NothingHeldIsNoChord)
{
    const Chord chord = chordFromNotes({}, MidiInMode::Straight, nullptr, false, voicer);
    EXPECT_FALSE(chord.root.isNote());
    EXPECT_TRUE(chord.voicing.empty());
}

// ---- live chord sources ---------------------------------------------------

class LiveChordTest : public ::testing::Test {
protected:
    std::vector<int> play(int source, std::vector<int> keys)
    {
        knobs.setValue(knob::kChordSource, source);
        changed = live.update(keys, voicing);
        std::vector<int> out;
        for (const VoicedNote& v : voicing.voiceList())
            out.push_back(v.pitch);
        return out;
    }
    std::set<int> classesRelativeTo(int root) const
    {
        std::set<int> out;
        for (const VoicedNote& v : voicing.voiceList())
            out.insert(((v.pitch - root) % 12 + 12) % 12);
        return out;
    }

    KnobSet knobs;
    LiveChordSource live{knobs};
    GuitarVoicing voicing;
    bool changed = false;
};

TEST_F(LiveChordTest, ChartSourceIgnoresTheKeys)
{
    EXPECT_TRUE(play(0, {C4, A3}).empty());
    EXPECT_FALSE(changed);
}

TEST_F(LiveChordTest, StraightPlaysTheNotesAsHeld)
{
    EXPECT_EQ(play(1, {36, C4, 64}), (std::vector<int>{64, C4, 36})); // under the floor too
    EXPECT_TRUE(changed);
}

TEST_F(LiveChordTest, SingleFingerPlacesShapesNearTheLastTop)
{
    EXPECT_EQ(live.rememberedTop(), 64);
    EXPECT_EQ(play(2, {C4}), (std::vector<int>{64, C4, G3, 52, 48})); // C major with E on top: x32010
    EXPECT_EQ(live.rememberedTop(), 64);
    EXPECT_EQ(play(2, {G3 + 12}), (std::vector<int>{67, 62, 55, 50, 47, 43})); // G on top, the nearest to 64
    EXPECT_EQ(live.rememberedTop(), 67);

    play(2, {C4, A3});
    EXPECT_EQ(classesRelativeTo(0), (std::set<int>{0, 4, 7, 10})); // C7
    EXPECT_GE(voicing.topPitch(), 64);
    EXPECT_LE(voicing.topPitch(), 72);

    live.reset();
    EXPECT_EQ(live.rememberedTop(), 64);
    play(2, {});
    EXPECT_FALSE(changed); // no key: the chord stays
}

TEST_F(LiveChordTest, RootPositionPlacesTheTypesShapes)
{
    play(3, {C3, E3, G3, Bb3});
    EXPECT_TRUE(changed);
    EXPECT_EQ(voicing.topPitch(), 64);
    EXPECT_EQ(classesRelativeTo(0), (std::set<int>{0, 4, 10})); // C7 as x32310: the fifth may go
    knobs.setValue(knob::kPlayedShapeLowestTop, 70);
    knobs.setValue(knob::kPlayedShapeHighestTop, 70);
    play(3, {C3, E3, G3, Bb3});
    EXPECT_EQ(voicing.topPitch(), 70); // only Bb fits between 70 and 70
    const std::set<int> held = classesRelativeTo(0);
    EXPECT_TRUE(held.contains(4) && held.contains(10)) << "the third and the seventh stay";
}

TEST_F(LiveChordTest, OtherSourcesRevoiceTheHeldNotes)
{
    // The grip under the highest key: x32010.
    EXPECT_EQ(play(5, {C3, E3 + 12, G3}), (std::vector<int>{64, C4, G3, 52, 48}));
    // 36 lies under the bass floor; C and E give the grip x32x10 under E.
    EXPECT_EQ(play(4, {36, C4, 64}), (std::vector<int>{64, C4, 52, 48}));
}

TEST_F(LiveChordTest, UpdateDoesNotAllocate)
{
    const std::vector<int> keys = {C3, E3, G3, Bb3};
    for (int source = 0; source < 8; ++source) {
        knobs.setValue(knob::kChordSource, source);
        {
            test::NoAllocScope noAlloc("LiveChordSource::update");
            live.update(keys, voicing);
        }
        // Source 0 is "off": nothing is recognised from the keys.
        EXPECT_EQ(voicing.empty(), source == 0) << "source " << source;
    }
}

} // namespace
} // namespace ptx
