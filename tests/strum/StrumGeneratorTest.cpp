// The strum generator against the default Knobs: which strings a stroke
// plays, when, how loud, on which channel, and how the strings hand over
// from one stroke to the next.

#include "knobs/KnobSet.h"
#include "strum/StrumGenerator.h"
#include "strum/StrumKnobs.h"
#include "tests/strum/NoteRecorder.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace ptx {
namespace {

using test::NoteRecorder;
using test::SentNote;

const std::vector<int> kSixVoices = {64, 59, 56, 52, 47, 40}; // E major, highest first

class StrumGeneratorTest : public ::testing::Test {
protected:
    void useVoicing(const std::vector<int>& pitches) { gen.setVoicing(StrumVoicing::fromPitches(pitches)); }

    // Serves the strings every millisecond up to `until`, as the player does
    // on every dispatch.
    void runUntil(int until)
    {
        for (; served <= until; ++served) {
            rec.now = Millis{served};
            gen.service(Millis{served});
        }
    }

    std::vector<int> onTimes() const
    {
        std::vector<int> out;
        for (const SentNote& n : rec.ons())
            out.push_back(n.t);
        return out;
    }
    std::vector<int> onField(int SentNote::*field) const
    {
        std::vector<int> out;
        for (const SentNote& n : rec.ons())
            out.push_back(n.*field);
        return out;
    }

    KnobSet knobs;
    NoteRecorder rec;
    StrumGenerator gen{knobs, rec};
    int served = 0;
};

TEST_F(StrumGeneratorTest, DefaultDownStrumPlaysSixStringsFromTheLowestUpOver20Ms)
{
    useVoicing(kSixVoices);
    const PreparedStroke p = gen.prepare(strokeFromCode(kStrokeNormalDown, 100, Millis{0}));
    EXPECT_EQ(p.strumMs, 20);

    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(30);
    EXPECT_EQ(onTimes(), (std::vector<int>{0, 4, 8, 12, 16, 20}));
    EXPECT_EQ(onField(&SentNote::note), (std::vector<int>{40, 47, 52, 56, 59, 64}));
    // By voice index 5..0: 70, 80, 90, 100, 95, 90.
    EXPECT_EQ(onField(&SentNote::velocity), (std::vector<int>{70, 80, 90, 100, 95, 90}));
    for (const SentNote& n : rec.ons())
        EXPECT_EQ(n.channel(), 0);
    for (const PreparedNote& n : p.list()) {
        EXPECT_EQ(n.length, -1);
        EXPECT_EQ(n.string, n.voice);
    }
    EXPECT_TRUE(rec.notes.size() == 6) << "sustained notes are not ended";
}

TEST_F(StrumGeneratorTest, UpStrumPlaysFromTheTopDown)
{
    useVoicing(kSixVoices);
    gen.playStroke(kStrokeNormalUp, 100, Millis{0});
    runUntil(30);
    EXPECT_EQ(onField(&SentNote::note), (std::vector<int>{64, 59, 56, 52, 47, 40}));
    EXPECT_EQ(onField(&SentNote::velocity), (std::vector<int>{90, 95, 100, 90, 80, 70}));
}

TEST_F(StrumGeneratorTest, StrumTimeShrinksWithFewerVoices)
{
    struct Case {
        std::vector<int> voicing;
        int strumMs;
        std::vector<int> times;
    };
    const Case cases[] = {
        {{64, 59, 56, 52, 47, 40}, 20, {0, 4, 8, 12, 16, 20}},
        {{64, 59, 56, 52}, 13, {0, 4, 8, 13}}, // (50 x 1 / 3 + 50) % of 20
        {{64, 59, 56}, 10, {0, 5, 10}},
        {{64, 59}, 6, {0, 6}},
        {{64}, 20, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voicing.size());
        useVoicing(c.voicing);
        const PreparedStroke p = gen.prepare(strokeFromCode(kStrokeNormalDown, 100, Millis{0}));
        EXPECT_EQ(p.strumMs, c.strumMs);
        std::vector<int> times;
        for (const PreparedNote& n : p.list())
            times.push_back(n.start.value);
        EXPECT_EQ(times, c.times);
    }
}

TEST_F(StrumGeneratorTest, MutedStrumLeavesTheTopOutAndReleasesEachNoteAtOnce)
{
    useVoicing(kSixVoices);
    gen.playStroke(19, 100, Millis{0}); // "Mute Down"
    runUntil(10);
    // Voices 1..3 from the lowest up, 3 voices in 20 x 50 % x 50 % = 5 ms.
    EXPECT_EQ(onField(&SentNote::note), (std::vector<int>{52, 56, 59}));
    EXPECT_EQ(onTimes(), (std::vector<int>{0, 2, 5}));
    // Muted balance is 0 %: every string at the stroke's velocity.
    EXPECT_EQ(onField(&SentNote::velocity), (std::vector<int>{100, 100, 100}));
    // Each released at the first service after its note-on: on, off, on, off ...
    ASSERT_EQ(rec.notes.size(), 6u);
    for (std::size_t i = 0; i < 6; i += 2) {
        EXPECT_TRUE(rec.notes[i].on());
        EXPECT_EQ(rec.notes[i + 1].status, 0x80);
        EXPECT_EQ(rec.notes[i + 1].note, rec.notes[i].note);
        EXPECT_EQ(rec.notes[i + 1].t, rec.notes[i].t);
    }
}

TEST_F(StrumGeneratorTest, MutedStrumOnAThinChordStillSounds)
{
    knobs.setValue(knob::kMutedTopLeftOut, 5);
    useVoicing({64, 59, 56});
    const PreparedStroke p = gen.prepare(strokeFromCode(19, 100, Millis{0}));
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.notes[0].pitch, 56);
}

