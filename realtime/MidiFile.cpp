/*
 * Encodes events onto a track's byte vector, reads a Standard MIDI File from a ByteStream into
 * tracks, writes tracks back as MThd and MTrk chunks, and finds the first track after track 0 that
 * holds a note. Reading takes the header first. Then, for each track the header counts, it
 * searches for that track's MTrk chunk, skipping foreign chunks within a file-wide budget, and
 * reads the chunk's data in bounded pieces. Every read failure comes back as a MidiFileStatus with
 * a one-line reason instead of an exception.
 */
#include "realtime/MidiFile.h"

#include "realtime/MidiTrackCursor.h"
#include "realtime/VariableLength.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace ptx {

// ---- building a track -------------------------------------------------------

namespace {

// Checks come before the first byte is appended: a refused append leaves
// the track as it was.
VariableLengthBytes lengthBytes(std::size_t length)
{
    // Checked before the narrowing cast, so a size_t length above 32 bits is refused rather than
    // wrapping to a small value and writing a wrong length.
    if (length > kMaxVariableLength)
        throw std::length_error("MIDI length beyond 28 bits");
    return encodeVariableLength(static_cast<std::uint32_t>(length));
}

void requireDataByte(std::uint8_t byte)
{
    // A data byte must have its top bit clear; a byte of 0x80 or more would be read back as a new
    // status and shift every byte after it.
    if (byte > 0x7F)
        throw std::invalid_argument("MIDI data byte above 0x7F");
}

} // namespace

void MidiTrack::appendBytes(std::span<const std::uint8_t> data)
{
    bytes.insert(bytes.end(), data.begin(), data.end());
}

void MidiTrack::appendDelta(std::uint32_t ticks)
{
    // A quantity below 0x80 encodes as itself in one byte, e.g. a delta of 96 is the single byte
    // 0x60.
    if (ticks < 0x80)
        bytes.push_back(static_cast<std::uint8_t>(ticks)); // most deltas of a rendered song
    else
        appendBytes(lengthBytes(ticks).span());
    runningTick += ticks;
}

void MidiTrack::appendDeltaTo(std::int64_t tick)
{
    // A tick before the running tick gives delta 0 instead of a negative one: with runningTick 480
    // and tick 400 the event goes at 480 and runningTick stays 480. The 28-bit check runs on the
    // 64-bit value before it is narrowed.
    const std::int64_t delta = std::max<std::int64_t>(0, tick - runningTick);
    if (delta > kMaxVariableLength)
        throw std::length_error("MIDI delta time beyond 28 bits");
    appendDelta(static_cast<std::uint32_t>(delta));
}

void MidiTrack::appendEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // Only 0x80..0xEF is accepted: system statuses have their own appenders, and a byte below 0x80
    // is no status.
    if (status < 0x80 || status >= 0xF0)
        throw std::invalid_argument("not a MIDI channel status");
    // For 0xCn and 0xDn, data2 is neither checked nor written, so whatever the caller passes there
    // is ignored.
    const bool twoDataBytes = !hasOneDataByte(status);
    requireDataByte(data1);
    if (twoDataBytes)
        requireDataByte(data2);
    appendByte(status);
    appendByte(data1);
    if (twoDataBytes)
        appendByte(data2);
}

void MidiTrack::appendMeta(std::uint8_t type, std::span<const std::uint8_t> payload)
{
    // The length is encoded first, so an oversized payload throws before the FF is appended.
    const VariableLengthBytes length = lengthBytes(payload.size());
    appendByte(kStatusMeta);
    appendByte(type);
    appendBytes(length.span());
    appendBytes(payload);
}

