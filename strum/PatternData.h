#pragma once
// PatternData: the strokes of one rhythm pattern, decoded from its `Data`
// bytes and encoded back into them. The bytes are a Standard MIDI File whose
// notes are stroke codes (strum/StrokeCode.h): the conductor track gives the
// meter, the last later track that holds notes gives the strokes, and a lyric
// on that track carries the pattern's name and comment as "name/comment".
// The factory library, songs (inline patterns), the clipboard and drag and
// drop all hold patterns in this form; the factory-library compiler writes
// it with encode().
//
// Decoding treats the bytes as hostile: a damaged file, a division that is
// no number of ticks per quarter, times or counts beyond the bounds below are
// a PatternDataError and no PatternData at all, never a half-filled one.
// Encoding is deterministic, and encode(decode(bytes)) is a fixed point:
// decoding and encoding it again gives the same bytes.
//
// Runs on the UI thread (library, song and clipboard reading). [ui]

#include "library/model/MeterText.h"
#include "strum/PatternEvent.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class ByteStream;
class MidiFile;

// The song's time base: chart positions, pattern lengths in songs, the
// clipboard and MIDI export count this many ticks per quarter note.
inline constexpr std::int32_t kSongTicksPerQuarter = 240;

// A new pattern's division.
inline constexpr std::int32_t kDefaultPatternDivision = 240;

// Tempo written into a pattern's conductor track, in hundredths of a beat
// per minute (120.00).
inline constexpr std::int32_t kDefaultPatternTempo = 12000;

// Bounds of a decoded pattern. A pattern is a few measures of strokes; a
// file beyond these is damaged or hostile, and refusing it keeps every later
// computation (lengths at 240 per quarter, delta times on encoding) inside
// its integer range.
inline constexpr std::int32_t kMaxPatternTick = 0x0FFFFFFF; // the largest MIDI delta time
inline constexpr std::size_t kMaxPatternEvents = 1u << 16;
// Time signatures name denominators up to 2^6; beyond that a measure of a
// small division would be shorter than one tick.
inline constexpr int kMaxMeterDenominatorPower = 6;

// Controllers a pattern never carries into its data: bank select, volume,
// pan and their fine parts belong to the output, not to the rhythm.
inline constexpr std::uint8_t kUnwrittenControllers[] = {0, 7, 10, 32, 39, 42};

class PatternDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PatternData {
    std::string comment; // the lyric's text after its first "/"; empty: none
    std::string name;    // the lyric's text before its first "/"; empty: none
    std::int32_t division = kDefaultPatternDivision; // ticks per quarter note
    MeterFraction meter;                             // 4/4 when the file has no time signature
    std::vector<PatternEvent> events;                // in time order
    std::int16_t lowestNote = 127; // smallest note of the note-ons; 127 without notes
    std::int16_t highestNote = 0;  // largest note of the note-ons; 0 without notes
    std::int32_t endTime = -1;     // time of the last channel event read; -1 without events

    bool operator==(const PatternData&) const = default;

    // The `Data` bytes. `meter`, when given (the library's meter text),
    // replaces the file's time signature. Throws PatternDataError. [ui]
    static PatternData decode(std::span<const std::uint8_t> bytes,
                              std::optional<MeterFraction> meter = std::nullopt);
    // The same from a file already read. [ui]
    static PatternData decode(const MidiFile& file, std::optional<MeterFraction> meter = std::nullopt);
    // Reads one Standard MIDI File from `stream` (as written inline in a
    // song) and decodes it. A file whose chunks cannot be read leaves the
    // stream at an unknown place: StreamError. A file read whole but not a
    // pattern: PatternDataError, with the stream after the file. [ui]
    static PatternData read(ByteStream& stream, std::optional<MeterFraction> meter = std::nullopt);

    // The `Data` bytes of a pattern: format 1, a conductor track with the
    // meter, key signature C major and the tempo (hundredths of a beat per
    // minute), and the stroke track with the name and comment (spaces and
    // "-" written as "_") and every event MIDI can hold, each note followed
    // by its note-off; program changes and kUnwrittenControllers are left
    // out. Throws PatternDataError for a division outside 1..32767, a meter
    // part below 1 or above 255, or a tempo whose quarter note would not fit
    // 24 bits. [ui]
    static std::vector<std::uint8_t> encode(std::string_view name, std::string_view comment,
                                            MeterFraction meter, std::int32_t division,
                                            std::span<const PatternEvent> events,
                                            std::int32_t tempo = kDefaultPatternTempo);
    std::vector<std::uint8_t> encode(std::int32_t tempo = kDefaultPatternTempo) const; // [ui]
    // The same as a file model, to be written or rendered further. [ui]
    static MidiFile encodeFile(std::string_view name, std::string_view comment, MeterFraction meter,
                               std::int32_t division, std::span<const PatternEvent> events,
                               std::int32_t tempo = kDefaultPatternTempo);

    bool hasEvents() const noexcept { return !events.empty(); } // [any]

    // Ticks of one measure in the pattern's division, at least 1. [any]
    std::int32_t measureTicks() const noexcept;
    // The pattern's length at 240 ticks per quarter: the whole measures
    // that hold endTime, at least one, so that a pattern played in a loop
    // always moves on. At most the int32 range (decoded patterns always fit). [any]
    std::int32_t songLength() const noexcept;
};

// A meter with a part below 1 reads as 4/4, as the library does. [any]
MeterFraction normalMeter(MeterFraction meter) noexcept;

} // namespace ptx