TEST_F(StrumGeneratorTest, SlowStrumTakes150MsAndPressureMakesAnyStrokeSlow)
{
    useVoicing(kSixVoices);
    EXPECT_EQ(gen.prepare(strokeFromCode(21, 100, Millis{0})).strumMs, 150);

    knobs.setValue(knob::kPressureSlowOn, 1);
    gen.setChannelPressure(19);
    EXPECT_EQ(gen.prepare(strokeFromCode(kStrokeNormalDown, 100, Millis{0})).mode, StrumMode::Normal);
    gen.setChannelPressure(20);
    const PreparedStroke p = gen.prepare(strokeFromCode(kStrokeNormalDown, 100, Millis{0}));
    EXPECT_EQ(p.mode, StrumMode::Slow);
    EXPECT_EQ(p.strumMs, 150);
}

TEST_F(StrumGeneratorTest, StrumTimeFactorsApplyInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> set;
        int velocity, voices, pressure;
        bool audition, muted, top, fast;
        int expected;
    };
    const Case cases[] = {
        {"velocity function at 127", {{32, 1}, {34, 80}, {33, 70}}, 127, 6, 0, false, false, false, false, 14},
        {"velocity function at the level", {{32, 1}, {34, 80}, {33, 70}}, 80, 6, 0, false, false, false, false, 20},
        {"velocity function below the level", {{32, 1}, {34, 80}, {33, 70}}, 30, 6, 0, false, false, false, false, 20},
        {"velocity function at level 127", {{32, 1}, {34, 127}, {33, 70}}, 100, 6, 0, false, false, false, false, 14},
        {"velocity function ignores slow strokes", {{32, 1}, {34, 80}, {33, 70}}, 127, 6, 127, false, false, false, false, 150},
        {"normal strum off", {{24, 0}}, 100, 6, 0, false, false, false, false, 0},
        {"chord audition arpeggio", {}, 100, 6, 0, true, false, false, false, 100},
        {"top strum speed", {{26, 1}, {27, 50}}, 100, 4, 0, false, false, true, false, 6},
        {"top strum speed off", {}, 100, 4, 0, false, false, true, false, 13},
        {"fast strokes", {{28, 1}, {29, 50}}, 100, 6, 0, false, false, false, true, 10},
        {"muted then top then fast, truncating each time", {{26, 1}, {27, 90}, {28, 1}, {29, 90}}, 100, 6, 0, false, true, true, true, 8},
        {"slow start value 127 leaves the slow speed", {{86, 127}}, 100, 6, 127, false, false, false, false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnobSet k;
        for (auto [index, value] : c.set)
            k.setValue(index, value);
        NoteRecorder r;
        StrumGenerator g{k, r};
        EXPECT_EQ(g.strumTime(c.velocity, c.voices, c.pressure, c.audition, c.muted, c.top, c.fast), c.expected);
    }
}