void MidiTrack::appendMetaText(std::uint8_t type, std::string_view text)
{
    appendMeta(type, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void MidiTrack::appendSysEx(std::span<const std::uint8_t> payload)
{
    const VariableLengthBytes length = lengthBytes(payload.size());
    appendByte(kStatusSysEx);
    appendBytes(length.span());
    appendBytes(payload);
}

void MidiTrack::appendTempo(std::uint32_t microsPerQuarter)
{
    // Zero is refused because the tempo reader skips zero tempos. The payload is the value's three
    // bytes, most significant first: 500000 is 0x07A120, written 07 A1 20.
    if (microsPerQuarter == 0 || microsPerQuarter > 0xFFFFFF)
        throw std::invalid_argument("tempo outside 1..0xFFFFFF microseconds per quarter");
    const std::array<std::uint8_t, 3> payload{static_cast<std::uint8_t>(microsPerQuarter >> 16),
                                              static_cast<std::uint8_t>(microsPerQuarter >> 8),
                                              static_cast<std::uint8_t>(microsPerQuarter)};
    appendMeta(kMetaTempo, payload);
}

void MidiTrack::appendTimeSignature(std::uint8_t numerator, std::uint8_t denominatorPower,
                                    std::uint8_t clocksPerClick, std::uint8_t thirtySecondsPerQuarter)
{
    const std::array<std::uint8_t, 4> payload{numerator, denominatorPower, clocksPerClick,
                                              thirtySecondsPerQuarter};
    appendMeta(kMetaTimeSignature, payload);
}

void MidiTrack::appendKeySignature(std::int8_t sharps, bool minor)
{
    // A negative count of sharps (flats) is stored as its two's-complement byte, e.g. -3 as 0xFD.
    const std::array<std::uint8_t, 2> payload{static_cast<std::uint8_t>(sharps),
                                              static_cast<std::uint8_t>(minor ? 1 : 0)};
    appendMeta(kMetaKeySignature, payload);
}

void MidiTrack::appendEndOfTrack()
{
    appendMeta(kMetaEndOfTrack, {});
}

// ---- reading ----------------------------------------------------------------

namespace {

using Tag = std::array<char, 4>;

constexpr Tag kHeaderTag{'M', 'T', 'h', 'd'};
constexpr Tag kTrackTag{'M', 'T', 'r', 'k'};
constexpr std::uint32_t kHeaderLength = 6;
constexpr std::size_t kChunkHeaderSize = 8; // tag and length

// Reads until `length` bytes or the end of the stream; returns how many came.
std::size_t readUpTo(ByteStream& stream, std::uint8_t* into, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        const std::size_t n = stream.read(into + got, length - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Folds up to 4 bytes, most significant first: 00 00 01 E0 gives 480.
std::uint32_t bigEndian(const std::uint8_t* p, std::size_t size)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct ChunkHeader {
    Tag tag{};
    std::uint32_t length = 0;
};

// Returns how many of the 8 header bytes arrived; the chunk is filled in
// only when all did.
std::size_t readChunkHeader(ByteStream& stream, ChunkHeader& chunk)
{
    // The returned count lets findTrackChunk tell a stream that ended cleanly between chunks (0)
    // from one that ended inside a header.
    std::array<std::uint8_t, kChunkHeaderSize> raw{};
    const std::size_t got = readUpTo(stream, raw.data(), raw.size());
    if (got == raw.size()) {
        std::memcpy(chunk.tag.data(), raw.data(), 4);
        chunk.length = bigEndian(raw.data() + 4, 4);
    }
    return got;
}

bool isPrintableTag(const Tag& tag)
{
    // A tag of printable ASCII is taken for a foreign chunk and skipped; any other byte marks
    // damage.
    return std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string tagText(const Tag& tag)
{
    return isPrintableTag(tag) ? std::string(tag.data(), tag.size()) : std::string("(binary)");
}

MidiFileStatus invalid(std::string reason)
{
    return {kMidiFileInvalid, std::move(reason)};
}

std::string trackLabel(std::size_t index, std::size_t count)
{
    return "track " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Reads `length` bytes in bounded pieces, so a length the stream does not
// hold costs no more memory than the bytes that are there.
bool readTrackData(ByteStream& stream, std::uint32_t length, std::vector<std::uint8_t>& into,
                   std::size_t& got)
{
    // The vector grows only by the piece about to be read. A chunk claiming 4 GiB on a stream with
    // 12 bytes left allocates one kReadPiece piece, gets 12 bytes and returns false with got 12
    // for the reason.
    got = 0;
    while (got < length) {
        const std::size_t piece = std::min<std::size_t>(length - got, MidiFile::kReadPiece);
        into.resize(got + piece);
        const std::size_t n = readUpTo(stream, into.data() + got, piece);
        got += n;
        if (n < piece)
            return false;
    }
    return true;
}

// Skips a chunk of another type; false when the stream ends inside it.
bool skipChunk(ByteStream& stream, std::uint32_t length)
{
    std::array<std::uint8_t, 4096> sink{};
    std::uint64_t left = length;
    while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, sink.size()));
        if (readUpTo(stream, sink.data(), piece) != piece)
            return false;
        left -= piece;
    }
    return true;
}

struct Header {
    std::int16_t format = 0;
    std::uint16_t trackCount = 0;
    std::int16_t division = 0;
};

MidiFileStatus readHeader(ByteStream& stream, Header& header)
{
    ChunkHeader chunk;
    if (readChunkHeader(stream, chunk) != kChunkHeaderSize || chunk.tag != kHeaderTag)
        return invalid("not a Standard MIDI File (no \"MThd\" header)");
    if (chunk.length != kHeaderLength)
        return invalid("header length " + std::to_string(chunk.length) + ", not 6");
    std::array<std::uint8_t, kHeaderLength> raw{};
    if (readUpTo(stream, raw.data(), raw.size()) != raw.size())
        return invalid("truncated header");
    header.format = static_cast<std::int16_t>(bigEndian(raw.data(), 2));
    header.trackCount = static_cast<std::uint16_t>(bigEndian(raw.data() + 2, 2));
    header.division = static_cast<std::int16_t>(bigEndian(raw.data() + 4, 2));
    return {};
}

// Finds the next "MTrk" chunk header, skipping a bounded number of chunks of
// other types on the way.
MidiFileStatus findTrackChunk(ByteStream& stream, const std::string& label, int& foreignLeft,
                              ChunkHeader& chunk)
{
    for (;;) {
        const std::size_t got = readChunkHeader(stream, chunk);
        // Nothing at all arrived: the stream ended before this track, so the file holds fewer
        // tracks than its header claims.
        if (got == 0)
            return invalid(label + ": missing");
        if (got != kChunkHeaderSize)
            return invalid(label + ": truncated chunk header");
        if (chunk.tag == kTrackTag)
            return {};
        if (!isPrintableTag(chunk.tag))
            return invalid(label + ": chunk " + tagText(chunk.tag) + " where \"MTrk\" was expected");
        // foreignLeft comes by reference from read and is not reset per track, so the limit counts
        // foreign chunks across the whole file.
        if (foreignLeft == 0)
            return invalid(label + ": more than " + std::to_string(MidiFile::kMaxForeignChunks) +
                           " chunks of other types");
        --foreignLeft;
        if (!skipChunk(stream, chunk.length))
            return invalid(label + ": chunk " + tagText(chunk.tag) + " of length " +
                           std::to_string(chunk.length) + " runs past the end of the file");
    }
}

} // namespace

MidiTrack& MidiFile::addTrack()
{
    return tracks.emplace_back();
}

MidiFileStatus MidiFile::read(ByteStream& stream)
{
    // Tracks are cleared first, and format and division are taken only after the header reads. A
    // file refused at its header therefore leaves no tracks and keeps the earlier format and
    // division.
    tracks.clear();
    try {
        Header header;
        if (MidiFileStatus s = readHeader(stream, header); !s.ok())
            return s;
        format = header.format;
        division = header.division;
        int foreignLeft = kMaxForeignChunks;
        // Exactly the header's count of tracks is read: a count of 0 gives success with no tracks,
        // and anything after the last counted track is never read.
        for (std::size_t i = 0; i < header.trackCount; ++i) {
            const std::string label = trackLabel(i, header.trackCount);
            ChunkHeader chunk;
            if (MidiFileStatus s = findTrackChunk(stream, label, foreignLeft, chunk); !s.ok())
                return s;
            // Read into a local vector and moved into a new track only when complete, so a
            // truncated track is not added while the tracks before it stay.
            std::vector<std::uint8_t> data;
            std::size_t got = 0;
            if (!readTrackData(stream, chunk.length, data, got))
                return invalid(label + ": length " + std::to_string(chunk.length) +
                               " beyond the data (" + std::to_string(got) + " bytes left)");
            addTrack().bytes = std::move(data);
        }
        return {};
    } catch (const std::bad_alloc&) {
        return {kMidiFileOutOfMemory, "out of memory"};
    } catch (const StreamError& e) {
        return invalid(std::string("read error: ") + e.what());
    }
}

// ---- writing ----------------------------------------------------------------

namespace {

void writeBigEndian(ByteStream& stream, std::uint32_t value, std::size_t size)
{
    std::array<std::uint8_t, 4> raw{};
    for (std::size_t i = 0; i < size; ++i)
        raw[i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
    stream.write(raw.data(), size);
}

void writeTag(ByteStream& stream, const Tag& tag)
{
    stream.write(tag.data(), tag.size());
}

} // namespace

void MidiFile::write(ByteStream& stream) const
{
    // The limits are checked before the first byte goes out, so a model that cannot be stored
    // writes nothing.
    if (tracks.size() > 0xFFFF)
        throw StreamError("a MIDI file holds at most 65535 tracks");
    for (const MidiTrack& t : tracks)
        if (t.bytes.size() > 0xFFFFFFFFu)
            throw StreamError("a MIDI track holds at most 4 GiB");
    writeTag(stream, kHeaderTag);
    writeBigEndian(stream, kHeaderLength, 4);
    // The int16 fields go out as their bit pattern, so a negative SMPTE division is written as the
    // same two bytes it was read from.
    writeBigEndian(stream, static_cast<std::uint16_t>(format), 2);
    writeBigEndian(stream, static_cast<std::uint32_t>(tracks.size()), 2);
    writeBigEndian(stream, static_cast<std::uint16_t>(division), 2);
    for (const MidiTrack& t : tracks) {
        writeTag(stream, kTrackTag);
        writeBigEndian(stream, static_cast<std::uint32_t>(t.bytes.size()), 4);
        stream.write(t.bytes.data(), t.bytes.size());
    }
}

// ---- questions --------------------------------------------------------------

namespace {

bool holdsNote(const MidiTrack& track) noexcept
{
    // The walk stops at the first End of Track or damage, so a note after damage is not seen.
    MidiTrackCursor cursor(track.bytes);
    MidiEvent event;
    while (cursor.next(event) == MidiReadStatus::Event)
        if (event.isNote())
            return true;
    return false;
}

} // namespace

std::size_t MidiFile::firstNoteTrack() const noexcept
{
    // Starts at index 1, skipping the conductor track, so a file with one track or none gives 0.
    for (std::size_t i = 1; i < tracks.size(); ++i)
        if (holdsNote(tracks[i]))
            return i;
    return 0;
}

} // namespace ptx
