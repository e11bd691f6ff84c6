/*
 * Builds small Standard MIDI Files in memory, writes them under the test temp folder, and checks
 * what smf dump prints for them. chordClip gives a two-track file whose events cover tempo, lyric,
 * note-on, SysEx and a zero-velocity note-on. withLastTrack and byte edits of the clip's output
 * make damaged files. Each damaged file must fail within a one-second timeout with exit 2, one
 * stderr line and a stated reason. A missing file must be named in its error.
 */
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace ptx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every file of this suite lands in PTX_TEST_TMP with an smf_cli_ prefix and a .mid extension.
std::string tmpPath(const std::string& name)
{
    return std::string(PTX_TEST_TMP) + "/smf_cli_" + name + ".mid";
}

std::string writeBytes(const std::string& name, const Bytes& bytes)
{
    const std::string path = tmpPath(name);
    FileByteStream s(path, FileByteStream::Mode::Write);
    s.write(bytes.data(), bytes.size());
    s.release();
    return path;
}

// Serialises through an in-memory stream so the exact file bytes can be edited before they are
// written.
Bytes fileBytes(const MidiFile& f)
{
    ByteArrayStream s;
    f.write(s);
    return s.bytes();
}

// Track 1 holds only the tempo and its End of Track, and track 2 holds the notes, so the dump
// lists seven events in all.
MidiFile chordClip()
{
    MidiFile f;
    MidiTrack& conductor = f.addTrack();
    conductor.appendDelta(0);
    conductor.appendTempo(500000);
    conductor.appendDelta(0);
    conductor.appendEndOfTrack();
    MidiTrack& notes = f.addTrack();
    notes.appendDelta(0);
    notes.appendMetaText(kMetaLyric, "Cm ");
    notes.appendDelta(0);
    notes.appendEvent(0x90, 60, 100);
    notes.appendDelta(0);
    notes.appendSysEx(Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7});
    notes.appendDelta(384);
    notes.appendEvent(0x90, 60, 0); // read back as a note-off
    notes.appendDelta(0);
    notes.appendEndOfTrack();
    return f;
}

// Replaces the last track's bytes, keeping the chunk length honest.
Bytes withLastTrack(MidiFile f, Bytes track)
{
    f.tracks.back().bytes = std::move(track);
    return fileBytes(f);
}

} // namespace

TEST(SmfCli, DumpJsonListsHeaderAndEveryEventWithItsTick)
{
    const std::string path = writeBytes("good", fileBytes(chordClip()));
    const auto r = test::runCli({"smf", "dump", path, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["format"], 1);
    EXPECT_EQ(j["tracks"], 2);
    EXPECT_EQ(j["division"], 96);
    const auto& ev = j["events"];
    ASSERT_EQ(ev.size(), 7u);
    // The tempo data bytes 7, 161, 32 are 0x07A120, which is the 500000 microseconds per quarter
    // written in chordClip.
    EXPECT_EQ(ev[0], nlohmann::json::parse(R"({"tick":0,"track":1,"status":255,"type":81,"data":[7,161,32]})"));
    EXPECT_EQ(ev[2]["text"], "Cm ");
    EXPECT_EQ(ev[3], nlohmann::json::parse(R"({"tick":0,"track":2,"status":144,"data":[60,100]})"));
    EXPECT_EQ(ev[4]["status"], 240);
    EXPECT_EQ(ev[4]["length"], 5);
    EXPECT_EQ(ev[5], nlohmann::json::parse(R"({"tick":384,"track":2,"status":128,"data":[60,0]})"));
    EXPECT_EQ(ev[6]["type"], 0x2F);
}

TEST(SmfCli, DumpTextHasOneLinePerEvent)
{
    const std::string path = writeBytes("good_text", fileBytes(chordClip()));
    const auto r = test::runCli({"smf", "dump", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("format 1, 2 tracks, division 96\n", 0), 0u);
    // One header line plus one line for each of the seven events.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8);
    // The zero-velocity note-on from chordClip is printed as a note-off, status 80, at tick 384.
    EXPECT_NE(r.out.find("384\ttrack 2\t80 3c 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("meta 05 \"Cm \""), std::string::npos) << r.out;
}

TEST(SmfCli, DamagedFilesExitWith2AndTheReasonPromptly)
{
    const Bytes good = fileBytes(chordClip());
    // The first 14 bytes are the MThd chunk: four id bytes, a four-byte length and six bytes of
    // header data. A thousand empty JUNK chunks follow, and no track.
    Bytes junkChunks(good.begin(), good.begin() + 14);
    for (int i = 0; i < 1000; ++i)
        junkChunks.insert(junkChunks.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
    Bytes lengthBeyond = good;
    lengthBeyond[14 + 4] = 0x7F; // first track claims about 2 GB

    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 10), "beyond the data"},
        {"bad_header", Bytes(good.begin() + 1, good.end()), "no \"MThd\""},
        {"track_length_beyond_data", lengthBeyond, "beyond the data"},
        {"no_end_of_track", withLastTrack(chordClip(), {0x00, 0x90, 0x3C, 0x40}), "no End of Track"},
        {"no_running_status", withLastTrack(chordClip(), {0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}), "without running status"},
        // Lengths that a reader adding without bounds would wrap back with.
        {"self_looping_meta", withLastTrack(chordClip(), {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0xFF, 0x2F, 0x00}), "past the end"},
        {"self_looping_chunks", junkChunks, "chunks of other types"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run gets a one-second timeout. A reader that loops or crawls over a length such as
        // FF FF FF 7F, which as a variable-length quantity is 268435455, fails by timeout instead
        // of passing.
        const auto r = test::runCli({"smf", "dump", writeBytes(c.name, c.bytes)}, 1);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(SmfCli, MissingFileExitsWith2)
{
    // The path lies in the temp folder, but nothing ever writes it.
    const auto r = test::runCli({"smf", "dump", tmpPath("does_not_exist")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("does_not_exist"), std::string::npos) << r.err;
}
