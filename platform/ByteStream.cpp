/*
 * Implements the typed reads and writes on top of the two virtual byte primitives. Every integer
 * is split into or assembled from little-endian bytes, short reads become StreamError through
 * readExact, and texts are an int32 count followed by the bytes.
 */
#include "platform/ByteStream.h"

#include <array>
#include <cstring>

namespace ptx {

namespace {

template <typename T>
void putLittleEndian(ByteStream& s, T value)
{
    using U = std::make_unsigned_t<T>;
    // Going through the unsigned type keeps the shifts defined for negative values: int16 -2
    // becomes 0xFFFE and is written as FE FF.
    const auto u = static_cast<U>(value);
    std::array<std::uint8_t, sizeof(T)> bytes{};
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    s.write(bytes.data(), bytes.size());
}

template <typename T>
T getLittleEndian(ByteStream& s)
{
    using U = std::make_unsigned_t<T>;
    std::array<std::uint8_t, sizeof(T)> bytes{};
    // A short read throws before any byte is assembled.
    s.readExact(bytes.data(), bytes.size());
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
    return static_cast<T>(u);
}

} // namespace

void ByteStream::readExact(void* bytes, std::size_t length)
{
    if (read(bytes, length) != length)
        throw StreamError("unexpected end of data");
}

void ByteStream::skip(std::size_t length)
{
    // Discards in 512-byte chunks, so a large skip needs no large buffer and stops with
    // StreamError at the first short chunk.
    std::array<std::uint8_t, 512> sink{};
    while (length > 0) {
        const std::size_t n = length < sink.size() ? length : sink.size();
        readExact(sink.data(), n);
        length -= n;
    }
}

void ByteStream::writeInt8(std::int8_t v) { putLittleEndian(*this, v); }
void ByteStream::writeUInt8(std::uint8_t v) { putLittleEndian(*this, v); }
void ByteStream::writeInt16(std::int16_t v) { putLittleEndian(*this, v); }
void ByteStream::writeInt32(std::int32_t v) { putLittleEndian(*this, v); }
void ByteStream::writeUInt32(std::uint32_t v) { putLittleEndian(*this, v); }
void ByteStream::writeBool16(bool v) { writeInt16(v ? 1 : 0); }

void ByteStream::writeText(std::string_view text)
{
    // The count is stored as int32, so longer texts are refused rather than truncated.
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        throw StreamError("text too long to store");
    writeInt32(static_cast<std::int32_t>(text.size()));
    // An empty text is just the count 0.
    if (!text.empty())
        write(text.data(), text.size());
}

std::int8_t ByteStream::readInt8() { return getLittleEndian<std::int8_t>(*this); }
std::uint8_t ByteStream::readUInt8() { return getLittleEndian<std::uint8_t>(*this); }
std::int16_t ByteStream::readInt16() { return getLittleEndian<std::int16_t>(*this); }
std::int32_t ByteStream::readInt32() { return getLittleEndian<std::int32_t>(*this); }
std::uint32_t ByteStream::readUInt32() { return getLittleEndian<std::uint32_t>(*this); }
bool ByteStream::readBool16() { return readInt16() != 0; }

std::string ByteStream::readText(std::size_t maxLength)
{
    const std::int32_t n = readInt32();
    // The count is checked before the string is allocated: -1, or 1048577 with the default limit,
    // throws.
    if (n < 0 || static_cast<std::size_t>(n) > maxLength)
        throw StreamError("text length " + std::to_string(n) + " out of range");
    std::string text(static_cast<std::size_t>(n), '\0');
    if (n > 0)
        readExact(text.data(), text.size());
    return text;
}

} // namespace ptx
