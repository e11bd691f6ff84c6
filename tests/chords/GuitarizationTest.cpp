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

// Marks a case with no chord type: the request then carries a null type pointer, and guitarize
// works from the notes given alone.
constexpr int kNoType = -1;

// A row is one voicing rule. knobs are applied to default settings, and mode is the request's
// first field; the rows use 0 for the chart, 1 for straight play, 2 for 1-finger and 4 for
// keyboard sources. A rootClass of -1 means there is no root, and the standard rules apply.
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
    // With -1 no voice may carry a bass mark, and the expected root pitch becomes the lowest
    // voice.
    int bassPitch;     // expected
    // When not empty, these pitches are copied into voicing.previous and count as the chord
    // before, so the voice-leading rows can check how E7 moves on from C.
    std::vector<int> previous = {};
};

// Voices from the default settings: six strings, bass floor 40, bass gap 4,
// bass register top 54, no range limit. With a root the voices are a grip
// on the fretboard; without one the standard rules shape the notes given.
constexpr int kOff = 0;
// Worked example of the bass gap: in "a bass too close under the chord", bass 52 sits 3 under the
// lowest chord note 55, which is less than the gap of 4, so it drops to 40, the floor; with the
// gap at kOff it stays at 52. Likewise 55 lies above the register top 54 and drops to 43, but
// stays when the top is 60.
const Case kCases[] = {
    {"a grip fills the strings under the top", {}, 0, {64, 60, 55}, 0, 0, -1, -1, {64, 60, 55, 52, 48}, -1},
    {"the root goes to the lowest string", {}, 0, {67, 62, 59}, 7, 0, -1, -1, {67, 62, 55, 50, 47, 43}, -1},
    {"a close shape becomes a grip under its top", {}, 0, {64, 67, 70, 72}, 0, 2, -1, -1, {72, 67, 64, 58, 55, 48},
        -1},
    {"four strings", {{knob::kStringCount, 1}}, 0, {64, 60, 55}, 0, 0, -1, -1, {64, 60, 55, 48}, -1},
    {"G7 doubles the root: 320001", {}, 0, {65, 59, 55}, 7, 2, -1, -1, {65, 59, 55, 50, 47, 43}, -1},
    {"the 5th is doubled: 320031", {{knob::kDoubleFifth, 1}}, 0, {65, 59, 55}, 7, 2, -1, -1,
        {65, 62, 55, 50, 47, 43}, -1},
    {"the 3rd is doubled: 320003", {{knob::kDoubleThird, 1}}, 0, {67, 62, 59}, 7, 0, -1, -1,
        {67, 59, 55, 50, 47, 43}, -1},
    {"E7 as 020100", {}, 0, {64, 62, 59, 56}, 4, 2, -1, -1, {64, 59, 56, 50, 47, 40}, -1},
    {"the 7th is doubled: 020130", {{knob::kDoubleSeventh, 1}}, 0, {64, 62, 59, 56}, 4, 2, -1, -1,
        {64, 62, 56, 50, 47, 40}, -1},
    {"Db7b9 as x40101: the root under the flat 9", {}, 0, {65, 62, 59}, 1, 14, -1, -1, {65, 59, 56, 50, 49}, -1},
    {"knob 413 keeps the root off it: x43431", {{knob::kFlatNineApart, 1}}, 0, {65, 62, 59}, 1, 14, -1, -1,
        {65, 62, 59, 53, 49}, -1},
    {"D7 as xx0212", {}, 0, {66, 62, 60}, 2, 2, -1, -1, {66, 60, 57, 50}, -1},
    {"the 7th closes under the root: xx0532", {{knob::kCloseSeventh, 1}}, 0, {66, 62, 60}, 2, 2, -1, -1,
        {66, 62, 60, 50}, -1},
    {"no second on the low strings", {{knob::kLowIntervalLimit, 1}, {knob::kLowIntervalPitch, 60}}, 0,
        {64, 60, 58}, 0, 2, -1, -1, {64, 58, 55, 48}, -1},
    {"a flat 5 reading leaves the natural 5th out", {{knob::kTritoneReading, 1}}, 4, {72, 66, 64, 60, 55}, 0,
        kNoType, -1, -1, {72, 64, 60, 54, 48}, -1},
    {"a sharp 11 reading keeps it", {{knob::kTritoneReading, 2}}, 4, {72, 66, 64, 60, 55}, 0, kNoType, -1, -1,
        {72, 67, 64, 60, 54, 48}, -1},
    {"after C, voice leading keeps E7's D up with the C: 022130", {}, 0, {64, 62, 59, 56}, 4, 2, -1, -1,
        {64, 62, 56, 52, 47, 40}, -1, {64, 60, 55, 52, 48}},
    {"without it, E7 stays 020100", {{knob::kAdvancedVoicing, 0}}, 0, {64, 62, 59, 56}, 4, 2, -1, -1,
        {64, 59, 56, 50, 47, 40}, -1, {64, 60, 55, 52, 48}},
    {"a slash bass takes the lowest string", {}, 0, {64, 60, 55}, 0, 0, 43, -1, {64, 60, 55, 52, 48, 43}, 43},
    {"the chart splits a wide shape's lowest note off as the bass", {}, 0, {64, 60, 55, 36}, 0, 0, -1, -1,
        {64, 60, 55, 52, 48}, 48},
    {"keyboard sources build the grip under the top", {}, 4, {64, 60, 55, 36}, 0, 0, -1, -1,
        {64, 60, 55, 52, 48}, -1},
    {"knob 422 splits it on the keyboard too", {{knob::kSplitWideBass, 1}}, 4, {64, 60, 55, 36}, 0, 0, -1, -1,
        {64, 60, 55, 52, 48}, 48},
    {"a requested bass counts on the keyboard", {}, 4, {64, 60, 55}, 0, 0, -1, 43, {64, 60, 55, 52, 48, 43}, 43},
    {"a requested bass is dropped in the chart and 1-finger sources", {}, 2, {64, 60, 55}, 0, 0, -1, 43,
        {64, 60, 55, 52, 48}, -1},
    {"a bass not under the top is dropped", {}, 0, {64, 60, 55}, 0, 0, 70, -1, {64, 60, 55, 52, 48}, -1},
    {"straight play keeps the notes as played", {}, 1, {64, 60, 36}, 0, kNoType, -1, -1, {64, 60, 36}, -1},
    {"six voices leave no string for the bass", {}, 1, {76, 72, 67, 64, 60, 55}, 0, 0, 43, -1,
        {76, 72, 67, 64, 60, 55}, -1},
    // Without a root: the standard rules.
    {"standard rules break a cluster", {}, 4, {60, 62, 64, 67}, -1, kNoType, -1, -1, {67, 64, 60, 50}, -1},
    {"standard rules keep an open voicing", {}, 4, {64, 67, 70, 72}, -1, kNoType, -1, -1, {72, 70, 67, 64}, -1},
    {"a bass above the bass register drops an octave", {}, 0, {76, 72, 67}, -1, kNoType, 55, -1, {76, 72, 67, 43},
        43},
    {"knob 409 sets the bass register", {{knob::kBassRegisterTop, 60}}, 0, {76, 72, 67}, -1, kNoType, 55, -1,
        {76, 72, 67, 55}, 55},
    {"a bass too close under the chord drops an octave", {}, 0, {67, 64, 60, 55}, -1, kNoType, 52, -1,
        {67, 64, 60, 55, 40}, 40},
    {"a bass gap of 0 lets it stay", {{knob::kBassGap, kOff}}, 0, {67, 64, 60, 55}, -1, kNoType, 52, -1,
        {67, 64, 60, 55, 52}, 52},
};

