/*
 * Tests the file layer around track bytes. MidiTrack appends encoded deltas and events to a byte
 * vector and keeps a running tick. MidiFile writes a header chunk and one MTrk chunk per track to
 * a byte stream, and reads them back into tracks. MidiFileWalker steps through every track in turn
 * with absolute ticks, recording the first damaged track instead of stopping. The helpers build
 * headers and chunks by hand, so each expected byte string is spelled out apart from the writer.
 * The hostile-file table checks that each read failure names its cause and keeps the tracks read
 * before it.
 */
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiFileWalker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ptx;

using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds an MThd chunk big-endian with format 1. The length field can differ from the six body
// bytes always written, so a case can declare 7 and append the extra byte itself.
Bytes header(std::uint16_t tracks, std::uint16_t division = 96, std::uint32_t length = 6)
{
    return {'M', 'T', 'h', 'd',
            static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
            0x00, 0x01,
            static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
            static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
}

// A chunk whose length field says `length`, followed by `data`.
Bytes chunk(const char* tag, const Bytes& data, std::uint32_t length)
{
    // Takes exactly four characters of the tag and never its terminator.
    Bytes out(tag, tag + 4);
    // The length is written big-endian, most significant byte first; 4000 becomes 00 00 0F A0.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Same chunk, with the length field matching the data.
Bytes chunk(const char* tag, const Bytes& data)
{
    return chunk(tag, data, static_cast<std::uint32_t>(data.size()));
}

// a is taken by value, so it can be appended to and returned.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Delta 0 plus the end-of-track meta FF 2F 00.
const Bytes kEndOnly{0x00, 0xFF, 0x2F, 0x00};
// A note-on at tick 0, a note-off after delta 0x60 (96), then end of track at tick 96.
const Bytes kNoteTrack{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};

// Wraps the vector as a span for MemoryByteStream and returns read's status.
MidiFileStatus readBytes(const Bytes& bytes, MidiFile& file)
{
    MemoryByteStream stream(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    return file.read(stream);
}

Bytes writeBytes(const MidiFile& file)
{
    ByteArrayStream stream;
    file.write(stream);
    return stream.bytes();
}

} // namespace

TEST(MidiTrack, AppendsDeltasEventsAndMetaEventsAsStored)
{
    MidiTrack t;
    t.appendDelta(0);
    t.appendTimeSignature(3, 2);
    t.appendDelta(0);
    t.appendKeySignature(-2, true);
    t.appendDelta(0);
    t.appendTempo(500000);
    t.appendDelta(0);
    t.appendMetaText(kMetaLyric, "C ");
    t.appendDelta(0);
    t.appendEvent(0xC1, 25, 99); // program change: the second byte is not written
    // The delta is measured from runningTick 0 to 384, so the entry below is 83 00.
    t.appendDeltaTo(384);
    t.appendEvent(0x91, 60, 100);
    t.appendDeltaTo(200); // earlier than the running tick: delta 0
    t.appendSysEx(Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7});
    t.appendDelta(0);
    t.appendEndOfTrack();
    // The 3/2 meter is stored as 03 02 followed by 18 08, key -2 as FE, and tempo 500000 as 07 A1
    // 20. The delta to tick 384 is 83 00 (3 × 128).
    const Bytes expected{0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,
                         0x00, 0xFF, 0x59, 0x02, 0xFE, 0x01,
                         0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                         0x00, 0xFF, 0x05, 0x02, 'C', ' ',
                         0x00, 0xC1, 25,
                         0x83, 0x00, 0x91, 60, 100,
                         0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,
                         0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(t.bytes, expected);
    // runningTick stays at 384, because appendDeltaTo(200) wrote delta 0 without moving it back.
    EXPECT_EQ(t.runningTick, 384);
}

TEST(MidiTrack, RefusesWhatWouldWriteABrokenTrack)
{
    MidiTrack t;
    // Each rejected call must throw before writing anything, so bytes stay empty and runningTick
    // stays 0. F0 (system) and 3C (a data byte) both count as non-channel statuses.
    EXPECT_THROW(t.appendEvent(0xF0, 1, 2), std::invalid_argument);
    EXPECT_THROW(t.appendEvent(0x3C, 1, 2), std::invalid_argument);
    // Data bytes above 127 throw.
    EXPECT_THROW(t.appendEvent(0x90, 0x80, 2), std::invalid_argument);
    EXPECT_THROW(t.appendEvent(0x90, 60, 0xFF), std::invalid_argument);
    // A tempo must be nonzero and fit three bytes, so 0 and 0x1000000 throw.
    EXPECT_THROW(t.appendTempo(0), std::invalid_argument);
    EXPECT_THROW(t.appendTempo(0x1000000), std::invalid_argument);
    // 0x10000000 is one past 0x0FFFFFFF, the largest four-byte variable-length value.
    EXPECT_THROW(t.appendDelta(0x10000000), std::length_error);
    EXPECT_THROW(t.appendDeltaTo(0x10000000), std::length_error);
    EXPECT_TRUE(t.bytes.empty());
    EXPECT_EQ(t.runningTick, 0);
}

TEST(MidiFile, NewFileIsFormat1AtDivision96WithoutTracks)
{
    const MidiFile f;
    EXPECT_EQ(f.format, 1);
    EXPECT_EQ(f.division, 96);
    EXPECT_EQ(f.trackCount(), 0u);
}

TEST(MidiFile, WritesBigEndianChunksAndReadsThemBack)
{
    MidiFile f;
    f.division = 240;
    f.addTrack().bytes = kEndOnly;
    f.addTrack().bytes = kNoteTrack;
    const Bytes bytes = writeBytes(f);
    EXPECT_EQ(bytes, header(2, 240) + chunk("MTrk", kEndOnly) + chunk("MTrk", kNoteTrack));

    MidiFile back;
    // division starts at 1, so the check below shows that read overwrote it.
    back.division = 1;
    ASSERT_TRUE(readBytes(bytes, back).ok());
    EXPECT_EQ(back.format, 1);
    EXPECT_EQ(back.division, 240);
    ASSERT_EQ(back.trackCount(), 2u);
    EXPECT_EQ(back.tracks[0].bytes, kEndOnly);
    EXPECT_EQ(back.tracks[1].bytes, kNoteTrack);
}

TEST(MidiFile, ReadsAnSmpteDivisionUnchanged)
{
    MidiFile f;
    ASSERT_TRUE(readBytes(header(1, 0xE728) + chunk("MTrk", kEndOnly), f).ok());
    // 0xE728 has its top bit set, which marks an SMPTE division. It is cast to uint16_t for the
    // comparison of its raw bits.
    EXPECT_EQ(static_cast<std::uint16_t>(f.division), 0xE728);
}

TEST(MidiFile, ZeroTracksIsAnEmptyList)
{
    MidiFile f;
    // Adding a track first shows that read replaces the track list rather than appending to it.
    f.addTrack();
    const MidiFileStatus s = readBytes(header(0), f);
    EXPECT_TRUE(s.ok()) << s.reason;
    EXPECT_EQ(f.trackCount(), 0u);
}

TEST(MidiFile, SkipsChunksOfOtherTypesBetweenTracks)
{
    MidiFile f;
    // The foreign XFIH chunk is skipped and does not count as one of the header's two tracks.
    const MidiFileStatus s =
        readBytes(header(2) + chunk("MTrk", kEndOnly) + chunk("XFIH", {1, 2, 3}) + chunk("MTrk", kNoteTrack), f);
    ASSERT_TRUE(s.ok()) << s.reason;
    ASSERT_EQ(f.trackCount(), 2u);
    EXPECT_EQ(f.tracks[1].bytes, kNoteTrack);
}

TEST(MidiFile, HostileFilesGiveAClearErrorAndKeepTheTracksReadSoFar)
{
    Bytes garbage(1 << 20);
    std::mt19937 random(7);
    for (auto& b : garbage)
        b = static_cast<std::uint8_t>(random());
    Bytes manyForeign = header(1);
    // Using <= gives kMaxForeignChunks + 1 empty foreign chunks, one more than the limit.
    for (int i = 0; i <= MidiFile::kMaxForeignChunks; ++i)
        manyForeign = manyForeign + chunk("JUNK", {});

    // reason only has to appear somewhere in the message. The messages number tracks from 1 and
    // report the bytes left after a chunk header: 4 for kEndOnly under a declared length of 4000.
    // tracksKept is how many tracks remain after the failure.
    const struct {
        const char* name;
        Bytes bytes;
        std::uint16_t code;
        const char* reason;
        std::size_t tracksKept;
    } cases[] = {
        {"empty file", {}, kMidiFileInvalid, "no \"MThd\"", 0},
        {"another format", chunk("RIFF", {0, 0, 0, 0, 0, 0}), kMidiFileInvalid, "no \"MThd\"", 0},
        {"truncated header", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, kMidiFileInvalid, "truncated header", 0},
        {"header length 7", header(1, 96, 7) + Bytes{0} + chunk("MTrk", kEndOnly), kMidiFileInvalid, "header length 7", 0},
        {"track length beyond data", header(1) + chunk("MTrk", kEndOnly, 4000), kMidiFileInvalid, "length 4000 beyond the data (4 bytes left)", 0},
        {"track length 0xFFFFFFFF", header(1) + chunk("MTrk", kEndOnly, 0xFFFFFFFF), kMidiFileInvalid, "length 4294967295 beyond", 0},
        {"missing track", header(3) + chunk("MTrk", kEndOnly) + chunk("MTrk", kNoteTrack), kMidiFileInvalid, "track 3 of 3: missing", 2},
        {"truncated chunk header", header(2) + chunk("MTrk", kEndOnly) + Bytes{'M', 'T', 'r'}, kMidiFileInvalid, "track 2 of 2: truncated chunk header", 1},
        {"binary chunk tag", header(1) + chunk("\x01\x02\x03\x04", kEndOnly), kMidiFileInvalid, "where \"MTrk\" was expected", 0},
        {"foreign chunk beyond data", header(1) + chunk("XFIH", {1}, 0x7FFFFFFF), kMidiFileInvalid, "runs past the end", 0},
        {"endless foreign chunks", manyForeign, kMidiFileInvalid, "more than 64 chunks of other types", 0},
        {"1 MB of garbage", garbage, kMidiFileInvalid, "no \"MThd\"", 0},
        {"garbage after a header", header(4) + garbage, kMidiFileInvalid, "track 1 of 4", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile f;
        const MidiFileStatus s = readBytes(c.bytes, f);
        EXPECT_EQ(s.code, c.code);
        // Matching a substring keeps the test from depending on the full wording.
        EXPECT_NE(s.reason.find(c.reason), std::string::npos) << s.reason;
        EXPECT_EQ(f.trackCount(), c.tracksKept);
    }
}

TEST(MidiFileWalker, YieldsEveryEventOfEveryTrackWithItsAbsoluteTick)
{
    MidiFile f;
    // The conductor has a tempo at tick 0, then delta 83 00 (384) to end of track.
    f.addTrack().bytes = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x00, 0xFF, 0x2F, 0x00};
    f.addTrack().bytes = kNoteTrack;
    MidiFileWalker walker(f);
    std::vector<std::tuple<std::int64_t, std::size_t, std::uint8_t>> seen;
    WalkedEvent w;
    while (walker.next(w))
        seen.emplace_back(w.tick, w.track, w.event.status);
    const std::vector<std::tuple<std::int64_t, std::size_t, std::uint8_t>> expected{
        {0, 0, 0xFF}, {384, 0, 0xFF}, {0, 1, 0x90}, {96, 1, 0x80}, {96, 1, 0xFF}};
    // Tracks are walked one after another, not merged by tick, so track 1's events at tick 0 come
    // after track 0's at 384.
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(walker.damage());
    // Once the walk has ended, next keeps returning false.
    EXPECT_FALSE(walker.next(w));
}

TEST(MidiFileWalker, DamagedTrackEndsThereAndTheWalkGoesOn)
{
    // position is the offset, inside the first track, where the bad record begins. In the
    // running-status row the meta fills bytes 0 to 3 and sets no running status, so the bare 3C
    // after the delta at 4 fails there.
    const struct {
        const char* name;
        Bytes track;
        MidiReadStatus status;
        std::size_t position;
        std::size_t eventsBefore;
    } cases[] = {
        {"missing End of Track", {0x00, 0x90, 0x3C, 0x40}, MidiReadStatus::NoEndOfTrack, 4, 1},
        {"data byte without running status", {0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x40}, MidiReadStatus::NoRunningStatus, 4, 1},
        {"sysex length beyond data", {0x00, 0xF0, 0x7F, 0x01, 0xF7}, MidiReadStatus::Truncated, 0, 0},
        {"delta with 5 continuation bytes", {0x81, 0x81, 0x81, 0x81, 0x81, 0x00, 0xFF, 0x2F, 0x00}, MidiReadStatus::LengthTooLong, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile f;
        f.addTrack().bytes = c.track;
        f.addTrack().bytes = kNoteTrack;
        MidiFileWalker walker(f);
        WalkedEvent w;
        std::size_t inFirst = 0, inSecond = 0;
        while (walker.next(w))
            ++(w.track == 0 ? inFirst : inSecond);
        EXPECT_EQ(inFirst, c.eventsBefore);
        // The second track still yields its three events after the first one is damaged.
        EXPECT_EQ(inSecond, 3u);
        ASSERT_TRUE(walker.damage());
        EXPECT_EQ(walker.damage()->track, 0u);
        EXPECT_EQ(walker.damage()->status, c.status);
        EXPECT_EQ(walker.damage()->position, c.position);
        // describe numbers tracks from 1, so damage in track index 0 reads "track 1, byte ...".
        EXPECT_EQ(walker.damage()->describe().rfind("track 1, byte ", 0), 0u);
    }
}

// The first track is passed over when there are others, and the first later track holding a note
// is chosen. A controller-only or lyric-only track does not count as holding notes. The result is
// 0 both when only track 0 has notes and when no track has any.
TEST(MidiFile, FirstNoteTrackIsTheFirstAfterTheConductorHoldingNotes)
{
    const Bytes lyricOnly{0x00, 0xFF, 0x05, 0x01, 'C', 0x00, 0xFF, 0x2F, 0x00};
    const Bytes controllerOnly{0x00, 0xB0, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    const struct {
        const char* name;
        std::vector<Bytes> tracks;
        std::size_t expected;
    } cases[] = {
        {"no tracks", {}, 0},
        {"conductor only", {kEndOnly}, 0},
        {"notes in the first track only", {kNoteTrack, kEndOnly}, 0},
        {"conductor and notes", {kEndOnly, kNoteTrack}, 1},
        {"notes after a lyric track and a controller track", {kEndOnly, lyricOnly, controllerOnly, kNoteTrack, kNoteTrack}, 3},
        {"no notes anywhere", {kEndOnly, lyricOnly}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile f;
        for (const Bytes& t : c.tracks)
            f.addTrack().bytes = t;
        EXPECT_EQ(f.firstNoteTrack(), c.expected);
    }
}
