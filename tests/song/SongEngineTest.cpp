// Song playback: chord changes pushed ahead by knob 76, the push request,
// display events, the voicing hand-over, rhythm sources, a chart locked by
// the editor, auto audition, and blocks that render without allocating.

#include "song/SongEngine.h"

#include "platform/ByteStreams.h"
#include "song/ChordTracker.h"
#include "song/PendingVoicing.h"
#include "tests/song/EngineRig.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ptx {
namespace {

constexpr int kPushTime = 76;   // CHPs
constexpr int kPushWindow = 77; // CHPd

class Display final : public SongDisplayListener {
public:
    void displayEvent(std::uint32_t item) noexcept override { items.push_back(item); }
    std::vector<std::uint32_t> items;
};

// ---- Chord tracking ----------------------------------------------------------

class TrackingTest : public ::testing::Test {
protected:
    TrackingTest()
        : tracker(rig.engine.chart(), rig.engine.knobs(), pending, nullptr)
    {
        tracker.setTempoMap(&rig.map);
        rig.setChord({0, 0}, "C");
        rig.setChord({1, 0}, "G7");
    }

    // The first tick from `from` on at which following brings a new chord in.
    int firstChangeFrom(int from, int to)
    {
        for (int t = from; t <= to; ++t)
            if (tracker.follow(Tick{t}, rig.context))
                return t;
        return -1;
    }

    test::EngineRig rig; // 480 per quarter, 120 bpm
    PendingVoicing pending;
    ChordTracker tracker;
};

TEST_F(TrackingTest, ChordChangesComeKnob76MillisecondsBeforeTheirSlot)
{
    struct Case {
        int pushMs, expectedTick;
    };
    // 20 ms at 120 bpm and 480 per quarter are 19.2 ticks.
    for (const Case c : {Case{0, 1920}, Case{20, 1901}, Case{200, 1920 - 192}}) {
        rig.engine.knobs().setValue(kPushTime, c.pushMs);
        tracker.requestReset();
        ASSERT_EQ(firstChangeFrom(0, 0), 0); // the first follow takes C
        EXPECT_EQ(tracker.currentChord(), (ChartPosition{0, 0}));
        EXPECT_EQ(firstChangeFrom(1, 1920), c.expectedTick) << c.pushMs << " ms";
        EXPECT_EQ(tracker.currentChord(), (ChartPosition{1, 0}));
    }
}

TEST_F(TrackingTest, ALocateBackBringsTheEarlierChordBackAndPublishesTheVoicing)
{
    rig.engine.knobs().setValue(kPushTime, 0);
    StrumVoicing v;
    ASSERT_EQ(firstChangeFrom(0, 0), 0);
    ASSERT_EQ(firstChangeFrom(1, 2000), 1920);
    ASSERT_TRUE(pending.take(v));
    const StrumVoicing g7 = v;
    EXPECT_FALSE(pending.take(v)); // taken once

    EXPECT_TRUE(tracker.follow(Tick{100}, rig.context));
    EXPECT_EQ(tracker.currentChord(), (ChartPosition{0, 0}));
    ASSERT_TRUE(pending.take(v));
    EXPECT_NE(v.list()[0].pitch, g7.list()[0].pitch);
    EXPECT_FALSE(tracker.follow(Tick{50}, rig.context)); // back inside the same chord
}

TEST_F(TrackingTest, PushRequestIsGrantedOnlyNearTheNextRealChord)
{
    rig.engine.knobs().setValue(kPushWindow, 95);
    rig.engine.knobs().setValue(kPushTime, 20);
    rig.setChord({0, 2}, "F");        // tick 960 at 480 per quarter
    rig.setChord({1, 1}, "NC");       // a no-chord follows G7
    struct Case {
        int at;
        bool granted;
        ChartPosition chord;
    };
    for (const Case c : {Case{960 - 240, true, {0, 2}},  // an eighth before F
                         Case{960 - 480, false, {}},     // a quarter before: too early
                         Case{1920 + 10, false, {}}}) {  // G7 is followed by a no-chord
        tracker.requestReset();
        rig.context.locate(Tick{c.at});
        EXPECT_EQ(tracker.pushChordChange(rig.context), c.granted) << c.at;
        if (c.granted) {
            EXPECT_EQ(tracker.currentChord(), c.chord);
        }
    }
    // Nothing after the last chord.
    {
        const auto lock = rig.engine.chart().lock();
        rig.engine.chart().deleteChord({1, 1});
    }
    rig.context.locate(Tick{1920 + 10});
    EXPECT_FALSE(tracker.pushChordChange(rig.context));
}

TEST(SongEngine, GotoChordAtShowsThePositionAndPublishesTheChord)
{
    test::EngineRig rig;
    Display display;
    rig.engine.setDisplayListener(&display);
    rig.setChord({2, 3}, "Am");
    EXPECT_TRUE(rig.engine.gotoChordAt({2, 3}));
    EXPECT_EQ(display.items, (std::vector<std::uint32_t>{5u | ((3u + 32u * 2u) << 8)}));
    EXPECT_EQ(rig.engine.currentChord(), (ChartPosition{2, 3}));
    EXPECT_FALSE(rig.engine.gotoChordAt({99, 0})); // beyond the song
}

// ---- The voicing hand-over -------------------------------------------------------

TEST(PendingVoicing, TheReaderOnlyEverSeesWholeVoicings)
{
    PendingVoicing pending;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            std::array<int, 6> pitches;
            pitches.fill(i % 120);
            if (i % 2)
                pending.publish(StrumVoicing::fromPitches(pitches));
            else
                while (!pending.tryPublish(StrumVoicing::fromPitches(pitches))) {
                }
        }
        done = true;
    });
    int taken = 0;
    StrumVoicing v;
    for (bool finished = false; !finished;) {
        finished = done;
        while (pending.take(v)) {
            ++taken;
            for (const StrumVoice& voice : v.list())
                ASSERT_EQ(voice.pitch, v.list()[0].pitch);
        }
    }
    writer.join();
    EXPECT_GT(taken, 0);
    EXPECT_EQ(pending.changeCount(), 20000u);
}

