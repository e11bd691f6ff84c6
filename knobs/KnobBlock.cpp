/*
 * Reads and writes knob blocks between a byte stream and a KnobSet. Writing counts the catalogue
 * rows that take part under the mask first, then writes each entry by code, kind and value.
 * Reading checks version and count, then reads every entry in full before deciding whether its
 * code and mask apply, so skipped entries still advance the stream. readKnobBlockWhole reads once
 * through a recording stream into a throwaway set, then replays exactly the recorded bytes into
 * the real one.
 */
#include "knobs/KnobBlock.h"

#include "knobs/KnobSet.h"
#include "platform/ByteStream.h"
#include "platform/ByteStreams.h"
#include "platform/RecordingByteStream.h"

#include <optional>
#include <string>

namespace ptx {
namespace {

// A preset-name value applies its preset (or resets the group) through the
// knob set's preset link; texts and numbers are plain sets. A stored kind
// that does not fit the Knob (a text for a number) is dropped.
void applyValue(KnobSet& knobs, const KnobInfo& info, KnobKind storedKind, const StoredKnobValue& value)
{
    // A kind mismatch is dropped here; the entry's bytes have already been consumed by the caller.
    if (isTextKind(info.kind) != isTextKind(storedKind))
        return;
    if (isTextKind(info.kind))
        knobs.setText(info.index, value.text, true);
    else
        knobs.setValue(info.index, value.number, false);
}

} // namespace

StoredKnobValue storedKnobValue(const KnobSet& knobs, int index)
{
    const KnobInfo& info = knobs.info(index);
    StoredKnobValue value;
    if (isTextKind(info.kind)) {
        // A text Knob holding no text leaves value.text empty, which is written as length 0.
        if (const auto text = knobs.text(info.index))
            value.text = std::string(*text);
    } else {
        value.number = knobs.value(info.index);
    }
    return value;
}

KnobKind readKnobKind(ByteStream& in)
{
    const std::uint8_t kind = in.readUInt8();
    // Kind values run contiguously up to Text; any byte above that is refused.
    if (kind > std::uint8_t(KnobKind::Text))
        throw StreamError("knob block: unknown kind " + std::to_string(kind));
    return KnobKind(kind);
}

StoredKnobValue readKnobValue(ByteStream& in, KnobKind kind)
{
    StoredKnobValue value;
    if (!isTextKind(kind)) {
        value.number = in.readInt32();
        return value;
    }
    std::string text = in.readText(kMaxKnobTextLength);
    // A length-0 text reads back as no text, mirroring how the writer stores an absent text.
    if (!text.empty())
        value.text = std::move(text);
    return value;
}

void writeKnobValue(ByteStream& out, KnobKind kind, const StoredKnobValue& value)
{
    if (!isTextKind(kind)) {
        out.writeInt32(value.number);
        return;
    }
    // Cut to what a reader accepts, so no block we write is refused.
    const std::string_view text = value.text ? std::string_view(*value.text) : std::string_view{};
    out.writeText(text.substr(0, kMaxKnobTextLength));
}

void writeKnobBlock(ByteStream& out, const KnobSet& knobs, std::uint32_t mask)
{
    const KnobCatalog& catalog = knobs.catalog();
    std::int32_t count = 0;
    // The count precedes the entries in the layout, so it takes a separate first pass over the
    // rows.
    for (const KnobInfo& info : catalog.rows())
        count += takesPart(info, mask) ? 1 : 0;
    out.writeInt32(kKnobBlockVersion);
    out.writeInt32(count);
    for (const KnobInfo& info : catalog.rows()) {
        if (!takesPart(info, mask))
            continue;
        out.writeUInt32(info.code);
        out.writeUInt8(std::uint8_t(info.kind));
        writeKnobValue(out, info.kind, storedKnobValue(knobs, info.index));
    }
}

void readKnobBlock(ByteStream& in, KnobSet& knobs, std::uint32_t mask)
{
    // Version 1 is the only layout there is; anything else is not ours.
    if (const std::int32_t version = in.readInt32(); version != kKnobBlockVersion)
        throw StreamError("knob block: unknown version " + std::to_string(version));
    const std::int32_t count = in.readInt32();
    if (count < 0 || count > kMaxKnobBlockEntries)
        throw StreamError("knob block: bad entry count " + std::to_string(count));
    const KnobCatalog& catalog = knobs.catalog();
    for (std::int32_t n = 0; n < count; ++n) {
        const std::uint32_t code = in.readUInt32();
        const KnobKind kind = readKnobKind(in);
        const StoredKnobValue value = readKnobValue(in, kind);
        // The lookup comes after the value is read, so an unknown code still consumes its whole
        // entry.
        const int row = catalog.rowOfCode(code);
        if (row >= 0 && takesPart(catalog.row(row), mask))
            applyValue(knobs, catalog.row(row), kind, value);
    }
}

void readKnobBlockWhole(ByteStream& in, KnobSet& knobs, std::uint32_t mask)
{
    RecordingByteStream recording(in);
    {
        KnobSet standIn(knobs.catalog());
        readKnobBlock(recording, standIn, mask);
    }
    // Only the bytes the first pass consumed are replayed, so the second read sees the same block
    // and cannot run short.
    MemoryByteStream again(recording.recorded());
    readKnobBlock(again, knobs, mask);
}

} // namespace ptx
