/*
 * Implements the ByteStream adapters: a binary stdio file with a fixed buffer, a caller's memory
 * block with one shared position, a vector that appends on write and consumes from its own read
 * position, and a counting sink that refuses reads. File failures throw StreamError carrying the
 * path and strerror(errno) through describe.
 */
#include "platform/ByteStreams.h"

#include <cerrno>
#include <cstring>

namespace ptx {

namespace {
std::string describe(const std::filesystem::path& path, const char* what)
{
    // Must be called right after the failing call, before anything else can change errno.
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}
} // namespace

FileByteStream::FileByteStream(const std::filesystem::path& path, Mode mode)
    : path_(path)
{
    // "wb" truncates an existing file to zero length; binary modes pass bytes through unchanged.
    file_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
    if (!file_)
        throw StreamError(describe(path, mode == Mode::Read ? "cannot open" : "cannot create"));
    // setvbuf must precede any read or write on the stream.
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

FileByteStream::~FileByteStream()
{
    if (file_)
        std::fclose(file_);
}

void FileByteStream::write(const void* bytes, std::size_t length)
{
    if (!file_)
        throw StreamError("write to a closed file");
    // A zero length skips fwrite, so bytes may be null then.
    if (length > 0 && std::fwrite(bytes, 1, length, file_) != length)
        throw StreamError(describe(path_, "cannot write"));
}

std::size_t FileByteStream::read(void* bytes, std::size_t length)
{
    if (!file_)
        throw StreamError("read from a closed file");
    const std::size_t n = length > 0 ? std::fread(bytes, 1, length, file_) : 0;
    // A short count alone means end of file and is returned, down to 0; only ferror turns it into
    // an exception.
    if (n < length && std::ferror(file_))
        throw StreamError(describe(path_, "cannot read"));
    return n;
}

void FileByteStream::flush()
{
    if (file_ && std::fflush(file_) != 0)
        throw StreamError(describe(path_, "cannot write"));
}

void FileByteStream::release()
{
    if (!file_)
        return;
    std::FILE* f = file_;
    // Cleared before fclose, so that when closing fails and throws, the destructor does not close
    // the same FILE again.
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw StreamError(describe(path_, "cannot write"));
}

MemoryByteStream::MemoryByteStream(std::span<const std::uint8_t> readable)
    : readData_(readable.data()), size_(readable.size())
{
}

MemoryByteStream::MemoryByteStream(std::span<std::uint8_t> writable)
    : readData_(writable.data()), writeData_(writable.data()), size_(writable.size())
{
}

void MemoryByteStream::write(const void* bytes, std::size_t length)
{
    if (!writeData_)
        throw StreamError("memory block is read-only");
    // Compares against the room left rather than pos_ + length, so a huge length cannot wrap; size
    // 10, pos 8, length 3 throws and writes nothing.
    if (length > size_ - pos_)
        throw StreamError("memory block full");
    if (length > 0)
        std::memcpy(writeData_ + pos_, bytes, length);
    pos_ += length;
}

std::size_t MemoryByteStream::read(void* bytes, std::size_t length)
{
    // Clamped to what is left: size 10, pos 8, length 5 gives 2, and 0 at the end.
    const std::size_t n = length < size_ - pos_ ? length : size_ - pos_;
    if (n > 0)
        std::memcpy(bytes, readData_ + pos_, n);
    pos_ += n;
    return n;
}

void ByteArrayStream::write(const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + length);
}

std::size_t ByteArrayStream::read(void* bytes, std::size_t length)
{
    const std::size_t left = bytes_.size() - readPos_;
    const std::size_t n = length < left ? length : left;
    if (n > 0)
        std::memcpy(bytes, bytes_.data() + readPos_, n);
    readPos_ += n;
    return n;
}

std::size_t CountingByteStream::read(void*, std::size_t)
{
    throw StreamError("a counting stream cannot be read");
}

} // namespace ptx
