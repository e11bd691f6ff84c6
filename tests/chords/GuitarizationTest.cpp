// Guitarization and its voicing rules, one case per rule: the notes offered,
// the settings changed from the defaults, and the voices that must result.

#include "chords/ChordType.h"
#include "chords/Fretboard.h"
#include "chords/Guitarization.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ptx {
namespace {

constexpr int kNoType = -1;

struct Case {
    const char* rule;
    std::vector<std::pair<int, int>> knobs; // index, value
    int mode;
    std::vector<int> inputs;
    int rootClass;
    int type;
    int bass;          // passed in, -1 none
    int requestedBass; // the voicing's own, -1 none
    std::vector<int> voices;  // expected, highest first, the bass included
    int bassPitch;     // expected
    std::vector<int> previous = {};
};

// Voices from the default settings: voicing rules on (407), six strings,
// bass floor 40, bass gap 4, bass register top 54, no range limit.
const Case kCases[] = {
    {"advanced rules spread a close 7th chord (drop 2)", {}, 0, {64, 67, 70, 72}, 0, 2, -1, -1,
        {72, 67, 64, 58}, -1},
    {"a holdable close voicing stays close", {}, 0, {71, 67, 64, 60}, 0, 7, -1, -1,
        {71, 67, 64, 60}, -1},
    {"voice leading picks the spread nearest the previous voicing", {}, 0, {71, 67, 64, 60}, 0, 7, -1, -1,
        {71, 64, 60, 55}, -1, {52, 57}},
    {"standard rules break a cluster", {{knob::kAdvancedVoicing, 0}}, 0, {60, 62, 64, 67}, 0, 11, -1, -1,
        {67, 64, 60, 50}, -1},
    {"standard rules keep an open voicing", {{knob::kAdvancedVoicing, 0}}, 0, {64, 67, 70, 72}, 0, 2, -1, -1,
        {72, 70, 67, 64}, -1},
    {"a flat 5 reading removes the natural 5th", {{knob::kAdvancedVoicing, 0}, {knob::kTritoneReading, 1}}, 4,
        {72, 66, 64, 60, 55}, 0, kNoType, -1, -1, {72, 66, 64, 60}, -1},
    {"a sharp 11 reading keeps it", {{knob::kAdvancedVoicing, 0}, {knob::kTritoneReading, 2}}, 4,
        {72, 66, 64, 60, 55}, 0, kNoType, -1, -1, {72, 66, 64, 60, 55}, -1},
    {"the root leaves the semitone under the flat 9", {{knob::kAdvancedVoicing, 0}, {knob::kFlatNineApart, 1}}, 0,
        {70, 64, 61, 60}, 0, 14, -1, -1, {70, 64, 61, 48}, -1},
    {"without knob 413 it stays", {{knob::kAdvancedVoicing, 0}}, 0, {70, 64, 61, 60}, 0, 14, -1, -1,
        {70, 64, 61, 60}, -1},
    {"four strings give up the root first", {{knob::kAdvancedVoicing, 0}, {knob::kStringCount, 1}}, 0,
        {67, 64, 62, 60, 58}, 0, 13, -1, -1, {67, 64, 62, 58}, -1},
    {"the 7th closes under the root", {{knob::kAdvancedVoicing, 0}, {knob::kCloseSeventh, 1}}, 4,
        {72, 67, 64, 58, 48}, 0, 2, -1, -1, {72, 70, 67, 64, 48}, -1},
    {"the 5th is doubled", {{knob::kAdvancedVoicing, 0}, {knob::kDoubleFifth, 1}}, 0, {64, 60, 55}, 0, 0, -1, -1,
        {64, 60, 55, 43}, -1},
    {"the 3rd is doubled", {{knob::kAdvancedVoicing, 0}, {knob::kDoubleThird, 1}}, 0, {64, 60, 55}, 0, 0, -1, -1,
        {64, 60, 55, 52}, -1},
    {"the 7th is doubled", {{knob::kAdvancedVoicing, 0}, {knob::kDoubleSeventh, 1}}, 0, {64, 58, 55, 48}, 0, 2, -1,
        -1, {64, 58, 55, 48, 46}, -1},
    {"the root is added under a rootless voicing", {{knob::kAdvancedVoicing, 0}, {knob::kAddRoot, 1}}, 0,
        {64, 59, 55}, 0, 7, -1, -1, {64, 59, 55, 48}, -1},
    {"a low second loses its lower note",
        {{knob::kAdvancedVoicing, 0}, {knob::kLowIntervalLimit, 1}, {knob::kLowIntervalPitch, 60}}, 0,
        {64, 57, 55, 48}, 0, 1, -1, -1, {64, 57, 48}, -1},
    {"a bass above the bass register drops an octave", {}, 0, {76, 72, 67}, 0, 0, 55, -1, {76, 72, 67, 43}, 43},
    {"knob 409 sets the bass register", {{knob::kBassRegisterTop, 60}}, 0, {76, 72, 67}, 0, 0, 55, -1,
        {76, 72, 67, 55}, 55},
    {"a bass too close under the chord drops an octave", {{knob::kAdvancedVoicing, 0}}, 0, {67, 64, 60, 55}, 0, 0,
        52, -1, {67, 64, 60, 55, 40}, 40},
    {"a bass gap of 0 lets it stay", {{knob::kAdvancedVoicing, 0}, {knob::kBassGap, 0}}, 0, {67, 64, 60, 55}, 0, 0,
        52, -1, {67, 64, 60, 55, 52}, 52},
    {"the chart splits a wide shape's lowest note off as the bass", {}, 0, {64, 60, 55, 36}, 0, 0, -1, -1,
        {64, 60, 55, 48}, 48},
    {"keyboard sources keep it, and lose it under the floor", {}, 4, {64, 60, 55, 36}, 0, 0, -1, -1,
        {64, 60, 55}, -1},
    {"knob 422 splits it on the keyboard too", {{knob::kSplitWideBass, 1}}, 4, {64, 60, 55, 36}, 0, 0, -1, -1,
        {64, 60, 55, 48}, 48},
    {"straight play keeps the notes as played", {}, 1, {64, 60, 36}, 0, kNoType, -1, -1, {64, 60, 36}, -1},
    {"a requested bass counts on the keyboard", {}, 4, {64, 60, 55}, 0, 0, -1, 43, {64, 60, 55, 43}, 43},
    {"a requested bass is dropped in the chart and 1-finger sources", {}, 2, {64, 60, 55}, 0, 0, -1, 43,
        {64, 60, 55}, -1},
    {"a bass not under the top is dropped", {}, 0, {64, 60, 55}, 0, 0, 70, -1, {64, 60, 55}, -1},
    {"six voices leave no string for the bass", {}, 1, {76, 72, 67, 64, 60, 55}, 0, 0, 43, -1,
        {76, 72, 67, 64, 60, 55}, -1},
};

TEST(Guitarization, Rules)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        KnobSet knobs;
        for (const auto& [index, value] : c.knobs)
            knobs.setValue(index, value);
        GuitarVoicing voicing;
        for (int pitch : c.inputs)
            voicing.addInput(pitch);
        voicing.requestedBass = std::int16_t(c.requestedBass);
        voicing.previous.count = std::int16_t(c.previous.size());
        for (std::size_t i = 0; i < c.previous.size(); ++i)
            voicing.previous.pitches[i] = std::int16_t(c.previous[i]);
        const GuitarizeRequest request{c.mode, c.bass, BassMark::ChordBass, c.rootClass,
            c.type == kNoType ? nullptr : &chordType(c.type)};
        guitarize(voicing, request, knobs, GuitarRange::fromKnobs(knobs));