// Each row starts from new settings and a new voicing, so nothing carries over from the row
// before.
TEST(Guitarization, Rules)
{
    for (const Case& c : kCases) {
        // Failures carry the rule text, so the failing row can be found by its name.
        SCOPED_TRACE(c.rule);
        KnobSet knobs;
        for (const auto& [index, value] : c.knobs)
            knobs.setValue(index, value);
        GuitarVoicing voicing;
        for (int pitch : c.inputs)
            voicing.addInput(pitch);
        // -1 stays -1 after the int16 cast, so rows without a bass of their own pass none.
        voicing.requestedBass = std::int16_t(c.requestedBass);
        // The count is set first and then the pitches are copied in order, highest first as the
        // rows list them.
        voicing.previous.count = std::int16_t(c.previous.size());
        for (std::size_t i = 0; i < c.previous.size(); ++i)
            voicing.previous.pitches[i] = std::int16_t(c.previous[i]);
        // The fields are the mode, the bass passed in, the mark to give the bass voice, the root
        // class and the chord type, or null for kNoType.
        const GuitarizeRequest request{c.mode, c.bass, BassMark::ChordBass, c.rootClass,
            c.type == kNoType ? nullptr : &chordType(c.type)};
        // The range is built from the same knobs, so a setting such as the string count reaches
        // guitarize both ways.
        guitarize(voicing, request, knobs, GuitarRange::fromKnobs(knobs));

        std::vector<int> voices;
        for (const VoicedNote& v : voicing.voiceList())
            voices.push_back(v.pitch);
        EXPECT_EQ(voices, c.voices);
        EXPECT_EQ(voicing.bassPitch, c.bassPitch);
        // The root pitch is the bass when there is one, otherwise the lowest voice.
        EXPECT_EQ(voicing.rootPitch, c.bassPitch >= 0 ? c.bassPitch : voices.back());
        // A voice carries the ChordBass mark and sits on kBassString exactly when its pitch is the
        // expected bass; with no bass, no voice may do either.
        for (const VoicedNote& v : voicing.voiceList()) {
            const bool isBass = v.pitch == c.bassPitch;
            EXPECT_EQ(v.bassMark, isBass ? BassMark::ChordBass : BassMark::None) << v.pitch;
            EXPECT_EQ(v.string == GuitarVoicing::kBassString, isBass) << v.pitch;
        }
    }
}

