#pragma once
// The knob block: the Knob values of one storage mask as a little-endian
// record, the unit of every knob file and of the song state.
//
//   int32 version (1), int32 entry count, then per entry in table order:
//   uint32 knob code, uint8 kind, and an int32 value (numbers, choices) or an
//   int32 length and that many text bytes (preset names, texts; 0 = no text).
//
// Knobs are named by code so a block written by another version of the knob
// table stays readable: entries with unknown codes, with Knobs outside the
// reading mask, or whose stored kind does not fit the Knob (a text for a
// number) are read and dropped one by one. Numbers are clamped to the Knob's
// range. A preset-name entry selects its preset (or, with no text, resets the
// preset's group) through the knob set's preset link, so later entries of the
// same block still win over the preset's values.
//
// Reading treats the block as hostile: a count or a text length beyond the
// bounds below, a negative one, or an unknown kind byte is a StreamError, as
// is a short stream. Entries applied before the error stay applied. [ui]

#include "knobs/KnobMask.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ptx {

class ByteStream;
class KnobSet;

inline constexpr std::int32_t kKnobBlockVersion = 1;
// Far above the 958 rows of the table, low enough that a damaged count fails fast.
inline constexpr std::int32_t kMaxKnobBlockEntries = 1 << 16;
inline constexpr std::size_t kMaxKnobTextLength = 64 * 1024;

// One value as knob blocks and preset libraries store it: a number (kinds 0
// and 1) or a text (kinds 2 and 3; none is written as length 0).
struct StoredKnobValue {
    std::int32_t number = 0;
    std::optional<std::string> text;
    friend bool operator==(const StoredKnobValue&, const StoredKnobValue&) = default;
};

// [ui] The value a Knob of `knobs` holds, as it would be stored.
StoredKnobValue storedKnobValue(const KnobSet& knobs, int index);

// [ui] The kind byte of an entry; StreamError for a kind that does not exist.
KnobKind readKnobKind(ByteStream& in);
// [ui] A value of the given kind (texts bounded by kMaxKnobTextLength).
StoredKnobValue readKnobValue(ByteStream& in, KnobKind kind);
void writeKnobValue(ByteStream& out, KnobKind kind, const StoredKnobValue& value);

// [ui] Writes the Knobs of `knobs` that take part under `mask`. Throws StreamError.
void writeKnobBlock(ByteStream& out, const KnobSet& knobs, std::uint32_t mask);

// [ui] Reads a knob block into `knobs` (every applied value is counted and
// notified as a set). Throws StreamError on a short or damaged block; the
// entries read so far stay.
void readKnobBlock(ByteStream& in, KnobSet& knobs, std::uint32_t mask);

// [ui] The same, but `knobs` changes only when the block was read whole:
// it is read into a stand-in first, then the very bytes it took are applied.
void readKnobBlockWhole(ByteStream& in, KnobSet& knobs, std::uint32_t mask);

} // namespace ptx
