// MIDI export read back by mido: the song's end at its last entry, an empty
// song, the output transpose, and the export against the same song played in
// real time through an instrument context.

#include "song/MidiExport.h"

#include "platform/ByteStreams.h"
#include "tests/song/EngineRig.h"
#include "tests/support/MidoReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace ptx {
namespace {

using Message = test::MidoMessage;

// Renders the song, keeps each progress report, writes the bytes under the test temp directory and
// reads them back with mido.
std::vector<Message> exportAndRead(SongEngine& engine, const char* name)
{
    ByteArrayStream out;
    std::vector<std::pair<int, int>> progress;
    engine.renderSongToMidi(out, [&](std::int32_t done, std::int32_t total) { progress.emplace_back(done, total); });
    // If any progress was reported, the last report must have done equal to total.
    if (!progress.empty()) {
        EXPECT_EQ(progress.back().first, progress.back().second);
    }
    const auto path = std::filesystem::path(PTX_TEST_TMP) / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes().data()), static_cast<std::streamsize>(out.bytes().size()));
    return test::readMidoMessages(path.string());
}

// At 960 ticks per measure, measure 3 spans 2880 to 3840. No note may start earlier and the track
// must end at 3840, so the chord at measure 0 sounds only through the later entry.
TEST(MidiExport, AnEntryAtMeasureThreeRendersUpToItsEnd)
{
    test::EngineRig rig;
    rig.setChord({0, 0}, "D");
    rig.setPattern({3, 0}, test::quarterStrums());
    EXPECT_EQ(rig.engine.songEndTick(), 3840);

    const auto all = exportAndRead(rig.engine, "measure3.mid");
    const auto conductor = test::ofTrack(all, 0);
    ASSERT_EQ(conductor.size(), 1u);
    EXPECT_TRUE(conductor[0].isEndOfTrack());
    const auto notes = test::ofTrack(all, 1);
    ASSERT_GT(notes.size(), 8u);
    EXPECT_TRUE(notes.back().isEndOfTrack());
    EXPECT_EQ(notes.back().tick, 3840);
    for (const Message& m : notes) {
        if (m.isNoteOn()) {
            EXPECT_GE(m.tick, 2880);
        }
    }
}

TEST(MidiExport, ASongWithoutEntriesGivesTwoEmptyTracks)
{
    test::EngineRig rig;
    // With nothing set, the export is just two end-of-track events, the note track's at tick 0.
    const auto all = exportAndRead(rig.engine, "empty.mid");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].isEndOfTrack() && all[0].track == 0);
    EXPECT_TRUE(all[1].isEndOfTrack() && all[1].track == 1 && all[1].tick == 0);
}

TEST(MidiExport, TransposeMovesEveryNoteAndLeavesTheRealTimePlayerAlone)
{
    test::EngineRig rig;
    rig.setChord({0, 0}, "E");
    // The pattern entry lasts two measures.
    rig.setPattern({0, 0}, test::quarterStrums(2 * 960));
    const auto plain = test::ofTrack(exportAndRead(rig.engine, "plain.mid"), 1);
    // Setting knob 14 to 12 must raise every exported note by 12, at the same tick.
    rig.engine.knobs().setValue(14, 12);
    const auto octave = test::ofTrack(exportAndRead(rig.engine, "octave.mid"), 1);

    ASSERT_EQ(plain.size(), octave.size());
    int notes = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (!plain[i].isNote())
            continue;
        ++notes;
        EXPECT_EQ(octave[i].bytes[1], plain[i].bytes[1] + 12);
        EXPECT_EQ(octave[i].tick, plain[i].tick);
    }
    EXPECT_GT(notes, 16);
    // The rig was never started, so its sink must stay empty after both exports.
    EXPECT_TRUE(rig.sink.sent.empty()); // nothing reached the real-time output
}

TEST(MidiExport, OfflineEqualsRealTime)
{
    // The context runs at 480 ticks per quarter, while the chart's measures are 960 ticks, four
    // quarters of 240.
    test::EngineRig rig(480); // the host at 480 per quarter, 120 bpm
    rig.setChord({0, 0}, "C");
    rig.setChord({0, 2}, "Am7");
    rig.setChord({1, 0}, "F/C");
    rig.setChord({2, 0}, "G7");
    rig.setPattern({0, 0}, test::makePattern({test::strokeNote(0, 9), test::strokeNote(240, 17, 90),
                                              test::strokeNote(360, 18, 70), test::strokeNote(480, 8),
                                              test::strokeNote(720, 17, 110, 400)},
                                             2 * 960));
    rig.setPattern({2, 0}, test::quarterStrums());
    rig.engine.knobs().setValue(83, 0);
    const std::int32_t end = rig.engine.songEndTick();
    ASSERT_EQ(end, 3 * 960);

    const auto file = test::ofTrack(exportAndRead(rig.engine, "offline.mid"), 1);

    rig.start();
    // The host counts 480 ticks per quarter, twice the chart's 240, so doubling the song's end
    // covers the whole song.
    rig.playTo(Tick{end * 2});
    rig.engine.stop();
    rig.context.stop();

    std::vector<Message> live;
    for (const test::SentAt& s : rig.sink.sent)
        if (s.message.isNote())
            live.push_back({1, s.at.value * 240 / 500, {s.message.status, s.message.data1, s.message.data2}});
    std::vector<Message> offline;
    for (const Message& m : file)
        if (m.isNote())
            offline.push_back(m);

    // Both must hold the same note messages in the same order, more than 40 of them.
    ASSERT_EQ(live.size(), offline.size());
    ASSERT_GT(live.size(), 40u);
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(live[i].bytes, offline[i].bytes) << "message " << i;
        // One tick either way allows for rounding through milliseconds.
        EXPECT_NEAR(live[i].tick, offline[i].tick, 1) << "message " << i;
    }
}

} // namespace
} // namespace ptx
