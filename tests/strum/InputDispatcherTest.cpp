// Manual play: the keyboard's zones, the right hand's timing and direction,
// articulation, controllers and pass-through, played through a real player
// on an instrument context.

#include "strum/KeyboardKnobs.h"
#include "strum/KeyboardZones.h"
#include "tests/strum/PlayerRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace ptx {
namespace {

using test::PlayerRig;
using test::Sent;

// Six string notes, highest first. A down strum starts at 40 and an up strum at 64, which is how
// the direction tests tell strokes apart.
const std::vector<int> kSixVoices = {64, 59, 56, 52, 47, 40};

TEST(KeyboardZonesTest, DefaultKeyboardClassifiesEveryKey)
{
    struct Case {
        int chordSource;
        int key;
        KeyRole role;
    };
    // Knob 84 picks the chord source. Under source 0, key 17 is the pattern stroke, 36 resets, 37
    // and 38 are ZoneP, 54 is ZoneS, 65 and 66 are ZoneB, 67, 72 and 96 are right hand, and 35, 97
    // and 200 are ignored. Source 1 makes 37 a chord key, and source 3 makes 36 the push key.
    const Case cases[] = {
        {0, 17, KeyRole::PatternStroke}, {0, 35, KeyRole::Ignored},    {0, 97, KeyRole::Ignored},
        {0, 200, KeyRole::Ignored},      {0, 36, KeyRole::ResetKey},   {0, 37, KeyRole::ZoneP},
        {0, 38, KeyRole::ZoneP},         {0, 39, KeyRole::ChordZone},  {0, 54, KeyRole::ZoneS},
        {0, 55, KeyRole::ChordZone},     {0, 64, KeyRole::ChordZone},  {0, 65, KeyRole::ZoneB},
        {0, 66, KeyRole::ZoneB},         {0, 67, KeyRole::RightHand},  {0, 72, KeyRole::RightHand},
        {0, 96, KeyRole::RightHand},     {1, 36, KeyRole::ResetKey},   {1, 37, KeyRole::ChordZone},
        {2, 36, KeyRole::ResetKey},      {3, 36, KeyRole::PushKey},    {3, 64, KeyRole::ChordZone},
    };
    for (const Case& c : cases) {
        KnobSet knobs;
        knobs.setValue(84, c.chordSource);
        EXPECT_EQ(KeyboardZones::fromKnobs(knobs).classify(c.key), c.role) << "source " << c.chordSource << " key " << c.key;
    }
}

TEST(KeyboardZonesTest, BoundsCountFromTheKeyboardsCs)
{
    KnobSet knobs;
    const KeyboardZones zones = KeyboardZones::fromKnobs(knobs);
    EXPECT_EQ(zones.rightHandStart(), 65);
    EXPECT_EQ(KeyboardZones::keyOfOffset(0, true, 36, 96), 36);
    EXPECT_EQ(KeyboardZones::keyOfOffset(0, false, 36, 96), 96);
    EXPECT_EQ(KeyboardZones::keyOfOffset(-24, true, 40, 90), 72);
    EXPECT_EQ(KeyboardZones::keyOfOffset(5, true, 40, 90), 41);
    // Without the 'string' zone, source "Chart" keeps its keys for the left hand.
    knobs.setValue(147, 0);
    EXPECT_EQ(KeyboardZones::fromKnobs(knobs).rightHandStart(), 84);
}

TEST(KeyboardZonesTest, StringZoneLaysTheStringsUnderTheFingers)
{
    struct Case {
        int blackKeys;
        int key;
        StrokeKind kind;
        int target;
        int grace;
    };
    // Knob 67 sets how the string zone uses black keys. With 3, black key 75 plays string 4 after
    // a grace of -2 and key 80 plays the top. With 2, key 80 becomes string 1 with a grace. With
    // 1, key 75 becomes the top.
    const Case cases[] = {
        {3, 72, StrokeKind::Bass, 1, 0},         {3, 74, StrokeKind::Bass, 2, 0},
        {3, 76, StrokeKind::SingleString, 4, 0}, {3, 81, StrokeKind::SingleString, 1, 0},
        {3, 83, StrokeKind::Top, 0, 0},          {3, 75, StrokeKind::SingleString, 4, -2},
        {3, 80, StrokeKind::Top, 0, 0},          {2, 80, StrokeKind::SingleString, 1, -2},
        {1, 75, StrokeKind::Top, 0, 0},
    };
    for (const Case& c : cases) {
        KnobSet knobs;
        knobs.setValue(67, c.blackKeys);
        const KeyStroke s = KeyboardZones::fromKnobs(knobs).strokeOf(c.key);
        EXPECT_EQ(s.kind, c.kind) << c.key;
        EXPECT_EQ(s.target, c.target) << c.key;
        EXPECT_EQ(s.grace, c.grace) << c.key;
    }
}

TEST(KeyboardZonesTest, StrumZoneBlackKeysAndHalves)
{
    KnobSet knobs;
    // Knob 68 changes black keys in the strum zone. At 2, black key 85 plays the top while white
    // key 84 stays normal; at 3, key 85 plays on the bass layer. Knobs 152 and 156 then split the
    // zone into halves, and key 68, outside both, passes through.
    EXPECT_EQ(KeyboardZones::fromKnobs(knobs).strokeOf(85).kind, StrokeKind::Normal);
    knobs.setValue(68, 2);
    EXPECT_EQ(KeyboardZones::fromKnobs(knobs).strokeOf(85).kind, StrokeKind::Top);
    EXPECT_EQ(KeyboardZones::fromKnobs(knobs).strokeOf(84).kind, StrokeKind::Normal);
    knobs.setValue(68, 3);
    EXPECT_EQ(KeyboardZones::fromKnobs(knobs).strokeOf(85).layer, StrumLayer::BassLayer);
    knobs.setValue(152, 1);
    knobs.setValue(156, 1);
    const KeyboardZones halves = KeyboardZones::fromKnobs(knobs);
    EXPECT_EQ(halves.strokeOf(86).side, StrumSide::Left);
    EXPECT_EQ(halves.strokeOf(93).side, StrumSide::Right);
    EXPECT_EQ(halves.classify(68), KeyRole::PassThrough) << "outside both halves: unused";
}

class ManualPlayTest : public ::testing::Test {
protected:
    void SetUp() override { rig.useVoicing(kSixVoices); }

