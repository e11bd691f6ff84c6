// The player's send path, its setup messages and what it shows of the
// notes, on a real instrument context.

#include "tests/strum/PlayerRig.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ptx {
namespace {

using test::PlayerRig;
using test::Sent;

// Drops the send times, so a test can compare only the messages and their order.
std::vector<MidiMessage> messages(const std::vector<Sent>& sent)
{
    std::vector<MidiMessage> out;
    for (const Sent& s : sent)
        out.push_back(s.m);
    return out;
}

// One send-path case: knob (index, value) pairs applied before sending, the context's velocity
// offset, the message sent, and every message expected at the sink, in order.
struct SendCase {
    const char* what;
    std::vector<std::pair<int, int>> knobs;
    int contextVelocityOffset;
    MidiMessage in;
    std::vector<MidiMessage> out;
};

class PlayerSendTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(PlayerSendTest, SendsWhatTheKnobsSay)
{
    const SendCase& c = GetParam();
    // A fresh rig per case keeps one case's knobs from leaking into the next.
    PlayerRig rig;
    for (auto [index, value] : c.knobs)
        rig.knobs.setValue(index, value);
    rig.context.setVelocityOffset(std::int8_t(c.contextVelocityOffset));
    rig.player.send(c.in);
    EXPECT_EQ(messages(rig.sink.sent), c.out);
}

// Test names come from the index because gtest names allow only letters, digits and underscores.
// With 769 set, each message also leaves on channel 8 after the original, so 0x90 becomes 0x98.
// Note 120 moved up 12 leaves as 127, while the double's own +12 is skipped and it stays 120.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerSendTest,
    ::testing::Values(
        SendCase{"defaults change nothing", {}, 0, {0x93, 60, 100}, {{0x93, 60, 100}}},
        SendCase{"doubling: the undoubled note first, then channel 8", {{769, 1}}, 0, {0x90, 60, 100},
            {{0x90, 60, 100}, {0x98, 60, 100}}},
        SendCase{"doubling without the original: note-on on the double only", {{769, 1}, {833, 0}}, 0,
            {0x90, 60, 100}, {{0x98, 60, 100}}},
        SendCase{"doubling without the original: note-off on both", {{769, 1}, {833, 0}}, 0, {0x80, 60, 0},
            {{0x80, 60, 0}, {0x88, 60, 0}}},
        SendCase{"channel transposition clamps", {{612, 12}}, 0, {0x90, 120, 100}, {{0x90, 127, 100}}},
        SendCase{"the double's transposition is skipped out of range", {{769, 1}, {817, 12}}, 0, {0x90, 120, 100},
            {{0x90, 120, 100}, {0x98, 120, 100}}},
        SendCase{"the double's transposition", {{769, 1}, {817, -12}}, 0, {0x90, 60, 100},
            {{0x90, 60, 100}, {0x98, 48, 100}}},
        SendCase{"channel velocity offset", {{613, 10}}, 0, {0x90, 60, 100}, {{0x90, 60, 110}}},
        SendCase{"a velocity offset never turns a note-on into a note-off", {{613, -127}}, 0, {0x90, 60, 100},
            {{0x90, 60, 1}}},
        SendCase{"context offset: note-on down to 1 at least", {}, -100, {0x90, 60, 50}, {{0x90, 60, 1}}},
        SendCase{"context offset leaves a note-off alone", {}, 10, {0x80, 60, 0}, {{0x80, 60, 0}}},
        SendCase{"context offset never makes a note-on-zero sound", {}, 10, {0x90, 60, 0}, {{0x90, 60, 0}}},
        SendCase{"channel offset leaves a note-on-zero alone", {{613, 20}}, 0, {0x90, 60, 0}, {{0x90, 60, 0}}},
        SendCase{"channel curve 17 makes every note-on 127", {{614, 17}}, 0, {0x90, 60, 3}, {{0x90, 60, 127}}},
        SendCase{"channel processing off", {{597, 0}, {612, 12}}, 0, {0x90, 60, 100}, {{0x90, 60, 100}}},
        SendCase{"controllers are doubled too", {{769, 1}}, 0, {0xB0, 7, 90}, {{0xB0, 7, 90}, {0xB8, 7, 90}}}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return "Case" + std::to_string(info.index); });

TEST(PlayerTest, VelocityCurveMapsThroughItsFourPoints)
{
    PlayerRig rig;
    // Knobs 533 to 536 set the curve's points: inputs 20 and 100 map to 40 and 120, with a
    // straight line between them.
    rig.knobs.setValue(533, 20);
    rig.knobs.setValue(534, 100);
    rig.knobs.setValue(535, 40);
    rig.knobs.setValue(536, 120);
    // 60 lies halfway from 20 to 100, so it maps halfway from 40 to 120, to 80; 99 gives 40 + 79 =
    // 119; 10 and 110 clamp to 40 and 120.
    const std::pair<int, int> cases[] = {{10, 40}, {20, 40}, {60, 80}, {99, 119}, {110, 120}};
    for (auto [in, out] : cases)
        EXPECT_EQ(rig.player.velocityCurve(in, 1), out) << in;
    // Curve 0 passes the velocity through, and curve 17 gives 127 for any input, as in the send
    // case above.
    EXPECT_EQ(rig.player.velocityCurve(10, 0), 10);
    EXPECT_EQ(rig.player.velocityCurve(10, 17), 127);
    // With 532 at 0, curve 1 also passes the velocity through unchanged.
    rig.knobs.setValue(532, 0);
    EXPECT_EQ(rig.player.velocityCurve(10, 1), 10) << "curves off";
}

