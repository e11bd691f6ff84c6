#pragma once
// The chart view's private clipboard and drag-and-drop formats: a fragment
// of chords ("PXSong format") or of pattern entries ("PXPattern format"),
// each item with its tick offset (240 per quarter) from the fragment's
// earliest item. Both are an int16 count, then per item the chord's record
// form or the pattern reference record, then the int32 offset.
//
// Readers treat the bytes as hostile (another program may have put anything
// on the clipboard under our format's name): a negative count, a negative
// offset or a short item is a StreamError. Bytes after the last item are
// ignored, as clipboard blocks may be rounded up in size. [ui]

#include "chords/Chord.h"
#include "strum/Pattern.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ptx {

class RhythmLibrary;

// The formats' names as registered with the clipboard, and their MIME types.
inline constexpr const char* kChordFragmentFormatName = "PXSong format";
inline constexpr const char* kPatternFragmentFormatName = "PXPattern format";
inline constexpr const char* kChordFragmentMimeType = "application/x-plektora-song";
inline constexpr const char* kPatternFragmentMimeType = "application/x-plektora-pattern";
// A fragment counts its items in an int16.
inline constexpr std::size_t kMaxFragmentItems = 32767;

// [ui] Throws std::length_error for more than kMaxFragmentItems items, and
// PatternDataError for a pattern whose data cannot be encoded.
std::vector<std::uint8_t> writeChordFragment(std::span<const std::pair<Chord, std::int32_t>> chords);
std::vector<std::uint8_t> writePatternFragment(std::span<const std::pair<Pattern, std::int32_t>> patterns);

// [ui] Throws StreamError for bytes that are no fragment.
std::vector<std::pair<Chord, std::int32_t>> readChordFragment(std::span<const std::uint8_t> bytes);
// [ui] References to library patterns are resolved in `library` (null: they
// read as missing). Throws StreamError, and LibraryError for a database error.
std::vector<std::pair<Pattern, std::int32_t>> readPatternFragment(std::span<const std::uint8_t> bytes,
                                                                  RhythmLibrary* library);

} // namespace ptx