    // Send times and note numbers of every note-on the rig recorded, in send order.
    std::vector<int> onTimes() const
    {
        std::vector<int> out;
        for (const Sent& s : rig.ons())
            out.push_back(s.t);
        return out;
    }
    std::vector<int> onNotes() const
    {
        std::vector<int> out;
        for (const Sent& s : rig.ons())
            out.push_back(s.m.data1);
        return out;
    }

    PlayerRig rig;
};

TEST_F(ManualPlayTest, RightHandKeyPlaysTenMillisecondsLater)
{
    // Key 90 is a right-hand key: the six notes run from 110 to 130, a 10 ms delay and a 20 ms
    // spread.
    rig.post(100, 0x90, 90, 100);
    rig.runTo(200);
    const std::vector<int> times = onTimes();
    ASSERT_EQ(times.size(), 6u);
    EXPECT_EQ(times.front(), 110);
    EXPECT_EQ(times.back(), 130);
}

TEST_F(ManualPlayTest, PatternStrokeNotePlaysAtOnce)
{
    rig.post(100, 0x90, 17, 100);
    rig.runTo(200);
    // The pattern stroke key's first note sounds at 100, the moment the key arrives.
    EXPECT_EQ(onTimes().front(), 100);
}

TEST_F(ManualPlayTest, KeysWithinTheWindowMakeOneStroke)
{
    // Each stroke shows its lamp once. A second stroke takes over the
    // strings the first had not reached yet.
    struct Case {
        int gap;
        int strokes;
        std::size_t notes;
    };
    // Each case uses a fresh rig, since a run leaves strokes and notes behind. Keys 19 ms apart
    // still make one stroke; at 20 ms, 11 notes show the second stroke took over a string the
    // first had not reached, and at 25 ms both strokes play all six.
    for (const Case c : {Case{15, 1, 6u}, Case{19, 1, 6u}, Case{20, 2, 11u}, Case{25, 2, 12u}}) {
        PlayerRig r;
        r.useVoicing(kSixVoices);
        r.post(100, 0x90, 90, 60);
        r.post(100 + c.gap, 0x90, 91, 110);
        r.runTo(300);
        int strokes = 0;
        for (std::uint32_t item : r.source.items)
            strokes += (item & 0xFFFF) == (DisplayEvent{4, 128, 0, 0}.packed() & 0xFFFF) ? 1 : 0;
        EXPECT_EQ(strokes, c.strokes) << c.gap << " ms apart";
        EXPECT_EQ(r.ons().size(), c.notes) << c.gap << " ms apart";
    }
}

TEST_F(ManualPlayTest, AJoiningKeyRaisesThePendingStrokesVelocity)
{
    rig.post(100, 0x90, 90, 60);
    // Key 91 at 105 falls inside the window of key 90's stroke, so no second stroke starts and the
    // stroke takes the joining key's velocity of 110.
    rig.post(105, 0x90, 91, 110);
    rig.runTo(200);
    ASSERT_EQ(rig.ons().size(), 6u);
    EXPECT_EQ(rig.ons()[3].m.data2, 110) << "the centre voice keeps the stroke's velocity";
}

TEST_F(ManualPlayTest, UpStrumPositionDecidesTheDirection)
{
    struct Case {
        int position;
        int firstKey, secondKey;
        int secondStrokeFirstNote; // 40 for a down strum, 64 for an up strum
    };
    const Case cases[] = {
        {1, 90, 86, 64}, // to the left: a key below the previous stroke strums up
        {1, 86, 90, 40},
        {2, 86, 90, 64}, // to the right: a key above strums up
        {3, 86, 90, 40}, // off: always down
        {3, 90, 86, 40},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.useVoicing(kSixVoices);
        r.knobs.setValue(knob::kUpStrumPosition, c.position);
        r.post(100, 0x90, c.firstKey, 100);
        // The keys are 200 ms apart, past the joining window, so there are two strokes of six and
        // ons[6] is the first note of the second.
        r.post(300, 0x90, c.secondKey, 100);
        r.runTo(500);
        const std::vector<Sent> ons = r.ons();
        ASSERT_EQ(ons.size(), 12u);
        EXPECT_EQ(ons[6].m.data1, c.secondStrokeFirstNote) << "position " << c.position;
    }
}

TEST_F(ManualPlayTest, OverlappingStrokeKeepsTheDirection)
{
    rig.post(100, 0x90, 90, 100);
    rig.post(300, 0x90, 86, 100); // left: up
    rig.post(500, 0x90, 86, 100); // the same key: up again
    rig.runTo(700);
    const std::vector<Sent> ons = rig.ons();
    // Three strokes of six notes; ons[12] opens the third.
    ASSERT_EQ(ons.size(), 18u);
    EXPECT_EQ(ons[12].m.data1, 64);
}

TEST_F(ManualPlayTest, SuspendedPlugInPlaysNoRightHandStroke)
{
    rig.context.setSuspended(true);
    // The note-on goes straight to the player at tick 0. With the context suspended, nothing
    // sounds and the player reports itself muted.
    rig.player.deliver(RtEvent{{0x90, 90, 100}, Tick{0}}, true);
    rig.runTo(100);
    EXPECT_TRUE(rig.ons().empty());
    EXPECT_TRUE(rig.player.muted());
}

TEST_F(ManualPlayTest, ArticulationDecidesWhatAKeyReleaseDoes)
{
    struct Case {
        int articulation;
        bool pedal;
        int sounding; // strings still sounding after the release
    };
    const Case cases[] = {{0, false, 0}, {0, true, 6}, {1, false, 6}, {2, true, 6}};
    for (const Case& c : cases) {
        PlayerRig r;
        r.useVoicing(kSixVoices);
        r.knobs.setValue(knob::kArticulation, c.articulation);
        if (c.pedal)
            r.post(50, 0xB0, 64, 127);
        r.post(100, 0x90, 90, 100);
        r.post(112, 0x80, 90, 0); // released while the strum is still going
        r.runTo(300);
        int sounding = 0;
        // Note-ons add one and note-offs take one away, which leaves the number of strings still
        // sounding.
        for (const Sent& s : r.sink.sent)
            sounding += s.on() ? 1 : s.off() ? -1 : 0;
        EXPECT_EQ(sounding, c.sounding) << "articulation " << c.articulation;
        EXPECT_EQ(r.ons().size(), 6u) << "the stroke plays out first";
    }
}

TEST_F(ManualPlayTest, SustainModeEndsNotesAfterTheAutoNoteOffTime)
{
    // Articulation 1 with knob 87 at 1: each note-off comes no earlier than 1110, a second after
    // the first note at 110. runTo(1200) leaves time for all six.
    rig.knobs.setValue(knob::kArticulation, 1);
    rig.knobs.setValue(87, 1);
    rig.post(100, 0x90, 90, 100);
    rig.runTo(1200);
    int offs = 0;
    for (const Sent& s : rig.sink.sent)
        if (s.off()) {
            ++offs;
            EXPECT_GE(s.t, 1110);
        }
    EXPECT_EQ(offs, 6);
}

TEST_F(ManualPlayTest, ChordZoneKeysMakeTheLiveChord)
{
    rig.knobs.setValue(84, 1); // "Kbd/Straight": the held notes as played
    rig.post(10, 0x90, 48, 90);
    rig.post(11, 0x90, 52, 90);
    rig.post(12, 0x90, 55, 90);
    // Key 17 strums whatever chord-zone keys are held. Sorting removes the strum's order from the
    // comparison.
    rig.post(100, 0x90, 17, 100);
    rig.runTo(200);
    std::vector<int> notes = onNotes();
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<int>{48, 52, 55}));
}

