#pragma once
// RecordingByteStream: reads through to another stream and keeps a copy of
// every byte it passed on. The song, chart and knob file readers read an item through
// it into a stand-in, and once the item was read whole, apply the very same
// bytes to the real object — so a damaged stream never leaves an item half
// replaced. Writing through it is an error. [ui]

#include "platform/ByteStream.h"

#include <cstdint>
#include <vector>

namespace ptx {

class RecordingByteStream final : public ByteStream {
public:
    explicit RecordingByteStream(ByteStream& source) : source_(source) {}

    void write(const void*, std::size_t) override { throw StreamError("a recording stream only reads"); }
    std::size_t read(void* bytes, std::size_t length) override
    {
        const std::size_t n = source_.read(bytes, length);
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        recorded_.insert(recorded_.end(), first, first + n);
        return n;
    }

    const std::vector<std::uint8_t>& recorded() const noexcept { return recorded_; } // [ui]

private:
    ByteStream& source_;
    std::vector<std::uint8_t> recorded_;
};

} // namespace ptx
