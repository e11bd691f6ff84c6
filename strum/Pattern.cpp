/*
 * Moves a Pattern between the rhythm library, the song stream form and display names. Library
 * reads copy a row's descriptions and decoded strokes and report the identifier to the shared
 * temporary-identifier counter. A missing row empties the pattern, keeps its identifier and sets
 * missingFromLibrary, so writeToStream writes it by reference again. readFromStream reads the
 * fixed header, then either inline data or a library lookup, and settles the length last. The name
 * helpers build display strings from the texture's first letter, the two-digit number and the
 * descriptions.
 */
#include "strum/Pattern.h"

#include "library/model/PatternRow.h"
#include "library/model/PatternRowSource.h"
#include "platform/ByteStream.h"
#include "strum/PatternId.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace ptx {

Pattern::Pattern()
{
    setId(temporaryPatternIds().take());
}

// ---- the library --------------------------------------------------------------

void Pattern::clearDescriptions()
{
    styleName.clear();
    meterText.clear();
    feel.clear();
    texture.clear();
    volume.clear();
    patternName.clear();
    // With number 0 and texture empty, textureNumber gives "00".
    number = 0;
}

PatternLoad Pattern::readFromLibrary(PatternRowSource& library, std::int32_t id)
{
    if (const std::optional<PatternRow> row = library.ReadPatternRow(id))
        return readFromLibraryRow(*row);
    // setId is not called, so the pattern keeps the identifier it already had rather than `id`.
    clearDescriptions();
    patternName = kMissingPatternName;
    data = PatternData{};
    missingFromLibrary = true;
    // Empty data has endTime -1, which still counts as one measure: at 4/4 and division 240 the
    // length is 960.
    computeLength();
    return {.found = false, .dataProblem = {}};
}

PatternLoad Pattern::readFromLibraryRow(const PatternRow& row)
{
    PatternLoad load;
    PatternData decoded;
    // A data error still takes the row's descriptions; `decoded` stays default, with no strokes,
    // and the reason goes into the result.
    try {
        decoded = PatternData::decode(row.data, row.meterFraction());
    } catch (const PatternDataError& e) {
        load.dataProblem = e.what();
    }
    // Members change only after decoding, so any other exception from decode leaves the pattern
    // untouched.
    styleName = row.styleName;
    meterText = row.meter;
    feel = row.feel;
    texture = row.texture;
    volume = row.volume;
    patternName = row.name;
    number = row.number;
    setId(row.patternId);
    data = std::move(decoded);
    missingFromLibrary = false;
    computeLength();
    temporaryPatternIds().noteRead(row.patternId);
    return load;
}

// ---- the song stream form ----------------------------------------------------

bool Pattern::writesInline() const noexcept
{
    // A reference whose row was not found is written back as it was read,
    // whatever its identifier: inline it would be an empty, nameless pattern
    // that the next read drops.
    if (missingFromLibrary)
        return false;
    // endTime is -1 without events and 0 when every event sits at tick 0; such referenced patterns
    // go inline.
    return !isReferencedPatternID(id()) || data.endTime < 1;
}

void Pattern::writeToStream(ByteStream& stream) const
{
    const bool inlineData = writesInline();
    // Encoding happens before the first write, so a PatternDataError leaves the stream unwritten.
    const std::vector<std::uint8_t> bytes = inlineData ? data.encode() : std::vector<std::uint8_t>{};
    stream.writeInt32(kPatternRecordVersion);
    stream.writeInt16(velocityOffset);
    stream.writeInt32(length);
    browseState.Write(stream);
    stream.writeInt32(inlineData ? 1 : 0);
    stream.write(bytes.data(), bytes.size());
}

PatternLoad Pattern::readFromStream(ByteStream& stream, PatternRowSource& library)
{
    return readFromStream(stream, &library);
}

