// Every chord type on every root at every target from 50 to 90, default
// settings: the voicing must be a guitar voicing of that chord.

#include "chords/Chord.h"
#include "chords/ChordType.h"
#include "chords/ChordVoicer.h"
#include "chords/GuitarRange.h"
#include "knobs/KnobSet.h"

#include <gtest/gtest.h>

#include <set>

namespace ptx {
namespace {

int mod12(int v) { return ((v % 12) + 12) % 12; }

Chord chordOf(int typeIndex, int rootPitchClass)
{
    Chord chord;
    chord.root.setFromPitch(rootPitchClass);
    chord.typeIndex = std::int16_t(typeIndex);
    return chord;
}

std::set<int> toneClasses(const ChordType& type)
{
    std::set<int> classes;
    for (int i = 0; i < type.toneCount(); ++i)
        classes.insert(mod12(type.tones[std::size_t(i)]));
    return classes;
}

std::set<int> shapeTopClasses(const ChordType& type)
{
    std::set<int> classes;
    for (int s = 0; s < type.shapeCount(); ++s)
        classes.insert(mod12(type.shape(s).back()));
    return classes;
}

// What must hold of every voicing, accepted or not.
void expectGuitarVoicing(const Chord& chord, int typeIndex, int rootClass)
{
    const GuitarVoicing& v = chord.voicing;
    const ChordType& type = chordType(typeIndex);
    ASSERT_GE(v.voiceCount, 1);
    ASSERT_LE(v.voiceCount, 7);
    const bool bassOnly = typeIndex == kBassOnlyTypeIndex;
    int bassVoices = 0;
    for (int i = 0; i < v.voiceCount; ++i) {
        const VoicedNote& voice = v.voices[std::size_t(i)];
        EXPECT_GE(voice.pitch, 0);
        EXPECT_LE(voice.pitch, 127);
        if (i > 0 && !bassOnly) {
            EXPECT_LT(voice.pitch, v.voices[std::size_t(i - 1)].pitch) << "voices must descend";
        }
        if (voice.bassMark != BassMark::None) {
            ++bassVoices;
            EXPECT_EQ(voice.pitch, v.bassPitch);
        } else {
            EXPECT_TRUE(toneClasses(type).contains(mod12(voice.pitch - rootClass))) << "foreign note " << voice.pitch;
        }
        if (i < Chord::kMaxUserNotes) {
            EXPECT_EQ(chord.userNotes[std::size_t(i)], voice.pitch);
        }
    }
    EXPECT_LE(bassVoices, 1);
    if (v.bassPitch >= 0 && !bassOnly) {
        EXPECT_EQ(v.lowestPitch(), v.bassPitch) << "nothing sounds under the bass";
    }
    EXPECT_EQ(chord.position.absolutePitch(), v.topPitch());
    EXPECT_EQ(mod12(v.rootPitch), rootClass);
    EXPECT_EQ(chord.root.pitchClass(), rootClass);
    if (!bassOnly) {
        EXPECT_TRUE(shapeTopClasses(type).contains(mod12(v.topPitch() - rootClass))) << "the top is a shape's top";
    }
}

// The acceptance tests of the default settings.
void expectAccepted(const Chord& chord, int typeIndex, const GuitarRange& range)
{
    const GuitarVoicing& v = chord.voicing;
    const int voices = v.voiceCount;
    EXPECT_LE(voices, range.stringsBelow(v.topPitch(), voices));
    if (typeIndex == kBassOnlyTypeIndex)
        return; // the root alone, at the root's pitch
    EXPECT_GE(voices, 3);
    if (voices <= 6) {
        EXPECT_GE(v.topPitch() - v.lowestPitch(), minimumSpan(voices));
    }
    EXPECT_GE(v.topPitch(), range.upperVoiceLowest);
}

TEST(VoicingProperty, EveryTypeRootAndTargetGivesAGuitarVoicing)
{
    const KnobSet knobs;
    const GuitarRange range = GuitarRange::fromKnobs(knobs);
    int notAccepted = 0;
    for (int type = 0; type < kChordTypeCount; ++type) {
        for (int root = 0; root < 12; ++root) {
            for (int target = 50; target <= 90; ++target) {
                SCOPED_TRACE(::testing::Message() << "type " << type << " root " << root << " target " << target);
                ChordVoicer voicer(knobs);
                Chord chord = chordOf(type, root);
                voicer.voiceChord(chord, 0, target);
                expectGuitarVoicing(chord, type, root);
                if (voicer.lastAccepted())
                    expectAccepted(chord, type, range);
                else
                    ++notAccepted;

                ChordVoicer again(knobs);
                Chord same = chordOf(type, root);
                again.voiceChord(same, 0, target);
                ASSERT_EQ(same.voicing, chord.voicing) << "voicing must not depend on anything but its input";
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
    EXPECT_EQ(notAccepted, 0);
}

// Moving up and down the neck from every position: "+" never lowers the top
// note and "-" never raises it, and both keep guitar voicings.
TEST(VoicingProperty, PositionKeysMoveOneWay)
{
    const KnobSet knobs;
    for (int type = 0; type < kBassOnlyTypeIndex; ++type) {
        for (int root = 0; root < 12; ++root) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " root " << root);
            ChordVoicer voicer(knobs);
            Chord chord = chordOf(type, root);
            voicer.voiceChord(chord, 0, -1);
            for (int step = 0; step < 14; ++step) {
                const bool up = step < 6;
                const int before = chord.voicing.topPitch();
                if (up)
                    voicer.positionUp(chord);
                else
                    voicer.positionDown(chord);
                expectGuitarVoicing(chord, type, root);
                ASSERT_TRUE(voicer.lastAccepted());
                if (up) {
                    EXPECT_GE(chord.voicing.topPitch(), before);
                } else {
                    EXPECT_LE(chord.voicing.topPitch(), before);
                }
            }
        }
    }
}

} // namespace
} // namespace ptx