TEST_F(StrumGeneratorTest, VoiceVelocityFollowsTheBalanceCurve)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> set;
        int position, voices, velocity;
        bool up;
        BalanceKind kind;
        int expected;
    };
    const Case cases[] = {
        {"centre keeps the velocity", {}, 2, 6, 100, false, BalanceKind::Normal, 100},
        {"two voices: the top is the upper side, half the balance", {}, 0, 2, 100, false, BalanceKind::Normal, 95},
        {"three voices lowest: 60 % of the balance", {}, 2, 3, 100, false, BalanceKind::Normal, 82},
        {"balance off", {{40, 0}}, 0, 6, 100, false, BalanceKind::Normal, 100},
        {"up strum scaled 50 %", {{49, 50}}, 0, 6, 100, true, BalanceKind::Normal, 95},
        {"muted balance 100 %", {{52, 100}}, 0, 6, 100, false, BalanceKind::Muted, 90},
        {"muted up strum multiplies both", {{52, 50}, {49, 50}}, 0, 6, 100, true, BalanceKind::Muted, 98},
        // Second point (127, 200 %): at 127 the upper balance is -20 per step.
        {"second point at its velocity", {{44, 1}, {46, 200}}, 0, 6, 127, false, BalanceKind::Normal, 107},
        // Halfway between 90 (-1000) and 127 (-2000) on velocity 108: -1486.
        {"between two points", {{44, 1}, {46, 200}}, 0, 6, 108, false, BalanceKind::Normal, 94},
        {"strings balance off by default", {}, 0, 6, 100, false, BalanceKind::Strings, 100},
        {"strings balance has no voice-count scaling", {{58, 1}, {59, -10}}, 0, 6, 100, false, BalanceKind::Strings, 90},
        {"slow balance", {{54, 1}, {56, -30}}, 5, 6, 100, false, BalanceKind::Slow, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnobSet k;
        for (auto [index, value] : c.set)
            k.setValue(index, value);
        NoteRecorder r;
        StrumGenerator g{k, r};
        EXPECT_EQ(g.voiceVelocity(c.position, c.voices, c.velocity, c.up, c.kind), c.expected);
    }
}

TEST_F(StrumGeneratorTest, ANewStrokeEndsEachStringsNoteBeforeItsOwn)
{
    useVoicing(kSixVoices);
    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(100);
    gen.playStroke(kStrokeNormalUp, 100, Millis{100}); // the same grip struck again
    runUntil(200);
    ASSERT_EQ(rec.notes.size(), 18u);
    // The up stroke starts on the top string: off 64 then on 64, both at 100;
    // the low E is struck last, 20 ms later.
    EXPECT_EQ(rec.notes[6].status, 0x80);
    EXPECT_EQ(rec.notes[6].note, 64);
    EXPECT_EQ(rec.notes[7].note, 64);
    EXPECT_TRUE(rec.notes[7].on());
    EXPECT_EQ(rec.notes[16].note, 40);
    EXPECT_FALSE(rec.notes[16].on());
    EXPECT_EQ(rec.notes[16].t, 120);
    EXPECT_EQ(rec.notes[17].note, 40);
}

