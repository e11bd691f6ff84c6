// Every chord type on every root at every target from 50 to 90, default
// settings: the voicing must be a guitar voicing of that chord — a grip one
// hand holds, keeping the tones that name the chord, with the root in the
// bass of the common chords.

#include "chords/Chord.h"
#include "chords/ChordType.h"
#include "chords/ChordVoicer.h"
#include "chords/Fretboard.h"
#include "chords/GripSearch.h"
#include "chords/GuitarRange.h"
#include "knobs/KnobSet.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The tones a guitarist never drops, read from the type's tones and degrees:
// the third (or sus 4), the seventh, every altered tone (b5, #5, b9, #9,
// #11, b13), the 6, and the highest natural 9, 11 or 13 (the one the name
// carries).
std::set<int> namingClasses(const ChordType& type)
{
    std::set<int> classes;
    int highestColour = 0;
    int highestClass = -1;
    for (int i = 0; i < type.toneCount(); ++i) {
        const int interval = mod12(type.tones[std::size_t(i)]);
        const int degree = type.degrees[std::size_t(i)];
        const bool altered = (degree == 5 && interval != 7) || (degree == 9 && interval != 2)
            || (degree == 11 && interval != 5) || (degree == 13 && interval != 9);
        if (degree == 3 || degree == 4 || degree == 7 || degree == 6 || altered)
            classes.insert(interval);
        else if ((degree == 9 || degree == 11 || degree == 13) && degree > highestColour) {
            highestColour = degree;
            highestClass = interval;
        }
    }
    if (highestClass >= 0)
        classes.insert(highestClass);
    return classes;
}

// A grip: each voice on a string, strings from the top down with at most one
// muted string between, stopped frets at most four apart, four fingers.
void expectPlayable(const GuitarVoicing& v)
{
    const Grip grip = gripOfVoicing(v);
    ASSERT_EQ(grip.count, v.voiceCount) << "every voice on a string";
    EXPECT_TRUE(Fretboard::playable(grip.list()));
    int lowest = 99;
    int highest = 0;
    for (const FrettedNote& n : grip.list()) {
        EXPECT_EQ(n.pitch, Fretboard::openPitch(n.string) + n.fret);
        if (n.fret > 0) {
            lowest = std::min(lowest, n.fret);
            highest = std::max(highest, n.fret);
        }
    }
    if (highest > 0) {
        EXPECT_LE(highest - lowest, 4);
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
    const std::set<int> commonTypes = {0, 36, 2, 39, 7}; // major, minor, 7, m7, maj7
    int notAccepted = 0;
    int common = 0;
    int rootInBass = 0;
    for (int type = 0; type < kChordTypeCount; ++type) {
        const std::set<int> naming = namingClasses(chordType(type));
        for (int root = 0; root < 12; ++root) {
            for (int target = 50; target <= 90; ++target) {
                SCOPED_TRACE(::testing::Message() << "type " << type << " root " << root << " target " << target);
                ChordVoicer voicer(knobs);
                Chord chord = chordOf(type, root);
                voicer.voiceChord(chord, 0, target);
                expectGuitarVoicing(chord, type, root);
                if (type != kBassOnlyTypeIndex)
                    expectPlayable(chord.voicing); // the root alone is no grip
                if (voicer.lastAccepted())
                    expectAccepted(chord, type, range);
                else
                    ++notAccepted;

                std::set<int> held;
                for (const VoicedNote& v : chord.voicing.voiceList())
                    held.insert(mod12(v.pitch - root));
                for (int interval : naming)
                    EXPECT_TRUE(held.contains(interval)) << "the voicing drops the tone " << interval;

                const int top = chord.voicing.topPitch();
                if (commonTypes.contains(type) && range.stringsBelow(top, chord.voicing.voiceCount) >= 5) {
                    EXPECT_GE(chord.voicing.voiceCount, 4);
                    ++common;
                    rootInBass += mod12(chord.voicing.lowestPitch()) == root ? 1 : 0;
                }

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
    ASSERT_GT(common, 0);
    EXPECT_GE(rootInBass * 100, common * 95) << rootInBass << " of " << common << " common chords have the root lowest";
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
