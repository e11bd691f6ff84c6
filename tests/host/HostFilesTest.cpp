// The files the reference host writes: the recording (read back by
// python3-mido) and the WAV file.

#include "host/HostClock.h"
#include "host/RecordingPort.h"
#include "host/WavWriter.h"
#include "platform/AtomicFile.h"
#include "tests/host/MidiNotes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace ptx::host {
namespace {

void writeMidi(const MidiFile& file, const std::string& path)
{
    writeFileAtomically(path, [&](ByteStream& out) { file.write(out); });
}

TEST(RecordingPort, WritesMusicalTimeAtTheHostTempoForAnIndependentReader)
{
    RecordingPort port("Recorder", 8);
    // Song tick 0 was half a second ago: at 120 bpm the note is a quarter in.
    port.setOrigin(nowMicros() - 500000);
    EXPECT_TRUE(port.send(0x644090, HostMidiPort::kNow));      // note-on 64, velocity 100
    EXPECT_TRUE(port.send(0x0000F8, HostMidiPort::kNow));      // a clock byte: no channel message, left out
    EXPECT_TRUE(port.send(0xFFC1C3, HostMidiPort::kNow));      // program change with stray high bits
    const std::string path = std::string(PTX_TEST_TMP) + "/recording.mid";
    writeMidi(port.toMidiFile(120000, HostMeter{6, 8}), path);

    EXPECT_EQ(test::divisionOf(path), RecordingPort::kDivision);
    const auto notes = test::noteOns(path, 120);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].pitch, 64);
    EXPECT_EQ(notes[0].velocity, 100);
    // Time passed between setOrigin and send; a loaded machine may add a few ms.
    EXPECT_GE(notes[0].ms, 499.0);
    EXPECT_LT(notes[0].ms, 530.0);

    const nlohmann::json all = nlohmann::json::parse(test::runMidoDump(path));
    bool sawProgram = false, sawMeter = false;
    for (const auto& m : all) {
        const auto bytes = m["bytes"].get<std::vector<int>>();
        sawProgram |= bytes == std::vector<int>{0xC3, 0x41};
        sawMeter |= bytes.size() == 7 && bytes[1] == 0x58 && bytes[3] == 6 && bytes[4] == 3;
    }
    EXPECT_TRUE(sawProgram) << "two bytes for a program change, the data byte masked";
    EXPECT_TRUE(sawMeter) << "the host's 6/8 in the track";
}

TEST(RecordingPort, RecordsDueTimesAsAPortWithAFixedDelayWouldPlayThem)
{
    RecordingPort port("Recorder", 8);
    const std::int64_t sent = nowMicros();
    const std::int64_t delay = RecordingPort::kDelayMicros;
    // Within the delay: exactly on time. Older: as late as a port with that
    // delay would have played it. A due time still to come cannot be
    // recorded before the message arrived.
    ASSERT_TRUE(port.send(0x644090, sent - delay / 2));
    ASSERT_TRUE(port.send(0x644190, sent - 10 * delay));
    ASSERT_TRUE(port.send(0x644290, sent + 10 * delay));
    const std::int64_t done = nowMicros();
    const std::vector<RecordingPort::Entry> entries = port.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].micros, sent - delay / 2);
    EXPECT_GE(entries[1].micros, sent - delay);
    EXPECT_LE(entries[1].micros, done - delay);
    EXPECT_GE(entries[2].micros, sent);
    EXPECT_LE(entries[2].micros, done);
}

TEST(RecordingPort, FullStorageDropsAndCounts)
{
    RecordingPort port("Recorder", 2);
    EXPECT_TRUE(port.send(0x644090, HostMidiPort::kNow));
    EXPECT_TRUE(port.send(0x004080, HostMidiPort::kNow));
    EXPECT_FALSE(port.send(0x644090, HostMidiPort::kNow));
    EXPECT_EQ(port.dropped(), 1u);
    EXPECT_EQ(port.entries().size(), 2u);
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int16_t s16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(WavWriter, WritesSixteenBitStereoWithClippedSamples)
{
    WavWriter wav(48000);
    const std::array<float, 3> left{0.5f, 2.0f, std::nanf("")};
    const std::array<float, 3> right{-0.5f, -2.0f, 0.0f};
    wav.append(left, right);
    const std::vector<std::uint8_t> b = wav.bytes();
    ASSERT_EQ(b.size(), 44u + 3 * 4);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(s16(b, 20), 1);      // PCM
    EXPECT_EQ(s16(b, 22), 2);      // channels
    EXPECT_EQ(u32(b, 24), 48000u);
    EXPECT_EQ(u32(b, 28), 48000u * 4);
    EXPECT_EQ(s16(b, 34), 16);
    EXPECT_EQ(u32(b, 40), 12u);
    const std::array<std::int16_t, 6> expected{16384, -16384, 32767, -32767, 0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(s16(b, 44 + 2 * i), expected[i]) << "sample " << i;
}

} // namespace
} // namespace ptx::host
