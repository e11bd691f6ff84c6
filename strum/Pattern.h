#pragma once
// Pattern: a rhythm pattern as songs, banks, the clipboard and the generator
// hold it — its strokes (PatternData), the descriptions of the library row
// it came from, its length in whole measures at 240 ticks per quarter, the
// velocity offset the user gave it, and the library browse state it was
// picked from. The pattern's identifier (strum/PatternId.h) lives in that
// browse state's m_PatternID, so storing the state stores the identifier.
//
// A pattern enters memory from the rhythm library (readFromLibrary) or from
// a song, chart, clipboard or drag-and-drop stream (readFromStream), and
// leaves through writeToStream: factory patterns by reference, every other
// pattern with its data inline. A new pattern takes the next temporary
// identifier; reading a pattern moves the counter below its identifier.
//
// All of it runs on the UI thread; the real-time side receives patterns
// already read. [ui]

#include "library/model/LibraryBrowseState.h"
#include "strum/PatternData.h"

#include <cstdint>
#include <string>

namespace ptx {

class ByteStream;
class PatternRowSource;
struct PatternRow;

// The record version written first in the song stream form (readers
// ignore it).
inline constexpr std::int32_t kPatternRecordVersion = 2;
// The pattern name given to a pattern whose library row is gone.
inline constexpr const char* kMissingPatternName = "Missed";
// The lyric name shown for a pattern with strokes but no name.
inline constexpr const char* kUnnamedPatternName = "NoName";

// What reading a pattern found, beyond what it put into the pattern.
struct PatternLoad {
    bool found = true;       // false: no library row has the identifier (the pattern is "Missed")
    std::string dataProblem; // why the data could not be decoded (the pattern then has no strokes)
};

// The lists of the library pages and the bank bar name patterns in these
// ways; patterns that are not factory patterns show their lyric name in all.
enum class PatternListing {
    LyricName,           // "Funk_A"
    WithDescriptions,    // "Funk_A [Funk, 4/4, Straight, Strum, Volume 1]"
    StyleAndNumber,      // "Funk_S01 [Strum, Volume 1]"
    TextureAndFeelFirst, // "[Strum, Straight] Funk_A"
    WithPatternName,     // "Funk_A (Funk A)"
};

class Pattern {
public:
    // An empty pattern with the next temporary identifier. [ui]
    Pattern();

    // Descriptions from the library row; empty for other patterns.
    std::string styleName;
    std::string meterText; // numerator "/" denominator, as the library writes it
    std::string feel;
    std::string texture;
    std::string volume;
    std::string patternName; // PName
    std::int32_t number = 0; // the pattern's Number within its style

    PatternData data;
    std::int16_t velocityOffset = 0; // added to every note's velocity when the pattern plays
    std::int32_t length = -1;        // whole measures at 240 per quarter; -1 until computed
    LibraryBrowseState browseState;  // where the pattern was picked; holds its identifier
    // The factory row this pattern was read for is missing: the pattern keeps
    // its identifier and goes on being written by reference, so a song saved
    // meanwhile still finds the pattern once the library has it again.
    bool missingFromLibrary = false;

    bool operator==(const Pattern&) const = default;

    std::int32_t id() const noexcept { return browseState.m_PatternID; } // [any]
    void setId(std::int32_t id) noexcept { browseState.m_PatternID = id; } // [any]

    // length = the data's length in whole measures. [ui]
    void computeLength() noexcept { length = data.songLength(); }

    // Loads the stored pattern with that identifier. Without a row the
    // pattern is emptied, named "Missed" and keeps the identifier it had
    // (a song's reference keeps pointing at the missing row); with a
    // row whose data cannot be decoded it takes the row's descriptions and
    // no strokes. Either way the length is computed. A database error
    // (LibraryError) leaves the pattern as it was. [ui]
    PatternLoad readFromLibrary(PatternRowSource& library, std::int32_t id);
    // The same for a row already read (a list being filled). [ui]
    PatternLoad readFromLibraryRow(const PatternRow& row);

    // Whether writeToStream carries the data: for every pattern but a
    // factory pattern with strokes after tick 0 and a reference whose row
    // was missing (kept as read), since only those can be read back from the
    // library. [ui]
    bool writesInline() const noexcept;

    // The song stream form: int32 2, int16 velocity offset, int32 length,
    // the browse state, int32 inline flag, and when it is 1 the data bytes
    // (120.00 beats per minute). Throws StreamError from the stream, and
    // PatternDataError for data that cannot be encoded (a division or meter
    // out of range), in which case nothing was written. [ui]
    void writeToStream(ByteStream& stream) const;
    // Reads the song stream form. A referenced pattern is read from
    // `library` and keeps the stored length; an inline one is decoded and
    // keeps its stored length too. A stored length below 1 is computed
    // instead, so no pattern plays with length 0. Inline data that is whole
    // but no pattern leaves the pattern without strokes (reported in the
    // result). A short or damaged record throws StreamError, a database
    // error LibraryError; both leave the pattern as it was (the stream has
    // moved on). [ui]
    PatternLoad readFromStream(ByteStream& stream, PatternRowSource& library);
    // The same where the library may be absent (a headless tool, a test, an
    // instance whose library failed to open): without one a reference reads
    // as a missing pattern — named "Missed", no strokes, found = false — and
    // is still written back by reference, so saving again loses nothing. [ui]
    PatternLoad readFromStream(ByteStream& stream, PatternRowSource* library);

    // Display names: T is the texture's first letter in capitals, NN the
    // number in two digits. [ui]
    std::string shortName() const;           // "TNN_style"
    std::string nameWithPatternName() const; // "TNN_style_(pattern name)"
    std::string bankName() const;            // "TNN_(pattern name)"
    // The lyric's name; "NoName" for a pattern with strokes but no name. [ui]
    std::string lyricName() const;
    std::string listingName(PatternListing listing) const; // [ui]

private:
    void clearDescriptions();
    std::string textureNumber() const;
};

} // namespace ptx