// When the chord changes the hand leaves the old grip: at the first stroke
// of the new voicing every string it does not hold at the same pitch stops
// at once, open strings that stay chord tones ring on, and the new notes
// follow as the strum reaches their strings.
TEST_F(StrumGeneratorTest, TheFrettingHandMovesAtAChordChange)
{
    gen.setVoicing(StrumVoicing::fromPitches(kSixVoices)); // E 022100
    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(99);
    // A x02220 on strings 0..4: the open E (64) and the open B... of E's grip
    // the top E stays; the low E string is open and E belongs to A: it rings.
    StrumVoicing a = StrumVoicing::fromPitches(std::vector<int>{64, 61, 57, 52, 45});
    gen.setVoicing(a);
    gen.playStroke(kStrokeBassI, 100, Millis{100}); // the first stroke of A: its bass
    runUntil(200);
    std::vector<int> endedAt100;
    for (const SentNote& n : rec.notes)
        if (!n.on() && n.t == 100)
            endedAt100.push_back(n.note);
    std::sort(endedAt100.begin(), endedAt100.end());
    // 59 (string 1), 56 (2), 52 (3 — A holds 52 on string 3 too: it stays), 47 (4).
    EXPECT_EQ(endedAt100, (std::vector<int>{47, 56, 59}));
    ASSERT_FALSE(rec.ons().empty());
    EXPECT_EQ(rec.ons().back().note, 45); // Bass I of A
    int sounding = 0;
    for (const SentNote& n : rec.notes)
        sounding += n.on() ? 1 : -1;
    EXPECT_EQ(sounding, 4); // 64, 52 and the open low E ring on, with the new A
}

// A muted strum is a left-hand mute: the strings it strikes and those above
// them stop; the strings under it ring.
TEST_F(StrumGeneratorTest, AMutedStrumStopsTheStringsAboveIt)
{
    useVoicing(kSixVoices);
    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(100);
    gen.playStroke(19, 100, Millis{100}); // Mute Down: // strings 1..3 struck muted
    runUntil(200);
    std::vector<int> stillSounding;
    std::vector<int> counts(128);
    for (const SentNote& n : rec.notes)
        counts[std::size_t(n.note)] += n.on() ? 1 : -1;
    for (int note = 0; note < 128; ++note)
        if (counts[std::size_t(note)] > 0)
            stillSounding.push_back(note);
    EXPECT_EQ(stillSounding, (std::vector<int>{40, 47})); // the two strings under the muted ones
}

TEST_F(StrumGeneratorTest, AnOlderStrumsLateStringsNeverSoundAfterANewerStroke)
{
    useVoicing(kSixVoices);
    gen.playStroke(21, 100, Millis{0});               // slow down strum: top string at 150
    gen.playStroke(kStrokeNormalUp, 100, Millis{40}); // the hand comes back up at 40
    runUntil(400);
    int lastOn = 0;
    for (const SentNote& n : rec.ons())
        lastOn = std::max(lastOn, n.t);
    EXPECT_EQ(lastOn, 60);
    // Every string ends with the up stroke's note sounding, none hanging.
    int sounding = 0;
    for (const SentNote& n : rec.notes)
        sounding += n.on() ? 1 : -1;
    EXPECT_EQ(sounding, 6);
}