TEST(PlayerTest, SendNoteLimitsAndShowsTheNoteAsItLeft)
{
    PlayerRig rig;
    rig.knobs.setValue(769, 1);
    rig.context.setVelocityOffset(10);
    rig.player.sendNote(0x80, 60, 0); // leaves with velocity 1, the offset leaves it alone
    // Note 200 and velocity 300 both leave as 127, and the context's +10 cannot raise them
    // further.
    rig.player.sendNote(0x90, 200, 300);
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0x80, 60, 1}, {0x88, 60, 1}, {0x90, 127, 127},
                                           {0x98, 127, 127}}));
    // Shown after the send path: the double's channel and note.
    ASSERT_EQ(rig.source.items.size(), 2u);
    EXPECT_EQ(rig.source.items[0], (DisplayEvent{3, 60, 0, 0}.packed()));
    // The note shown is the clamped 127, not the 200 that was passed in.
    EXPECT_EQ(rig.source.items[1], (DisplayEvent{3, 127, 127, 0}.packed()));
}

TEST(PlayerTest, DeliveredNotesShowOnTheKeyboardBar)
{
    PlayerRig rig;
    // With 470 at 12, the shown note is 30 + 12 = 42, although the key itself plays nothing.
    rig.knobs.setValue(470, 12);
    rig.post(5, 0x93, 30, 70); // a chord-zone key: nothing played
    ASSERT_FALSE(rig.source.items.empty());
    EXPECT_EQ(rig.source.items[0], (DisplayEvent{1, 42, 70, 0}.packed()));
}

TEST(PlayerTest, DefaultSetupSendsNothing)
{
    PlayerRig rig;
    rig.runTo(20);
    // Even playbackStarted sends no setup while every knob has its default.
    rig.player.playbackStarted();
    rig.runTo(40);
    EXPECT_TRUE(rig.sink.sent.empty());
}

TEST(PlayerTest, SetupRowsFollowTheirKnobs)
{
    PlayerRig rig;
    // Setup rows lie ten knobs apart per channel, so 608 + 20 is channel 2's program; the change
    // leaves at the next clock step.
    rig.knobs.setValue(608 + 20, 5); // program of channel 2
    rig.runTo(10);
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xC2, 5, 0}}));
    rig.sink.sent.clear();
    rig.knobs.setValue(609 + 20, 3); // bank of channel 2: bank then its program
    rig.runTo(20);
    // The program follows the bank again because, in MIDI, a bank select takes effect only at the
    // next program change.
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xB2, 0, 3}, {0xC2, 5, 0}}));
    rig.sink.sent.clear();
    rig.knobs.setValue(617 + 30, 64); // fine tuning of channel 3
    rig.runTo(30);
    // Fine tuning leaves as an RPN: CC 101 = 0 and CC 100 = 1 select the parameter, then CC 6
    // carries the value 64.
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xB3, 101, 0}, {0xB3, 100, 1}, {0xB3, 6, 64}}));
    rig.sink.sent.clear();
    rig.runTo(40);
    EXPECT_TRUE(rig.sink.sent.empty()) << "nothing changed, nothing sent";

    // Key 36 on the first channel acts as the reset key here.
    rig.post(50, 0x90, 36, 100); // the reset key forces every row again
    rig.runTo(60);
    // Row 0 sends the bank; row 1 sends the bank again before its program.
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xB2, 0, 3}, {0xB2, 0, 3}, {0xC2, 5, 0},
                                           {0xB3, 101, 0}, {0xB3, 100, 1}, {0xB3, 6, 64}}));
    EXPECT_EQ(rig.listener.resets, 1);
}

TEST(PlayerTest, OutputChannelSetupGoesOutAtTheNextFollow)
{
    PlayerRig rig;
    rig.runTo(10);
    // Knob 12 is the output channel counted from 1, so 4 sends on 0xB3; knob 20's value 100 leaves
    // as CC 7.
    rig.knobs.setValue(12, 4);
    rig.knobs.setValue(20, 100);
    // Nothing leaves until runTo steps the follow.
    rig.player.knobChanged(20);
    rig.runTo(20);
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xB3, 7, 100}}));
    rig.sink.sent.clear();

    // A value of -1 sends nothing at all.
    rig.knobs.setValue(20, -1);
    rig.player.knobChanged(20);
    rig.runTo(30);
    EXPECT_TRUE(rig.sink.sent.empty());

    rig.knobs.setValue(18, 1);
    rig.knobs.setValue(17, 24);
    rig.knobs.setValue(19, 2);
    // Only 19 is reported, yet the whole group leaves: CC 0 from 18, CC 32 from 19, then program
    // 24 from 17, all on the output channel.
    rig.player.knobChanged(19);
    rig.runTo(40);
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xB3, 0, 1}, {0xB3, 32, 2}, {0xC3, 24, 0}}));

    rig.sink.sent.clear();
    rig.context.setActive(false);
    rig.player.knobChanged(12);
    rig.runTo(50);
    EXPECT_TRUE(rig.sink.sent.empty()) << "only while the context is active";
}

