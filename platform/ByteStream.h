#pragma once
// ByteStream: the sequential byte sink and source through which Knob blocks,
// songs, charts, chord banks, the plug-in chunk and clipboard fragments are
// written and read, so the same field-by-field code serves files, clipboard
// data and memory. Every multi-byte value is little-endian with no padding.
//
// Failures are exceptions (StreamError): the format readers run on the UI
// thread, read field after field, and must stop at the first short read
// instead of going on with garbage. Callers catch at the operation level.
// Never used on a real-time path. [ui]

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ptx {

class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Writes all `length` bytes or throws.
    virtual void write(const void* bytes, std::size_t length) = 0;
    // Reads up to `length` bytes; returns how many were read (short at the end).
    virtual std::size_t read(void* bytes, std::size_t length) = 0;
    virtual void flush() {}
    virtual void release() {}

    // Reads exactly `length` bytes or throws StreamError ("unexpected end of data").
    void readExact(void* bytes, std::size_t length);
    // Reads and discards `length` bytes, or throws.
    void skip(std::size_t length);

    void writeInt8(std::int8_t v);
    void writeUInt8(std::uint8_t v);
    void writeInt16(std::int16_t v);
    void writeInt32(std::int32_t v);
    void writeUInt32(std::uint32_t v);
    void writeBool16(bool v);
    // A text: int32 byte count, then the bytes without terminator.
    void writeText(std::string_view text);

    std::int8_t readInt8();
    std::uint8_t readUInt8();
    std::int16_t readInt16();
    std::int32_t readInt32();
    std::uint32_t readUInt32();
    bool readBool16(); // any non-zero value reads as true
    // A negative count or one above `maxLength` is an error, never an allocation.
    std::string readText(std::size_t maxLength = kMaxTextLength);

    static constexpr std::size_t kMaxTextLength = 1 << 20;
};

} // namespace ptx