TEST_F(StrumGeneratorTest, SingleStringsAndBassesPickTheirVoice)
{
    struct Case {
        const char* what;
        std::vector<int> voicing;
        bool separateBass;
        int code;
        std::vector<int> pitches;
    };
    const Case cases[] = {
        {"1st string is the top voice", {64, 59, 56, 52, 47, 40}, false, 13, {64}},
        {"4th string", {64, 59, 56, 52, 47, 40}, false, 10, {52}},
        {"4th string of a three-voice grip: its lowest", {64, 59, 56}, false, 10, {56}},
        {"Bass I without a separate bass: the lowest voice", {64, 59, 56, 52, 47, 40}, false, 9, {40}},
        {"Bass II without an alternate falls back to Bass I", {64, 59, 56, 52, 47, 40}, false, 8, {40}},
        {"Bass I is the separate bass", {67, 64, 60, 43}, true, 9, {43}},
        {"Bass II of a one-voice chord falls back to Bass I", {48}, false, 8, {48}},
        {"a separate bass never strums", {67, 64, 60, 43}, true, 17, {60, 64, 67}},
        {"grace slides into the top voice", {64, 59, 56}, false, 15, {62}},
        {"top grace strums the top voices from below", {64, 59, 56, 52, 47, 40}, false, 3, {51, 55, 58, 63}},
        {"audition of string 5", {64, 59, 56, 52, 47, 40}, false, 146, {47}},
        {"audition of a string the grip leaves out", {64, 59, 56}, false, 146, {}},
        {"unassigned audition code", {64, 59, 56}, false, 151, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StrumVoicing v = StrumVoicing::fromPitches(c.voicing);
        if (c.separateBass)
            v.voices[std::size_t(v.count - 1)].bassMark = BassMark::ChordBass;
        gen.setVoicing(v);
        std::vector<int> pitches;
        const PreparedStroke p = gen.prepare(strokeFromCode(c.code, 100, Millis{0}));
        for (const PreparedNote& n : p.list())
            pitches.push_back(n.pitch);
        EXPECT_EQ(pitches, c.pitches);
    }
}

// Bass II plays the voicing's alternating bass: one of its voices (G's D on
// the D string), or a note of its own on a free string (C's G on the low E),
// which takes the finger off the chord's bass; the next strum puts the hand
// back on the grip and stops it.
TEST_F(StrumGeneratorTest, BassIIAlternatesWithTheChordsBass)
{
    StrumVoicing g = StrumVoicing::fromPitches(std::vector<int>{67, 62, 55, 50, 47, 43});
    g.alternateVoice = 3;
    gen.setVoicing(g);
    EXPECT_EQ(gen.prepare(strokeFromCode(kStrokeBassII, 100, Millis{0})).notes[0].pitch, 50);

    StrumVoicing c = StrumVoicing::fromPitches(std::vector<int>{64, 60, 55, 52, 48});
    c.alternate = StrumVoice{43, BassMark::None, 5};
    gen.setVoicing(c);
    gen.playStroke(kStrokeBassI, 100, Millis{0});
    runUntil(499);
    gen.playStroke(kStrokeBassII, 100, Millis{500});
    runUntil(999);
    gen.playStroke(kStrokeNormalDown, 100, Millis{1000});
    runUntil(1100);
    std::vector<std::pair<int, int>> bassEvents; // time, note (negative: off)
    for (const SentNote& n : rec.notes)
        if (n.note == 48 || n.note == 43)
            bassEvents.push_back({n.t, n.on() ? n.note : -n.note});
    const std::vector<std::pair<int, int>> expected = {
        {0, 48}, {500, -48}, {500, 43}, {1000, -43}, {1000, 48}};
    EXPECT_EQ(bassEvents, expected);
}

// Two strings on one pitch and channel share one MIDI key: the second
// note-on first ends the key, and the key is let go only when no string
// holds it any more. On different channels the keys are their own.
TEST(StringNoteScheduler, OneKeyOneOwnerPerChannel)
{
    NoteRecorder rec;
    StringNoteScheduler strings;
    strings.schedule({Millis{0}, 0, 60, 0, 100, -1});
    strings.schedule({Millis{5}, 1, 60, 0, 100, -1});
    strings.schedule({Millis{6}, 2, 60, 1, 100, -1});
    strings.damp(0, Millis{10});
    strings.damp(2, Millis{15});
    strings.damp(1, Millis{20});
    for (int t = 0; t <= 20; ++t) {
        rec.now = Millis{t};
        strings.service(Millis{t}, rec);
    }
    std::vector<std::tuple<int, int, bool>> sent; // time, channel, on
    for (const SentNote& n : rec.notes)
        sent.emplace_back(n.t, n.channel(), n.on());
    const std::vector<std::tuple<int, int, bool>> expected = {
        {0, 0, true}, {5, 0, false}, {5, 0, true}, {6, 1, true}, {15, 1, false}, {20, 0, false}};
    EXPECT_EQ(sent, expected);
}

TEST_F(StrumGeneratorTest, ChannelsFollowMutingAuditionAndStrings)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> set;
        int code;
        std::vector<int> channels; // in play order
    };
    const Case cases[] = {
        {"output channel", {{12, 3}}, 17, {2, 2, 2, 2, 2, 2}},
        {"one channel per string", {{168, 1}}, 17, {5, 4, 3, 2, 1, 0}},
        {"muted channel", {{168, 1}, {483, 10}}, 19, {9, 9, 9}},
        {"muted notes ignore the string channels", {{168, 1}, {12, 2}}, 19, {1, 1, 1}},
        {"audition channel", {{514, 16}, {168, 1}}, 154, {15, 15, 15, 15, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnobSet k;
        for (auto [index, value] : c.set)
            k.setValue(index, value);
        NoteRecorder r;
        StrumGenerator g{k, r};
        g.setVoicing(StrumVoicing::fromPitches(kSixVoices));
        std::vector<int> channels;
        const PreparedStroke p = g.prepare(strokeFromCode(c.code, 100, Millis{0}));
        for (const PreparedNote& n : p.list())
            channels.push_back(n.channel);
        EXPECT_EQ(channels, c.channels);
    }
}

TEST_F(StrumGeneratorTest, LengthsOfMutedAuditionAndHeldChordStrokes)
{
    useVoicing(kSixVoices);
    knobs.setValue(knob::kMutedLengthMs, 40);
    const auto lengthOf = [this](int code) { return gen.prepare(strokeFromCode(code, 100, Millis{0})).notes[0].length; };
    EXPECT_EQ(lengthOf(17), -1);
    EXPECT_EQ(lengthOf(19), 40);
    EXPECT_EQ(lengthOf(153), 5000);
    EXPECT_EQ(lengthOf(152), -1);
    EXPECT_EQ(lengthOf(155), 40);
}

TEST_F(StrumGeneratorTest, MutedNotesTakeTheMutedTransposeInsteadOfTheOutputTranspose)
{
    useVoicing(kSixVoices);
    knobs.setValue(knob::kMutedTranspose, -12);
    knobs.setValue(knob::kOutputTranspose, 2);
    EXPECT_EQ(gen.prepare(strokeFromCode(19, 100, Millis{0})).notes[0].pitch, 52 - 14);
}

TEST_F(StrumGeneratorTest, SingleVoiceChordOnTheBassStringGetsItsVelocityAdded)
{
    knobs.setValue(knob::kSingleVoiceVelocity, 12);
    useVoicing({40});
    const PreparedStroke p = gen.prepare(strokeFromCode(kStrokeNormalDown, 100, Millis{0}));
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.notes[0].string, 6);
    EXPECT_EQ(p.notes[0].velocity, 112);
    EXPECT_EQ(gen.prepare(strokeFromCode(4, 100, Millis{0})).notes[0].velocity, 100) << "not for top strokes";
}

