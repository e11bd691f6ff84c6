/*
 * Serializes and parses the chart's clipboard fragments. Chords and patterns share one writer
 * template and one reader template, and differ only in the lambda that writes or reads a single
 * item. The writer puts out an int16 count, then each item followed by its int32 offset. The
 * reader rejects a negative count and any negative offset. It stops after `count` items and leaves
 * any bytes after them unread.
 */
#include "song/ChartFragments.h"

#include "chords/ChordEncoding.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"

#include <stdexcept>
#include <string>

namespace ptx {
namespace {

template <typename Item, typename WriteItem>
std::vector<std::uint8_t> writeFragment(std::span<const std::pair<Item, std::int32_t>> items, WriteItem writeItem)
{
    // The count goes out as int16, so 32768 or more items would wrap to a negative count that no
    // reader accepts. Refusing them here keeps every written fragment readable.
    if (items.size() > kMaxFragmentItems)
        throw std::length_error("a fragment holds at most 32767 items, not " + std::to_string(items.size()));
    ByteArrayStream out;
    out.writeInt16(static_cast<std::int16_t>(items.size()));
    for (const auto& [item, offset] : items) {
        writeItem(out, item);
        out.writeInt32(offset);
    }
    return out.takeBytes();
}

template <typename Item, typename ReadItem>
std::vector<std::pair<Item, std::int32_t>> readFragment(std::span<const std::uint8_t> bytes, ReadItem readItem)
{
    MemoryByteStream in(bytes);
    const std::int16_t count = in.readInt16();
    // A count of zero yields an empty list. A negative count can only come from bytes this writer
    // never produced.
    if (count < 0)
        throw StreamError("fragment: item count " + std::to_string(count));
    std::vector<std::pair<Item, std::int32_t>> items;
    for (std::int16_t i = 0; i < count; ++i) {
        // Each item is default-constructed, then filled by the callback. If a read throws, the
        // local vector is dropped, so a caller never gets part of a fragment.
        Item item;
        readItem(in, item);
        const std::int32_t offset = in.readInt32();
        if (offset < 0)
            throw StreamError("fragment: item " + std::to_string(i) + " at offset " + std::to_string(offset));
        items.emplace_back(std::move(item), offset);
    }
    return items;
}

} // namespace

std::vector<std::uint8_t> writeChordFragment(std::span<const std::pair<Chord, std::int32_t>> chords)
{
    return writeFragment(chords, [](ByteStream& out, const Chord& chord) { writeRecord(out, chord); });
}

std::vector<std::uint8_t> writePatternFragment(std::span<const std::pair<Pattern, std::int32_t>> patterns)
{
    return writeFragment(patterns, [](ByteStream& out, const Pattern& pattern) { pattern.writeToStream(out); });
}

std::vector<std::pair<Chord, std::int32_t>> readChordFragment(std::span<const std::uint8_t> bytes)
{
    // The item type is named explicitly because it cannot be deduced from the lambda.
    return readFragment<Chord>(bytes, [](ByteStream& in, Chord& chord) { readRecord(in, chord); });
}

std::vector<std::pair<Pattern, std::int32_t>> readPatternFragment(std::span<const std::uint8_t> bytes,
                                                                  RhythmLibrary* library)
{
    // `library` is captured by value and handed to every pattern read, null included.
    return readFragment<Pattern>(bytes,
                                 [library](ByteStream& in, Pattern& pattern) { pattern.readFromStream(in, library); });
}

} // namespace ptx
