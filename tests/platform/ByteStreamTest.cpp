/*
 * Checks that each ByteStream kind (growable byte array, counting sink, fixed memory block and
 * buffered file) writes and reads the same little-endian layout with no padding. writeSample
 * writes one fixed sequence and expectSample reads it back, and both are compared with the
 * kSampleBytes table for every kind. Further cases cover reads that run short, writes past the end
 * of a fixed block, skipping, and errors when a file cannot be opened.
 */
#include "platform/ByteStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ptx;

namespace {

void writeSample(ByteStream& s)
{
    s.writeInt16(-2);
    s.writeInt32(0x12345678);
    s.writeBool16(true);
    s.writeText("Db m7");
    s.writeUInt8(0xAB);
}

// Adding up the fields gives 2 + 4 + 2 + (4 + 5) + 1 = 18 bytes, with no alignment gaps between
// them.
const std::vector<std::uint8_t> kSampleBytes = {
    0xFE, 0xFF,                   // int16 -2
    0x78, 0x56, 0x34, 0x12,       // int32, little-endian
    0x01, 0x00,                   // bool16
    0x05, 0x00, 0x00, 0x00, 'D', 'b', ' ', 'm', '7', // text: count then bytes
    0xAB,
};

void expectSample(ByteStream& s)
{
    EXPECT_EQ(s.readInt16(), -2);
    EXPECT_EQ(s.readInt32(), 0x12345678);
    EXPECT_TRUE(s.readBool16());
    EXPECT_EQ(s.readText(), "Db m7");
    EXPECT_EQ(s.readUInt8(), 0xAB);
}

} // namespace

TEST(ByteStream, ByteArrayWritesLittleEndianWithoutPaddingAndReadsBack)
{
    ByteArrayStream s;
    writeSample(s);
    EXPECT_EQ(s.bytes(), kSampleBytes);
    // Reading starts at byte 0 on the same stream that was just written, so the read position is
    // separate from the write position.
    expectSample(s);
    std::uint8_t b = 0;
    // At the end, the raw read returns a count of zero, while the typed reads throw when data runs
    // out.
    EXPECT_EQ(s.read(&b, 1), 0u);
}

TEST(ByteStream, CountingSinkSumsTheSameLengthsAsTheRealWrite)
{
    CountingByteStream c;
    writeSample(c);
    // The counting stream keeps no bytes and only adds up lengths, so its total must equal the 18
    // real bytes, and it cannot be read.
    EXPECT_EQ(c.count(), kSampleBytes.size());
    EXPECT_THROW(c.readInt16(), StreamError);
}

TEST(ByteStream, MemoryBlockReadsAndRefusesToOverflow)
{
    MemoryByteStream in{std::span<const std::uint8_t>(kSampleBytes)};
    expectSample(in);

    std::vector<std::uint8_t> block(kSampleBytes.size());
    MemoryByteStream out{std::span<std::uint8_t>(block)};
    writeSample(out);
    EXPECT_EQ(block, kSampleBytes);
    // The block holds exactly 18 bytes and is now full, so one more byte must throw instead of
    // writing past the end.
    EXPECT_THROW(out.writeUInt8(0), StreamError);
}

TEST(ByteStream, ShortReadsAreErrorsNeverGarbage)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        int what; // 0 int16, 1 int32, 2 text
    };
    const Case cases[] = {
        {{}, 0},
        {{0x01}, 0},
        {{0x01, 0x02, 0x03}, 1},
        {{0x05, 0, 0, 0, 'a', 'b'}, 2},       // text shorter than its count
        {{0xFF, 0xFF, 0xFF, 0xFF}, 2},        // negative count
        {{0xFF, 0xFF, 0xFF, 0x7F}, 2},        // count beyond any sane text: no allocation
    };
    for (const auto& c : cases) {
        MemoryByteStream s{std::span<const std::uint8_t>(c.bytes)};
        switch (c.what) {
        case 0: EXPECT_THROW(s.readInt16(), StreamError); break;
        case 1: EXPECT_THROW(s.readInt32(), StreamError); break;
        default: EXPECT_THROW(s.readText(), StreamError); break;
        }
    }
}

TEST(ByteStream, Bool16ReadsAnyNonZeroAsTrue)
{
    // Each bool16 takes two bytes. The second pair, 00 80, has only the high bit set and still
    // reads as true.
    const std::vector<std::uint8_t> bytes = {0x00, 0x00, 0x00, 0x80};
    MemoryByteStream s{std::span<const std::uint8_t>(bytes)};
    EXPECT_FALSE(s.readBool16());
    EXPECT_TRUE(s.readBool16());
}

TEST(ByteStream, BufferedFileRoundTripAndClearOpenErrors)
{
    const auto path = std::filesystem::path(PTX_TEST_TMP) / "bytestream.bin";
    {
        FileByteStream f(path, FileByteStream::Mode::Write);
        // More than one buffer's worth, so the buffer boundary is crossed.
        for (int i = 0; i < 3000; ++i)
            f.writeInt32(i);
        writeSample(f);
        f.release();
    }
    // 3000 int32 values take 12000 bytes, and the sample adds 18, for 12018 bytes in total.
    EXPECT_EQ(std::filesystem::file_size(path), 3000 * 4 + kSampleBytes.size());
    {
        FileByteStream f(path, FileByteStream::Mode::Read);
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(f.readInt32(), i);
        expectSample(f);
        // The file is used up after the sample, so even a two-byte read throws.
        EXPECT_THROW(f.readInt16(), StreamError);
    }
    try {
        FileByteStream f("/nonexistent-dir/x.bin", FileByteStream::Mode::Read);
        FAIL() << "opened a missing file";
    } catch (const StreamError& e) {
        // The open error has to name the path it failed on.
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/x.bin"), std::string::npos);
    }
}

TEST(ByteStream, SkipConsumesExactlyOrFails)
{
    // 1000 bytes of value 7. Skipping 999 leaves one byte to read, and after that a skip of one
    // must throw instead of stopping at the end.
    ByteArrayStream s(std::vector<std::uint8_t>(1000, 7));
    s.skip(999);
    EXPECT_EQ(s.readUInt8(), 7);
    EXPECT_THROW(s.skip(1), StreamError);
}
