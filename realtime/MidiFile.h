#pragma once
// MidiFile: a Standard MIDI File in memory, the form in which MIDI export,
// chord clips and pattern data are built, read and written. A track holds
// its "MTrk" bytes exactly as stored (delta times and events); building a
// track is appending to those bytes, and reading one back goes through
// MidiTrackCursor (one track) or MidiFileWalker (every track). Tempo and
// meter questions about a track are answered in MidiTempo.h.
//
// Reading treats the file as hostile: a length is believed only as far as
// the stream actually holds data, so a damaged file costs at most what it
// weighs and never an over-read. Everything here runs on the UI thread
// (export, drag and drop, pattern decoding). [ui]

#include "platform/ByteStream.h"
#include "realtime/MidiEvent.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

// Read results. The codes are the ones the rest of the program tests for;
// the reason is for the user and the log.
constexpr std::uint16_t kMidiFileOk = 0;
constexpr std::uint16_t kMidiFileInvalid = 0xFFFD;
constexpr std::uint16_t kMidiFileOutOfMemory = 0xFFFE;

struct MidiFileStatus {
    std::uint16_t code = kMidiFileOk;
    std::string reason; // empty when ok, else one line such as "track 2: length 4000 beyond the data (12 bytes left)"
    bool ok() const noexcept { return code == kMidiFileOk; }
};

class MidiTrack {
public:
    std::vector<std::uint8_t> bytes; // the chunk's data as stored
    std::int64_t runningTick = 0;    // sum of the deltas appended so far

    // Room for `size` bytes in advance (the recording track starts with 20000). [ui]
    void reserve(std::size_t size) { bytes.reserve(size); }

    // [ui] for all appends; they throw std::invalid_argument or
    // std::length_error on what would write a broken file (a status that is
    // no channel status, a data byte above 0x7F, a length beyond 28 bits).
    void appendByte(std::uint8_t byte) { bytes.push_back(byte); }
    void appendBytes(std::span<const std::uint8_t> data);
    // A delta time as a variable-length quantity; the running tick moves on by it.
    void appendDelta(std::uint32_t ticks);
    // The delta from the running tick to `tick` (0 when `tick` lies before it).
    void appendDeltaTo(std::int64_t tick);
    // A channel message: status, data 1 and, unless the status is 0xCn or 0xDn, data 2.
    void appendEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0);
    // FF type length payload.
    void appendMeta(std::uint8_t type, std::span<const std::uint8_t> payload);
    void appendMetaText(std::uint8_t type, std::string_view text);
    // F0 length payload; the payload ends with the F7 of the message.
    void appendSysEx(std::span<const std::uint8_t> payload);
    void appendTempo(std::uint32_t microsPerQuarter); // FF 51 03, 24 bits
    // FF 58 04: numerator, log2 of the denominator, MIDI clocks per click,
    // 32nd notes per quarter.
    void appendTimeSignature(std::uint8_t numerator, std::uint8_t denominatorPower,
                             std::uint8_t clocksPerClick = 24, std::uint8_t thirtySecondsPerQuarter = 8);
    void appendKeySignature(std::int8_t sharps, bool minor); // FF 59 02
    void appendEndOfTrack();                                 // FF 2F 00, without a delta
};

class MidiFile {
public:
    std::int16_t format = 1;
    // Ticks per quarter note. Negative (top bit set) is an SMPTE division:
    // readable and walkable, but without tick/millisecond conversion.
    std::int16_t division = 96;
    std::vector<MidiTrack> tracks;

    std::size_t trackCount() const noexcept { return tracks.size(); } // [any]

    // Appends an empty track and returns it (references to earlier tracks
    // may move). [ui]
    MidiTrack& addTrack();

    // Replaces the tracks with those of the file in `stream`. On failure the
    // tracks read before the damage stay in the model. [ui]
    MidiFileStatus read(ByteStream& stream);

    // "MThd", length 6, format, track count, division, then every track as
    // "MTrk", length and bytes, all big-endian. Throws StreamError when the
    // stream fails or the model cannot be stored (over 65535 tracks, a track
    // over 4 GiB). [ui]
    void write(ByteStream& stream) const;

    // The first track after the first one that holds a note-on or note-off
    // (the first track is the conductor track of a format 1 file); the first
    // track when no later one does. 0 for a file without tracks. [any]
    std::size_t firstNoteTrack() const noexcept;

    // At most this many chunks of unknown type are skipped between the
    // header and the tracks: the standard asks readers to skip them, but a
    // stream of nothing else is no MIDI file.
    static constexpr int kMaxForeignChunks = 64;
    // Track data is read in pieces of this size, so memory grows only with
    // the bytes that actually arrive, whatever length the chunk claims.
    static constexpr std::size_t kReadPiece = 64 * 1024;
};

} // namespace ptx