TEST_F(ManualPlayTest, ResetKeyStopsTheStringsAndPushRequestsReachTheSongEngine)
{
    rig.post(100, 0x90, 17, 100);
    rig.post(200, 0x90, 36, 100);
    // This is counted right after the posts, with no runTo: the reset key's note-offs already
    // balance the pattern stroke's note-ons.
    int sounding = 0;
    for (const Sent& s : rig.sink.sent)
        sounding += s.on() ? 1 : s.off() ? -1 : 0;
    EXPECT_EQ(sounding, 0);
    EXPECT_EQ(rig.listener.resets, 1);

    rig.post(300, 0xB0, 80, 0); // the push controller, any value
    EXPECT_EQ(rig.listener.pushes, 1);
    rig.knobs.setValue(84, 3);
    rig.post(310, 0x90, 36, 100); // the lowest key is the push key for this source
    EXPECT_EQ(rig.listener.pushes, 2);
}

TEST_F(ManualPlayTest, UnusedEventsPassThroughToTheOutputChannel)
{
    // With knob 12 at 3, forwarded messages carry low nibble 2, so 0xC5 comes out as 0xC2.
    rig.knobs.setValue(12, 3);
    rig.post(10, 0xC5, 24, 0);  // program change, any input channel
    rig.post(11, 0xD0, 50, 0);  // channel pressure: passes while slow strums by pressure are off
    rig.post(12, 0xB0, 74, 9);  // any other controller
    rig.post(13, 0xE0, 0, 80);  // pitch bend, one output channel
    rig.knobs.setValue(85, 1);
    // With knob 85 at 1, pressure 60 is not forwarded; the dispatcher keeps it as its pressure
    // value.
    rig.post(14, 0xD0, 60, 0);  // now it only makes strums slow
    std::vector<MidiMessage> out;
    for (const Sent& s : rig.sink.sent)
        out.push_back(s.m);
    EXPECT_EQ(out, (std::vector<MidiMessage>{{0xC2, 24, 0}, {0xD2, 50, 0}, {0xB2, 74, 9}, {0xE2, 0, 80}}));
    EXPECT_EQ(rig.player.dispatcher().pressure(), 60);
}