TEST_F(StrumGeneratorTest, StrokeWithoutAChordShowsItsLampOnly)
{
    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(50);
    EXPECT_TRUE(rec.notes.empty());
    ASSERT_EQ(rec.displays.size(), 1u);
    EXPECT_EQ(rec.displays[0], (DisplayEvent{4, 128, 100, 0}));
}

TEST_F(StrumGeneratorTest, DisplayEventsShowTheStrokeAndEachString)
{
    useVoicing({67, 64, 60, 43});
    knobs.setValue(knob::kAddVelocityMuted, 40);
    StrumVoicing v = gen.voicing();
    v.voices[3].bassMark = BassMark::ChordBass;
    gen.setVoicing(v);
    gen.playStroke(9, 100, Millis{0}); // Bass I on the separate bass
    gen.playStroke(19, 100, Millis{10});
    runUntil(50);
    ASSERT_GE(rec.displays.size(), 3u);
    EXPECT_EQ(rec.displays[0], (DisplayEvent{4, 131, 100, 0}));
    EXPECT_EQ(rec.displays[1], (DisplayEvent{4, 129, 127, 0})) << "limited to 127";
    EXPECT_EQ(rec.displays[2], (DisplayEvent{4, 132, 5, 100})) << "the bass counts as string 5";
}