        std::vector<int> voices;
        for (const VoicedNote& v : voicing.voiceList())
            voices.push_back(v.pitch);
        EXPECT_EQ(voices, c.voices);
        EXPECT_EQ(voicing.bassPitch, c.bassPitch);
        EXPECT_EQ(voicing.rootPitch, c.bassPitch >= 0 ? c.bassPitch : voices.back());
        for (const VoicedNote& v : voicing.voiceList()) {
            const bool isBass = v.pitch == c.bassPitch;
            EXPECT_EQ(v.bassMark, isBass ? BassMark::ChordBass : BassMark::None) << v.pitch;
            EXPECT_EQ(v.string == GuitarVoicing::kBassString, isBass) << v.pitch;
        }
    }
}

TEST(Guitarization, InputsLearnTheirVoices)
{
    KnobSet knobs;
    GuitarVoicing voicing;
    for (int pitch : {55, 64, 60, 64, 20})
        voicing.addInput(pitch); // a repeat, and a note under the floor
    voicing.inputs[0].active = 0;
    guitarize(voicing, GuitarizeRequest{4}, knobs, GuitarRange::fromKnobs(knobs));
    EXPECT_EQ(voicing.voiceCount, 2); // 64, 60: inactive 55 and 20 under the floor are gone
    EXPECT_EQ(voicing.inputs[1].mappedVoice, 0);
    EXPECT_EQ(voicing.inputs[2].mappedVoice, 1);
    EXPECT_EQ(voicing.inputs[0].mappedVoice, -1);
    EXPECT_EQ(voicing.inputs[4].mappedVoice, -1);
}