TEST_F(ManualPlayTest, PerformanceControllersReachEveryStringChannel)
{
    // Knob 168 at 1 copies performance controllers to channels 0 to 5. The output is first the six
    // pitch bends, then the breath controller as a bend on each channel, in channel order.
    rig.knobs.setValue(168, 1);
    rig.post(10, 0xE0, 0, 80);
    rig.post(11, 0xB0, 2, 127); // breath bends down
    std::vector<MidiMessage> out;
    for (const Sent& s : rig.sink.sent)
        out.push_back(s.m);
    ASSERT_EQ(out.size(), 12u);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(out[std::size_t(c)], (MidiMessage{std::uint8_t(0xE0 | c), 0, 80}));
        EXPECT_EQ(out[std::size_t(6 + c)], (MidiMessage{std::uint8_t(0xE0 | c), 64, 0}));
    }
}

TEST_F(ManualPlayTest, PalmMuteControllerMutesStrums)
{
    // Controller 13 at 127 switches palm mute on.
    rig.post(10, 0xB0, 13, 127);
    rig.post(20, 0xB0, 13, 64); // not a switch value: passes through
    rig.post(100, 0x90, 90, 100);
    rig.runTo(200);
    // The muted strum plays only the three middle voices, leaving out 64, 47 and 40.
    EXPECT_EQ(onNotes(), (std::vector<int>{52, 56, 59})) << "a muted strum";
    EXPECT_TRUE(rig.player.dispatcher().palmMuted());
}

TEST_F(ManualPlayTest, EditorAuditionsPlayAtOnceAndTheHeldChordEndsOnRelease)
{
    // Status 0x10 with 152 starts the editor's held-chord audition, and 0x00 with 152 ends it;
    // both arrive through post.
    rig.post(10, 0x10, 152, 100); // the chart's held chord audition
    rig.runTo(150);
    EXPECT_EQ(rig.ons().size(), 6u);
    EXPECT_EQ(onTimes().back(), 110) << "the arpeggio time";
    rig.post(200, 0x00, 152, 0);
    int sounding = 0;
    for (const Sent& s : rig.sink.sent)
        sounding += s.on() ? 1 : s.off() ? -1 : 0;
    EXPECT_EQ(sounding, 0);
}

} // namespace
} // namespace ptx