TEST(PlayerTest, InstrumentModeMessagesOnChange)
{
    PlayerRig rig;
    rig.runTo(10);
    EXPECT_TRUE(rig.sink.sent.empty());
    rig.knobs.setValue(479, 7);
    rig.runTo(20);
    // Changing 479 sends 0xF3 with the knob's value as its only data byte.
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xF3, 7, 0}}));
    rig.sink.sent.clear();
    rig.knobs.setValue(478, 3);
    rig.knobs.setValue(482, 2);
    rig.knobs.setValue(481, 12);
    rig.runTo(30);
    // Knobs 478, 481 and 482 together produce CC 0, CC 32 and program 12 on channel index 1.
    EXPECT_EQ(messages(rig.sink.sent), (std::vector<MidiMessage>{{0xB1, 0, 0}, {0xB1, 32, 0}, {0xC1, 12, 0}}));
}

TEST(PlayerTest, OutputChannelRules)
{
    PlayerRig rig;
    // Index 0 by default; knob 12's value 5 gives index 4.
    EXPECT_EQ(rig.player.outputChannel(), 0);
    rig.knobs.setValue(12, 5);
    EXPECT_EQ(rig.player.outputChannel(), 4);
    // With 168 on, 486 chooses the channel; turning 528 on lets 530 win, and turning 529 on goes
    // back to 486's 9.
    rig.knobs.setValue(168, 1);
    rig.knobs.setValue(486, 9);
    EXPECT_EQ(rig.player.outputChannel(), 8);
    rig.knobs.setValue(528, 1);
    rig.knobs.setValue(530, 16);
    EXPECT_EQ(rig.player.outputChannel(), 15);
    rig.knobs.setValue(529, 1);
    EXPECT_EQ(rig.player.outputChannel(), 8);
}

TEST(PlayerTest, StrokesLeaveThroughTheSendPathAndStopEndsThem)
{
    PlayerRig rig;
    rig.knobs.setValue(12, 2);
    // The pitches are listed from highest to lowest.
    rig.useVoicing({64, 59, 56, 52, 47, 40});
    rig.post(100, 0x90, 17, 100); // the pattern track's "NORMAL Down"
    rig.runTo(150);
    const std::vector<Sent> ons = rig.ons();
    ASSERT_EQ(ons.size(), 6u);
    EXPECT_EQ(ons.front().t, 100);
    EXPECT_EQ(ons.back().t, 120);
    // The strum spans 100 to 120 ms and starts at the lowest pitch, 40, on channel index 1 from
    // knob 12's value 2.
    EXPECT_EQ(ons.front().m, (MidiMessage{0x91, 40, 70}));
    rig.context.stop();
    int sounding = 0;
    for (const Sent& s : rig.sink.sent)
        sounding += s.on() ? 1 : -1;
    EXPECT_EQ(sounding, 0);
}

TEST(PlayerTest, SendPathAndFollowNeverAllocate)
{
    PlayerRig rig;
    rig.knobs.setValue(769, 1);
    rig.knobs.setValue(612, 2);
    rig.useVoicing({64, 59, 56, 52, 47, 40});
    // Reserving the recorders' vectors keeps their own growth out of the no-allocation scope.
    rig.sink.sent.reserve(4000);
    rig.source.items.reserve(4000);
    // The first follow runs before counting starts.
    rig.runTo(5);
    const std::size_t before = rig.sink.sent.size();
    {
        test::NoAllocScope noAlloc("the player's send path and follow");
        for (int i = 0; i < 20; ++i) {
            // Each round alternates codes 17 and 18, then sends a plain note 90 and a controller,
            // with 30 follow steps.
            rig.player.deliver(RtEvent{{0x90, std::uint8_t(17 + i % 2), 100}, Tick{0}}, false);
            rig.player.deliver(RtEvent{{0x90, 90, 100}, Tick{0}}, false);
            rig.player.send({0xB0, 7, 100});
            for (int t = 0; t < 30; ++t)
                rig.player.followPosition(Tick{0});
        }
    }
    // The 20 controllers alone reach this count, so the check shows only that sending went on
    // inside the scope.
    EXPECT_GE(rig.sink.sent.size(), before + 20) << "the controllers and strokes went out";
}

} // namespace
} // namespace ptx