TEST(Fretboard, HoldsWhatOneHandCanHold)
{
    struct Grip {
        std::vector<int> voices;
        int topString; // -1: no hand holds it
    };
    const Grip grips[] = {
        {{64, 60, 55, 52, 48}, 0},     // open C
        {{65, 62, 58, 52, 48}, 0},     // C11: ring finger barre over G and B, apart from A
        {{72, 67, 64, 58}, 0},         // C7 drop 2 at the 8th fret
        {{72, 70, 67, 64}, -1},        // close C7: frets 8 to 14
        {{60, 55, 52, 48}, 1},         // from the B string down
        {{67, 63, 60, 55, 51, 43}, 0}, // a 6-string barre at the 3rd fret... with E flat: the C minor form
        {{63, 59, 55, 51, 47, 43}, -1}, // four stopped runs and more: too many fingers
        {{90, 86, 81}, -1},             // above the frets
        {{}, -1},
    };
    const Fretboard board;
    for (const Grip& g : grips) {
        SCOPED_TRACE(::testing::PrintToString(g.voices));
        EXPECT_EQ(board.topString(g.voices), g.topString);
    }
    EXPECT_EQ(Fretboard{45}.openPitch(5), 45); // a guitar retuned up a fourth
    EXPECT_EQ(Fretboard{45}.openPitch(0), 69);
}

TEST(GuitarRange, StringsBelowTheTopNote)
{
    const KnobSet knobs;
    const GuitarRange range = GuitarRange::fromKnobs(knobs);
    EXPECT_EQ(range.bassFloor, 40);
    // The open strings E 40, A 45, D 50, G 55, B 59, E 64.
    const std::pair<int, int> tops[] = {{40, 2}, {49, 2}, {50, 3}, {54, 3}, {55, 4}, {58, 4}, {59, 5}, {63, 5},
        {64, 6}, {100, 6}};
    for (const auto& [top, strings] : tops)
        EXPECT_EQ(range.stringsBelow(top, 3), strings) << top;
}

TEST(GuitarRange, SettingsMoveTheFloorAndTheLowestNote)
{
    KnobSet knobs;
    knobs.setValue(knob::kUpperVoiceLowest, 50); // the floor follows 12 under it
    EXPECT_EQ(GuitarRange::fromKnobs(knobs).bassFloor, 38);
    knobs.resetAll();
    knobs.setValue(knob::kBassVoiceLowest, 45);
    knobs.setValue(knob::kVoicingRange, 12);
    knobs.setValue(knob::kStringCount, 2);
    const GuitarRange range = GuitarRange::fromKnobs(knobs);
    EXPECT_EQ(range.bassFloor, 45);
    EXPECT_EQ(range.stringCount, 5);
    EXPECT_EQ(range.lowestAllowed(72, 3), 60);  // the range of 12 under the top
    EXPECT_EQ(range.lowestAllowed(72, 5), 59);  // but five voices need 13
    EXPECT_EQ(range.lowestAllowed(50, 3), 45);  // never under the floor
    EXPECT_EQ(range.bassLowest(72), 60);
    EXPECT_EQ(range.stringsBelow(72, 3), 3);    // a guitar whose low E is 60: 72 lies over its D
    EXPECT_EQ(range.voiceLimit(72, 3), 3);

    knobs.resetAll();
    knobs.setValue(knob::kStringCount, 2);
    EXPECT_EQ(GuitarRange::fromKnobs(knobs).voiceLimit(90, 3), 5); // six strings under the top, five wanted
}

} // namespace
} // namespace ptx
