// A file written by our writer, read by an independent reader (mido, as
// installed by Debian's python3-mido), must hold the same events at the same
// ticks as our own walk finds in it.

#include "tests/support/MidoReader.h"
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiFileWalker.h"
#include "realtime/VariableLength.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

using namespace ptx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a two-track file whose events a second reader could read differently: running-status
// notes, a running note-on with velocity 0, one-data-byte statuses, a three-byte delta, sysex, and
// two tempos.
MidiFile sampleFile()
{
    MidiFile f;
    MidiTrack& conductor = f.addTrack();
    conductor.appendDelta(0);
    conductor.appendTimeSignature(3, 2);
    conductor.appendDelta(0);
    conductor.appendKeySignature(2, false);
    conductor.appendDelta(0);
    conductor.appendTempo(600000);
    conductor.appendDeltaTo(288);
    conductor.appendTempo(450000);
    conductor.appendDelta(0);
    conductor.appendEndOfTrack();

    MidiTrack& notes = f.addTrack();
    notes.appendDelta(0);
    notes.appendMetaText(kMetaLyric, "Am7 ");
    notes.appendDelta(0);
    // A program change carries one data byte, so no second one is passed.
    notes.appendEvent(0xC2, 25);
    notes.appendDelta(0);
    notes.appendEvent(0x92, 57, 100);
    for (std::uint8_t note : {60, 64, 67}) { // running status
        notes.appendDelta(0);
        // These bare data bytes reuse 0x92 from the note-on above.
        notes.appendByte(note);
        notes.appendByte(90);
    }
    notes.appendDeltaTo(384);
    notes.appendByte(57); // running note-on with velocity 0
    notes.appendByte(0);
    notes.appendDelta(0);
    notes.appendEvent(0x82, 60, 64);
    // 16384 is 2^14, the smallest delta that needs three variable-length bytes.
    notes.appendDelta(16384); // a three-byte delta
    notes.appendSysEx(Bytes{0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
    notes.appendDelta(1);
    notes.appendEvent(0xE2, 0x00, 0x40);
    notes.appendDelta(0);
    notes.appendEvent(0xD2, 0x30);
    notes.appendDelta(0);
    notes.appendEndOfTrack();
    return f;
}

// One event as tick, track index and the bytes mido reports; the defaulted == compares all three.
struct Seen {
    std::int64_t tick;
    std::size_t track;
    Bytes bytes;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen in failure messages.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "track " << s.track << " tick " << s.tick << " [";
    for (auto b : s.bytes)
        *os << ' ' << int(b);
    *os << " ]";
}

// Our walk, events spelled out as mido spells them (meta FF type length data,
// sysex F0 data).
std::vector<Seen> ourWalk(const MidiFile& f)
{
    std::vector<Seen> out;
    MidiFileWalker walker(f);
    WalkedEvent w;
    while (walker.next(w)) {
        const MidiEvent& e = w.event;
        Bytes b{e.status};
        if (e.isChannel()) {
            b.push_back(e.data1);
            // Program change and channel pressure carry one data byte, so data2 is left out.
            if (!hasOneDataByte(e.status))
                b.push_back(e.data2);
        } else {
            if (e.isMeta()) {
                b.push_back(e.data1);
                // The meta length is re-encoded as a variable-length quantity, so the bytes match
                // mido's FF type length data.
                const auto length = encodeVariableLength(static_cast<std::uint32_t>(e.payload.size()));
                b.insert(b.end(), length.span().begin(), length.span().end());
            }
            b.insert(b.end(), e.payload.begin(), e.payload.end());
        }
        out.push_back({w.tick, w.track, b});
    }
    // Any damage fails the test, so a walk cut short cannot pass as a match.
    EXPECT_FALSE(walker.damage());
    return out;
}


std::vector<Seen> midoWalk(const std::string& path)
{
    std::vector<Seen> out;
    // Parsing with exceptions off turns unreadable output into a discarded value, which the
    // is_array check rejects.
    const nlohmann::json all = nlohmann::json::parse(test::runMidoDump(path), nullptr, false);
    EXPECT_TRUE(all.is_array());
    if (!all.is_array())
        return out;
    for (const auto& m : all) {
        Bytes b = m["bytes"].get<Bytes>();
        // mido keeps a note-on with velocity 0 as it is; our reader calls it a note-off.
        if (b.size() == 3 && (b[0] & 0xF0) == 0x90 && b[2] == 0)
            b[0] = static_cast<std::uint8_t>(0x80 | (b[0] & 0x0F));
        out.push_back({m["tick"].get<std::int64_t>(), m["track"].get<std::size_t>(), b});
    }
    return out;
}

} // namespace

TEST(MidoCrossCheck, AnIndependentReaderSeesWhatOurWalkSees)
{
    const MidiFile written = sampleFile();
    const std::string path = std::string(PTX_TEST_TMP) + "/mido_cross_check.mid";
    {
        FileByteStream stream(path, FileByteStream::Mode::Write);
        written.write(stream);
        stream.release();
    }
    MidiFile read;
    // The file is read back through our own reader, so both walks see the same bytes on disk.
    FileByteStream in(path, FileByteStream::Mode::Read);
    const MidiFileStatus status = read.read(in);
    ASSERT_TRUE(status.ok()) << status.reason;

    const std::vector<Seen> ours = ourWalk(read);
    const std::vector<Seen> theirs = midoWalk(path);
    // 17 events: five in the conductor track (two signatures, two tempos and end of track) and
    // twelve in the note track.
    ASSERT_EQ(ours.size(), 17u);
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << "event " << i;
}
