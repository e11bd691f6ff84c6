// The recording context writes what its player sends into a two-track
// Standard MIDI File; an independent reader (mido) must find the conductor
// and the notes at the expected ticks.

#include "tests/support/MidoReader.h"
#include "platform/ByteStreams.h"
#include "realtime/RecordingContext.h"
#include "realtime/TempoMap.h"
#include "tests/realtime/RtFakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

using namespace ptx;
using namespace ptx::test;

namespace {

struct Seen {
    int track;
    long tick;
    std::vector<int> bytes;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "track " << s.track << " tick " << s.tick << " [";
    for (int b : s.bytes)
        *os << ' ' << b;
    *os << " ]";
}

std::vector<Seen> readWithMido(const std::string& path)
{
    const std::string out = test::runMidoDump(path);
    std::vector<Seen> seen;
    const auto all = nlohmann::json::parse(out, nullptr, false);
    if (!all.is_array())
        return seen;
    for (const auto& m : all)
        seen.push_back({m["track"].get<int>(), m["tick"].get<long>(), m["bytes"].get<std::vector<int>>()});
    return seen;
}

std::string writeFile(RecordingContext& recording, const char* name)
{
    const std::string path = std::string(PTX_TEST_TMP) + "/" + name;
    FileByteStream stream(path, FileByteStream::Mode::Write);
    recording.finish(stream);
    stream.release();
    return path;
}

class Recording : public ::testing::Test {
protected:
    void open(RecordingContext& recording)
    {
        ASSERT_TRUE(recording.open(source, player));
        player.context = &recording;
        player.echo = true; // every delivered event is sent on, as a player would
        recording.locate(Tick{0});
        recording.start();
    }
    RecordingPlayer player;
    TestSource source;
};

} // namespace

// Division 480 in the file, 1920 host ticks per quarter: host tick t lands
// on file tick t / 4.
TEST_F(Recording, WritesConductorAndNotesThatMidoReads)
{
    RecordingContext recording(480, 1920);
    recording.setMeterKeyTempo(Meter{3, 4}, -2, 12000); // 3/4, two flats, 120 bpm
    open(recording);
    recording.insertNote(RtEvent{noteOn(60, 100, 2), Tick{0}, Tick{1920}});
    recording.insertNote(RtEvent{noteOn(64, 90, 2), Tick{960}, Tick{2880}});
    recording.insertEvent(MidiMessage{0xC2, 25, 0}, Tick{3840});
    recording.advanceToTick(Tick{4000}, true);
    recording.sendNow(MidiMessage{0xF8, 0, 0}); // no channel message: not recorded
    EXPECT_EQ(recording.refused(), 1u);

    const std::vector<Seen> expected = {
        {0, 0, {0xFF, 0x58, 4, 3, 2, 24, 8}},
        {0, 0, {0xFF, 0x59, 2, 0xFE, 0}},
        {0, 0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}, // 500000 µs per quarter
        {0, 0, {0xFF, 0x2F, 0}},
        {1, 0, {0x92, 60, 100}},
        {1, 240, {0x92, 64, 90}},
        {1, 480, {0x82, 60, 100}},
        {1, 720, {0x82, 64, 90}},
        {1, 960, {0xC2, 25}},
        {1, 960, {0xFF, 0x2F, 0}},
    };
    EXPECT_EQ(readWithMido(writeFile(recording, "recording_basic.mid")), expected);
}

TEST_F(Recording, ConductorFollowsTheTempoMapAndMeterChanges)
{
    TempoMap map;
    const std::vector<TempoListEntry> tempos{{Tick{0}, 120000}, {Tick{3840}, 60000}};
    map.replace(TempoMap::build(tempos, Tick{0}, 0, 1920), 1920);
    const std::vector<MeterChange> meters{{Tick{0}, Meter{4, 4}}, {Tick{3840}, Meter{6, 8}}};

    RecordingContext recording(96, 1920);
    recording.setConductor(map, meters);
    open(recording);
    // The file's own conversion: two quarters at 120 bpm, then one at 60.
    EXPECT_EQ(recording.tickToMillis(Tick{3840}), Millis{1000});
    EXPECT_EQ(recording.tickToMillis(Tick{5760}), Millis{2000});
    EXPECT_EQ(recording.millisToTick(Millis{1500}), Tick{4800});

    const std::vector<Seen> expected = {
        {0, 0, {0xFF, 0x58, 4, 4, 2, 24, 8}},
        {0, 0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}},
        {0, 192, {0xFF, 0x58, 4, 6, 3, 24, 8}},
        {0, 192, {0xFF, 0x51, 3, 0x0F, 0x42, 0x40}}, // 1000000 µs per quarter
        {0, 192, {0xFF, 0x2F, 0}},
        {1, 0, {0xFF, 0x2F, 0}},
    };
    EXPECT_EQ(readWithMido(writeFile(recording, "recording_conductor.mid")), expected);
}

// The player times strings in milliseconds; stepping the recording's clock
// puts a note sent 20 ms after a stroke 20 ms later in the file.
TEST_F(Recording, MillisecondsOfThePlayerBecomeFileTicks)
{
    RecordingContext recording(480, 480);
    recording.setMeterKeyTempo(Meter{4, 4}, 0, 12000); // 120 bpm: 480 ticks are 500 ms
    open(recording);
    recording.advanceToTick(Tick{48}, false); // 50 ms
    recording.sendNow(noteOn(40));
    const std::vector<Seen> seen = readWithMido(writeFile(recording, "recording_ms.mid"));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[4], (Seen{1, 48, {0x90, 40, 100}}));
}

// On a coarse grid a message lands on the tick nearest to the moment it
// left: 4 ms at 240 per quarter and 120 bpm is 1.92 ticks, so tick 2.
TEST_F(Recording, AMomentLandsOnTheNearestFileTick)
{
    RecordingContext recording(240, 240);
    recording.setMeterKeyTempo(Meter{4, 4}, 0, 12000);
    open(recording);
    recording.advanceToTime(Millis{3}); // steps to 4 ms: the clock passes the target
    recording.sendNow(noteOn(40));
    const std::vector<Seen> seen = readWithMido(writeFile(recording, "recording_nearest.mid"));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[4], (Seen{1, 2, {0x90, 40, 100}}));
}
