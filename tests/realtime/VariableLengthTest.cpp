/*
 * Checks the variable-length quantity codec against the file standard's layout: seven value bits
 * per byte, most significant group first, and the top bit set on every byte except the last. Each
 * encoded value is read back from the middle of surrounding bytes. Values wider than 28 bits must
 * not encode. Malformed input must fail without moving the read position or overwriting the
 * output.
 */
#include "realtime/VariableLength.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ptx;

namespace {

struct VlqCase {
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;
};

// Values sit at the length boundaries: the largest that fits in one, two and four bytes, and the
// smallest that needs two, three and four.
const VlqCase kVlqCases[] = {
    {0, {0x00}},
    {127, {0x7F}},
    {128, {0x81, 0x00}},
    {16383, {0xFF, 0x7F}},
    {16384, {0x81, 0x80, 0x00}},
    {0x200000, {0x81, 0x80, 0x80, 0x00}},
    {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
};

} // namespace

TEST(VariableLength, EncodesPerTheFileStandardAndReadsBack)
{
    for (const VlqCase& c : kVlqCases) {
        SCOPED_TRACE(c.value);
        const VariableLengthBytes enc = encodeVariableLength(c.value);
        EXPECT_EQ(std::vector<std::uint8_t>(enc.span().begin(), enc.span().end()), c.bytes);

        // Read from the middle of some data: the quantity ends where it says.
        std::vector<std::uint8_t> data{0x55};
        // The 0x55 before and the 0x66 after show that the reader starts at pos and stops at the
        // first byte without a continuation bit.
        data.insert(data.end(), c.bytes.begin(), c.bytes.end());
        data.push_back(0x66);
        std::size_t pos = 1;
        std::uint32_t value = 0;
        ASSERT_EQ(readVariableLength(data, pos, value), VariableLengthRead::Ok);
        EXPECT_EQ(value, c.value);
        // pos must move past exactly the encoded bytes and no further.
        EXPECT_EQ(pos, 1 + c.bytes.size());
    }
}

TEST(VariableLength, ValueBeyond28BitsIsNotEncoded)
{
    // A size of zero is how the encoder refuses a value it cannot fit in four bytes.
    EXPECT_EQ(encodeVariableLength(0x10000000).size, 0u);
}

TEST(VariableLength, MalformedReadsFailWithoutMoving)
{
    // Four continuation bytes count as TooLong even when the data ends there, because a fifth byte
    // would be needed either way.
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
        VariableLengthRead expected;
    } cases[] = {
        {"empty", {}, VariableLengthRead::Truncated},
        {"continuation at the end", {0x81}, VariableLengthRead::Truncated},
        {"three continuations at the end", {0x81, 0x80, 0x80}, VariableLengthRead::Truncated},
        {"fifth byte needed", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, VariableLengthRead::TooLong},
        {"four continuations", {0x80, 0x80, 0x80, 0x80}, VariableLengthRead::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t pos = 0;
        // The 1234 sentinel and the zero start position let each case check that a failed read
        // writes neither output.
        std::uint32_t value = 1234;
        EXPECT_EQ(readVariableLength(c.data, pos, value), c.expected);
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(value, 1234u);
    }
}