PatternLoad Pattern::readFromStream(ByteStream& stream, PatternRowSource* library)
{
    stream.readInt32(); // the record version: one layout so far
    const std::int16_t storedVelocityOffset = stream.readInt16();
    const std::int32_t storedLength = stream.readInt32();
    // Read fills a copy of the current state, so fields an older state lacks keep this pattern's
    // values.
    LibraryBrowseState storedState = browseState; // fields an old state lacks keep their values
    storedState.Read(stream);
    const std::int32_t inlineFlag = stream.readInt32();
    if (inlineFlag != 0 && inlineFlag != 1)
        throw StreamError("pattern record: inline flag " + std::to_string(inlineFlag) + ", not 0 or 1");

    // Everything so far sits in locals; a StreamError thrown up to here leaves the pattern as it
    // was.
    PatternLoad load;
    if (inlineFlag == 1) {
        PatternData decoded;
        try {
            decoded = PatternData::read(stream);
        } catch (const PatternDataError& e) {
            load.dataProblem = e.what();
        }
        clearDescriptions();
        data = std::move(decoded);
        missingFromLibrary = false;
    } else if (library != nullptr) {
        // The lookup works on a copy, so a LibraryError leaves *this unchanged.
        Pattern referenced = *this;
        load = referenced.readFromLibrary(*library, storedState.m_PatternID);
        *this = std::move(referenced);
    } else {
        clearDescriptions();
        data = PatternData{};
        patternName = kMissingPatternName;
        missingFromLibrary = true;
        load.found = false;
    }
    // The stored state replaces the one the lookup set, and its m_PatternID becomes the
    // identifier.
    browseState = std::move(storedState);
    velocityOffset = storedVelocityOffset;
    // Stored lengths of 0 or -1 are recomputed: an empty 3/4 pattern at division 240 gets 720.
    if (storedLength >= 1)
        length = storedLength;
    else
        computeLength();
    temporaryPatternIds().noteRead(id());
    return load;
}

// ---- names ------------------------------------------------------------------

namespace {

// The first character of a UTF-8 text, in capitals when it is a letter of
// the ASCII range (other scripts are shown as they are).
std::string firstCapital(std::string_view text)
{
    if (text.empty())
        return {};
    const auto lead = static_cast<unsigned char>(text.front());
    // ASCII letters are uppercased: "strum" gives "S".
    if (lead < 0x80)
        return std::string(1, static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - 'a' + 'A' : lead));
    std::size_t size = 1;
    // A multibyte lead is copied with its continuation bytes (10xxxxxx), four bytes at most.
    while (size < text.size() && size < 4 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        ++size;
    return std::string(text.substr(0, size));
}

std::string twoDigits(std::int32_t number)
{
    char buffer[16];
    // 7 gives "07"; 123 stays "123".
    std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(number));
    return buffer;
}

// The non-empty texts joined by ", " between `open` and `close`; nothing
// at all when every text is empty.
std::string bracketed(std::initializer_list<std::string_view> texts, std::string_view open, std::string_view close)
{
    std::string out;
    for (const std::string_view t : texts) {
        if (t.empty())
            continue;
        // The first non-empty text follows `open`, later ones ", ": {"Strum", "", "Volume 1"} with
        // " [" and "]" gives " [Strum, Volume 1]".
        out.append(out.empty() ? open : ", ").append(t);
    }
    return out.empty() ? out : out.append(close);
}

} // namespace

std::string Pattern::textureNumber() const
{
    // Texture "strum" and number 1 give "S01".
    return firstCapital(texture) + twoDigits(number);
}

std::string Pattern::shortName() const
{
    return textureNumber() + "_" + styleName;
}

std::string Pattern::nameWithPatternName() const
{
    return shortName() + "_(" + patternName + ")";
}

std::string Pattern::bankName() const
{
    return textureNumber() + "_(" + patternName + ")";
}

std::string Pattern::lyricName() const
{
    if (!data.name.empty())
        return data.name;
    // A pattern without a name or events gets an empty name.
    return data.hasEvents() ? kUnnamedPatternName : "";
}

std::string Pattern::listingName(PatternListing listing) const
{
    const std::string lyric = lyricName();
    // Identifiers that are not referenced show the lyric name in every listing.
    if (!isReferencedPatternID(id()))
        return lyric;
    switch (listing) {
    case PatternListing::LyricName:
        return lyric;
    case PatternListing::WithDescriptions:
        return lyric + bracketed({styleName, meterText, feel, texture, volume}, " [", "]");
    case PatternListing::StyleAndNumber:
        return styleName + "_" + textureNumber() + bracketed({texture, volume}, " [", "]");
    case PatternListing::TextureAndFeelFirst:
        return bracketed({texture, feel}, "[", "] ") + lyric;
    case PatternListing::WithPatternName:
        return patternName.empty() ? lyric : lyric + " (" + patternName + ")";
    }
    // Reached only for a value outside the listed enumerators.
    return lyric;
}

} // namespace ptx