// ---- Playback ---------------------------------------------------------------------

TEST(SongEngine, PlaysThePatternTrackOnTheChordsOfTheChart)
{
    test::EngineRig rig;
    rig.setChord({0, 0}, "C");
    rig.setChord({1, 0}, "G");
    rig.setPattern({0, 0}, test::quarterStrums(2 * 960));
    rig.start();
    rig.playTo(Tick{2 * 1920 + 500});

    const auto ons = rig.notesOn();
    ASSERT_FALSE(ons.empty());
    // Eight strokes of several strings each from the first tick on, nothing
    // after the entry's end (two measures are 4 s at 120 bpm).
    EXPECT_GE(ons.size(), 8u * 3u);
    EXPECT_LT(ons.front().at, Millis{20});
    EXPECT_LT(ons.back().at, Millis{3500 + 100});
    // Measure 0 sounds C and no B, measure 1 sounds G and B and no C.
    for (const auto& s : ons) {
        const int pc = s.message.data1 % 12;
        if (s.at < Millis{2000})
            EXPECT_NE(pc, 11) << s.at.value;
        else
            EXPECT_NE(pc, 0) << s.at.value;
    }
}

// Playback started anywhere but at 0 (a host whose first block starts a few
// frames after the transport, a locate into the song) plays every stroke from
// there on, on the chord in force there.
TEST(SongEngine, PlaybackStartedInsideTheSongPlaysFromThere)
{
    for (const int startTick : {1, 100, 480, 1000}) {
        SCOPED_TRACE(startTick);
        test::EngineRig rig;
        rig.setChord({0, 0}, "C");
        rig.setPattern({0, 0}, test::quarterStrums(2 * 960));
        rig.start(Tick{startTick});
        rig.playTo(Tick{1920 + 200});
        std::vector<int> strokes; // the ms of each stroke's first string
        for (const auto& s : rig.notesOn())
            if (strokes.empty() || s.at.value - strokes.back() > 50)
                strokes.push_back(int(s.at.value));
        // The first quarter after the start comes at most 500 ms later, and
        // every quarter up to tick 1920 + 200 sounds.
        EXPECT_EQ(int(strokes.size()), (1920 - startTick) / 480 + 1);
        ASSERT_FALSE(strokes.empty());
        EXPECT_LE(strokes.front() - startTick * 1000 / 960, 510); // 960 ticks a second at 120 bpm
    }
}

TEST(SongEngine, TrackOnlyRendersNoPatternTrack)
{
    test::EngineRig rig;
    rig.setPattern({0, 0}, test::quarterStrums());
    rig.engine.setRhythmSource(2);
    rig.engine.knobs().setValue(83, 0); // no auto audition either
    rig.start();
    rig.playTo(Tick{1920});
    EXPECT_TRUE(rig.notesOn().empty());
}