TEST_F(StrumGeneratorTest, AutoStrummingLeavesTheBassRingingInAFastRhythm)
{
    knobs.setValue(knob::kAutoStrumOn, 1);
    useVoicing(kSixVoices);
    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(150);
    rec.notes.clear();
    gen.playStroke(kStrokeNormalUp, 100, Millis{150}); // a rhythm stroke, not fast
    runUntil(300);
    EXPECT_EQ(onField(&SentNote::note), (std::vector<int>{64, 59, 56, 52}));
    rec.notes.clear();
    gen.playStroke(kStrokeNormalDown, 100, Millis{250}); // 100 ms: fast, upper layer only
    runUntil(400);
    EXPECT_EQ(onField(&SentNote::note), (std::vector<int>{56, 59, 64}));
    rec.notes.clear();
    gen.playStroke(kStrokeNormalUp, 100, Millis{600}); // the bass rings on
    runUntil(700);
    EXPECT_EQ(rec.ons().size(), 4u);
    rec.notes.clear();
    gen.playStroke(kStrokeNormalDown, 100, Millis{1050}); // two beats after the bass: struck again
    runUntil(1200);
    EXPECT_EQ(rec.ons().size(), 6u);
}

TEST_F(StrumGeneratorTest, AutoStrummingStrikesOrDampsStringsWhoseChordChanged)
{
    knobs.setValue(knob::kAutoStrumOn, 1);
    useVoicing(kSixVoices);
    gen.playStroke(kStrokeNormalDown, 100, Millis{0});
    runUntil(200);
    useVoicing({65, 60, 57, 53, 48, 41});
    gen.playStroke(kStrokeNormalUp, 100, Millis{200}); // alternative sustain on: all six
    runUntil(300);
    EXPECT_EQ(rec.ons().size(), 12u);

    knobs.setValue(knob::kAlternativeSustain, 0);
    rec.notes.clear();
    useVoicing(kSixVoices);
    gen.playStroke(kStrokeNormalDown, 100, Millis{400});
    runUntil(500);
    EXPECT_EQ(onField(&SentNote::note), (std::vector<int>{52, 56, 59, 64}));
    int offs = 0;
    for (const SentNote& n : rec.notes)
        offs += n.on() ? 0 : 1;
    EXPECT_EQ(offs, 6) << "the two bass strings are damped, not left on the old chord";
}

TEST_F(StrumGeneratorTest, PlayingAndServingAStrokeNeverAllocates)
{
    useVoicing(kSixVoices);
    knobs.setValue(knob::kAutoStrumOn, 1);
    rec.notes.reserve(1000);
    rec.displays.reserve(1000);
    {
        test::NoAllocScope noAlloc("playStroke and service");
        for (int i = 0; i < 20; ++i) {
            gen.playStroke(17 + i % 6, 100, Millis{i * 60});
            for (int t = i * 60; t < (i + 1) * 60; ++t)
                gen.service(Millis{t});
        }
        gen.stopAll();
    }
    EXPECT_GE(rec.ons().size(), 20u) << "the strokes sounded";
}

TEST_F(StrumGeneratorTest, StopAllEndsEverySoundingString)
{
    useVoicing(kSixVoices);
    gen.playStroke(21, 100, Millis{0});
    runUntil(60); // half of the slow strum has started
    gen.stopAll();
    runUntil(400);
    int sounding = 0;
    for (const SentNote& n : rec.notes)
        sounding += n.on() ? 1 : -1;
    EXPECT_EQ(sounding, 0);
}

} // namespace
} // namespace ptx

namespace ptx {
namespace {

TEST(StrumVoicingTest, TakesAFinishedVoicingWithItsBass)
{
    GuitarVoicing g;
    const int pitches[] = {79, 76, 72, 67, 64, 60, 55, 36};
    for (int p : pitches)
        g.voices[std::size_t(g.voiceCount++)] = VoicedNote{std::int16_t(p)};
    g.voices[7].bassMark = BassMark::ChordBass;
    g.firstString = 1;
    const StrumVoicing v = StrumVoicing::fromGuitarVoicing(g);
    ASSERT_EQ(v.count, 7);
    EXPECT_EQ(v.voices[5].pitch, 60);
    EXPECT_EQ(v.voices[6].pitch, 36) << "the bass a Bass I stroke names is kept";
    EXPECT_EQ(v.voices[6].bassMark, BassMark::ChordBass);
    EXPECT_EQ(v.firstString, 1);

    const int given[] = {64, 200, 40};
    const StrumVoicing p = StrumVoicing::fromPitches(given);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.voices[1].pitch, -1) << "out of range: a voice without pitch, skipped";
}

} // namespace
} // namespace ptx
