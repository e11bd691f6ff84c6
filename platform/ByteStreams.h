#pragma once
// The ByteStream adapters: a buffered file, a fixed memory block, a growable
// byte array and a counting sink. [ui]

#include "platform/ByteStream.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <vector>

namespace ptx {

// A file through a 4096-byte buffer. Opening failures throw StreamError with
// the path and the system's reason.
class FileByteStream final : public ByteStream {
public:
    enum class Mode { Read, Write };
    FileByteStream(const std::filesystem::path& path, Mode mode);
    ~FileByteStream() override;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;

    void write(const void* bytes, std::size_t length) override;
    std::size_t read(void* bytes, std::size_t length) override;
    void flush() override;   // throws when the data cannot reach the disk
    void release() override; // flushes and closes; later calls throw

    static constexpr std::size_t kBufferSize = 4096;

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// Reads from and writes into a caller's block of fixed size. Writing past
// the end throws; reading past the end returns short.
class MemoryByteStream final : public ByteStream {
public:
    explicit MemoryByteStream(std::span<const std::uint8_t> readable);
    explicit MemoryByteStream(std::span<std::uint8_t> writable);

    void write(const void* bytes, std::size_t length) override;
    std::size_t read(void* bytes, std::size_t length) override;

    std::size_t position() const { return pos_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* readData_ = nullptr;
    std::uint8_t* writeData_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

// A growable byte array: writes append, reads consume from a read position.
class ByteArrayStream final : public ByteStream {
public:
    ByteArrayStream() = default;
    explicit ByteArrayStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    void write(const void* bytes, std::size_t length) override;
    std::size_t read(void* bytes, std::size_t length) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> takeBytes() { readPos_ = 0; return std::move(bytes_); }
    std::size_t readPosition() const { return readPos_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t readPos_ = 0;
};

// Discards what is written and only sums the lengths (to learn the size of a
// block before writing it). Reading from it is an error.
class CountingByteStream final : public ByteStream {
public:
    void write(const void*, std::size_t length) override { count_ += length; }
    std::size_t read(void*, std::size_t) override;
    std::size_t count() const { return count_; }

private:
    std::size_t count_ = 0;
};

} // namespace ptx