TEST(SongEngine, AutoAuditionPlaysEachNewChordWhenTheTrackIsSilent)
{
    test::EngineRig rig;
    rig.setChord({0, 0}, "C");
    rig.setChord({1, 0}, "F");
    rig.engine.setRhythmSource(2);
    rig.engine.knobs().setValue(79, 1);
    rig.engine.knobs().setValue(83, 1);
    rig.start();
    rig.playTo(Tick{2 * 1920 + 100});
    bool early = false, late = false;
    for (const auto& s : rig.notesOn()) {
        early = early || s.at < Millis{200};
        late = late || (s.at >= Millis{1900} && s.at < Millis{2100});
    }
    EXPECT_TRUE(early);
    EXPECT_TRUE(late);
}

TEST(SongEngine, SinglePatternPlaysTheCurrentPatternToTheSongEnd)
{
    test::EngineRig rig;
    {
        const auto lock = rig.engine.chart().lock();
        rig.engine.chart().setSongLength(2);
        rig.engine.currentPattern() = test::quarterStrums();
    }
    rig.engine.setSinglePattern(true);
    rig.engine.knobs().setValue(83, 0);
    rig.start();
    rig.playTo(Tick{3 * 1920});
    const auto ons = rig.notesOn();
    ASSERT_FALSE(ons.empty());
    EXPECT_GE(ons.front().at, Millis{0});
    EXPECT_LT(ons.back().at, Millis{4000}); // two measures at 120 bpm
    EXPECT_GT(ons.back().at, Millis{3400});
}

TEST(SongEngine, ABlockThatFindsTheChartLockedIsRenderedByTheNextOne)
{
    test::EngineRig reference;
    reference.setPattern({0, 0}, test::quarterStrums());
    reference.start();
    reference.playTo(Tick{1920});

    test::EngineRig rig;
    rig.setPattern({0, 0}, test::quarterStrums());
    rig.start();
    std::atomic<bool> locked{false}, release{false};
    std::thread editor([&] {
        const auto lock = rig.engine.chart().lock();
        locked = true;
        while (!release) {
        }
    });
    while (!locked) {
    }
    Tick end{239};
    EXPECT_FALSE(rig.engine.renderPatternTrack(Tick{0}, rig.context, Tick{0}, 480, end));
    EXPECT_EQ(end, Tick{239});
    rig.engine.renderRange(Tick{0}, Tick{119}, rig.context); // skipped
    release = true;
    editor.join();
    rig.context.advanceToTick(Tick{119}, true);
    rig.next = Tick{120};
    rig.playTo(Tick{1920});

    ASSERT_EQ(rig.notesOn().size(), reference.notesOn().size());
    for (std::size_t i = 0; i < rig.notesOn().size(); ++i)
        EXPECT_EQ(rig.notesOn()[i].message, reference.notesOn()[i].message);
}

TEST(SongEngine, RenderingAndPlayingABlockAllocatesNothing)
{
    test::EngineRig rig;
    rig.setChord({0, 0}, "C");
    rig.setChord({0, 2}, "Am7");
    rig.setChord({1, 0}, "F/C");
    rig.setPattern({0, 0}, test::quarterStrums(4 * 960));
    rig.start();
    rig.playTo(Tick{119}); // the first block may send the output setup
    {
        test::NoAllocScope noAlloc("rendering and playing blocks");
        rig.playTo(Tick{4 * 1920});
        rig.engine.pushChordChange();
    }
    EXPECT_GE(rig.notesOn().size(), 16u * 3u) << "sixteen quarter strums sounded";
}

TEST(SongEngine, OutputKnobsAreCopiedIntoTheAttachedContext)
{
    test::EngineRig rig;
    rig.engine.knobs().setValue(14, 12);
    rig.engine.knobs().setValue(15, -5);
    rig.engine.knobs().setValue(16, 384);
    EXPECT_EQ(rig.context.transpose(), 12);
    EXPECT_EQ(rig.context.velocityOffset(), -5);
    EXPECT_EQ(rig.context.timeShift(), Tick{480}); // one quarter
}

TEST(SongEngine, ReadingASongTurnsInstantModeOn)
{
    test::EngineRig rig;
    ByteArrayStream stream;
    rig.engine.writeSong(stream);
    rig.engine.setInstant(false);
    MemoryByteStream in(std::span<const std::uint8_t>(stream.bytes()));
    const SongLoad load = rig.engine.readSong(in);
    EXPECT_TRUE(load.ok) << load.error;
    EXPECT_TRUE(rig.engine.instant());

    MemoryByteStream shortStream(std::span<const std::uint8_t>(stream.bytes()).first(10));
    EXPECT_FALSE(rig.engine.readSong(shortStream).ok);
}

} // namespace
} // namespace ptx