// Five inputs: 55 is made inactive, 64 comes twice, and 20 is under the bass floor of 40.
TEST(Guitarization, InputsLearnTheirVoices)
{
    KnobSet knobs;
    GuitarVoicing voicing;
    for (int pitch : {55, 64, 60, 64, 20})
        voicing.addInput(pitch); // a repeat, and a note under the floor
    voicing.inputs[0].active = 0;
    // Only the mode is given here (4, a keyboard source), with default settings.
    guitarize(voicing, GuitarizeRequest{4}, knobs, GuitarRange::fromKnobs(knobs));
    EXPECT_EQ(voicing.voiceCount, 2); // 64, 60: inactive 55 and 20 under the floor are gone
    // The voices come out highest first, so 64 maps to voice 0 and 60 to voice 1; dropped inputs
    // map to -1.
    EXPECT_EQ(voicing.inputs[1].mappedVoice, 0);
    EXPECT_EQ(voicing.inputs[2].mappedVoice, 1);
    EXPECT_EQ(voicing.inputs[0].mappedVoice, -1);
    EXPECT_EQ(voicing.inputs[4].mappedVoice, -1);
}

// Strings are numbered from the top: string 0 is open 64 and string 5 is open 40, and a fretted
// pitch must equal the open pitch plus the fret. For example, string 1 at fret 1 is 60, so 61
// there is off its string. Frets 1 and 5 pass but 1 and 6 fail, so stopped frets may be four apart
// and no more.
TEST(Fretboard, HoldsWhatOneHandCanHold)
{
    struct Case {
        const char* grip;
        std::vector<FrettedNote> notes; // string, fret, pitch; top first
        bool playable;
    };
    const Case cases[] = {
        {"open C x32010", {{0, 0, 64}, {1, 1, 60}, {2, 0, 55}, {3, 2, 52}, {4, 3, 48}}, true},
        {"F barre 133211", {{0, 1, 65}, {1, 1, 60}, {2, 2, 57}, {3, 3, 53}, {4, 3, 48}, {5, 1, 41}}, true},
        {"F#m7b5 2x2210, a muted string inside", {{0, 0, 64}, {1, 1, 60}, {2, 2, 57}, {3, 2, 52}, {5, 2, 42}}, true},
        {"two muted strings inside", {{0, 0, 64}, {2, 0, 55}, {4, 3, 48}}, false},
        {"a muted string two apart", {{0, 0, 64}, {3, 2, 52}}, false},
        {"a stretch of five frets", {{0, 1, 65}, {1, 6, 65 - 1}}, false},
        {"frets 1 to 5, four apart", {{0, 0, 64}, {1, 5, 64}, {2, 1, 56}}, false}, // 64 twice: not falling
        {"frets 1 and 5", {{0, 5, 69}, {1, 1, 60}}, true},
        {"a pitch off its string", {{0, 0, 64}, {1, 1, 61}}, false},
        {"strings out of order", {{1, 1, 60}, {0, 0, 64}}, false},
        {"five fingers", {{0, 3, 67}, {1, 4, 63}, {2, 2, 57}, {3, 3, 53}, {4, 4, 49}, {5, 1, 41}}, false},
        {"above the 30th fret", {{0, 31, 95}}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grip);
        EXPECT_EQ(Fretboard::playable(c.notes), c.playable);
    }
    // topString gives the string that holds the top note of a playable grip: 64 opens on string 0
    // and 60 lies on string 1; it gives -1 when no grip fits.
    EXPECT_EQ(Fretboard::topString(std::vector<int>{64, 60, 55, 52, 48}), 0);
    EXPECT_EQ(Fretboard::topString(std::vector<int>{60, 55, 52, 48}), 1);
    EXPECT_EQ(Fretboard::topString(std::vector<int>{72, 70, 67, 64}), -1); // close C7: frets 8 to 14
}

// With three voices wanted, the count rises by one at each open-string pitch: 49 gives 2 (E, A),
// 50 gives 3 (E, A, D) and 64 or more gives 6.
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

// The string-count knob is also checked here: value 2 gives five strings.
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
    // 72 - 12 = 60 with three voices; five voices need a span of 13, giving 59; and 50 - 12 = 38
    // is held up to the floor of 45.
    EXPECT_EQ(range.lowestAllowed(72, 3), 60);  // the range of 12 under the top
    EXPECT_EQ(range.lowestAllowed(72, 5), 59);  // but five voices need 13
    EXPECT_EQ(range.lowestAllowed(50, 3), 45);  // never under the floor
    EXPECT_EQ(range.bassLowest(72), 60);
    // With open strings at 60, 65 and 70 under 72, there are three strings.
    EXPECT_EQ(range.stringsBelow(72, 3), 3);    // a guitar whose low E is 60: 72 lies over its D
    EXPECT_EQ(range.voiceLimit(72, 3), 3);

    knobs.resetAll();
    knobs.setValue(knob::kStringCount, 2);
    // Top 90 with five strings, and the voice limit comes out at 5.
    EXPECT_EQ(GuitarRange::fromKnobs(knobs).voiceLimit(90, 3), 5); // six strings under the top, five wanted
}

} // namespace
} // namespace ptx
