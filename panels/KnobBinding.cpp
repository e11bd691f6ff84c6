/*
 * Converts between Knob values and what toolkit-free panel controls show or accept. It covers
 * trackbar step sizes taken from a range, note-name text in both directions, reading edit text and
 * turning edit keys into steps, combo item lists with index and value mapping, and the enabled
 * test. Every function is free and stateless and reads only a KnobInfo's range, kind, panel flags
 * and item source. Results saturate at the 32-bit limits and are not clamped into the Knob's range
 * here. A caller builds a combo's list once with comboItems and passes that same list to
 * comboIndexOf and comboValueOf.
 */
#include "panels/KnobBinding.h"

#include "knobs/KnobCatalog.h"
#include "knobs/KnobSet.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ptx {

namespace {

// Indexed by value mod 12, so index 0 is C and index 11 is B.
constexpr std::array<const char*, 12> kNoteNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// A combo box lists at most this many numbers; a wider range wants an edit.
constexpr std::int64_t kMaxNumberItems = 1000;

// Widening first lets callers add or subtract in 64 bits and then squeeze back, e.g. INT32_MAX +
// 32767 gives INT32_MAX rather than wrapping to a negative.
std::int32_t saturate(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }


// Optional sign, then digits and nothing else; beyond 32 bits the value
// saturates (long digit strings never overflow).
std::optional<std::int32_t> wholeNumber(std::string_view text, bool allowPlus) noexcept
{
    bool negative = false;
    // A '+' sign is accepted only when allowPlus is set; note parsing passes false, so "+5" there
    // is not a number.
    if (!text.empty() && (text.front() == '-' || (allowPlus && text.front() == '+'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A bare sign with no digits after it is not a number.
    if (text.empty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        // Capping the magnitude at 2^40 keeps the 64-bit accumulator from overflowing on any
        // length of digits, and the cap is still above the 32-bit range, so saturate turns
        // "99999999999" into INT32_MAX and "-99999999999" into INT32_MIN.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    return saturate(negative ? -magnitude : magnitude);
}

// Only natural notes are listed; -1 tells parseNoteName that the text does not start with a note
// letter.
int semitoneOf(char letter) noexcept
{
    switch (letter) {
    case 'C': case 'c': return 0;
    case 'D': case 'd': return 2;
    case 'E': case 'e': return 4;
    case 'F': case 'f': return 5;
    case 'G': case 'g': return 7;
    case 'A': case 'a': return 9;
    case 'B': case 'b': return 11;
    default: return -1;
    }
}

} // namespace

// ---- Trackbars ------------------------------------------------------------------

std::int32_t trackbarStep(std::int32_t min, std::int32_t max) noexcept
{
    // The span is computed in 64 bits because max - min can exceed INT32_MAX for a full-range
    // Knob.
    const std::int64_t span = std::int64_t{max} - min;
    if (span >= 5000)
        return 500;
    if (span >= 999)
        return 100;
    if (span >= 500)
        return 50;
    if (span >= 200)
        return 20;
    // This test comes after the span tests, so 0..127 gives 16, but -128..127 (span 255) already
    // returned 20.
    if (max == 127)
        return 16;
    // For example 0..15 steps by 1, 0..30 by 5 and 0..100 by 10.
    if (span < 20)
        return 1;
    if (span < 50)
        return 5;
    return 10;
}

TrackbarSteps trackbarSteps(const KnobInfo& info) noexcept
{
    const std::int32_t step = trackbarStep(info.min, info.max);
    return {info.min, info.max, step, step / 10};
}

// ---- Note names ---------------------------------------------------------------------

std::string noteNameText(std::int32_t value)
{
    if (value < 0)
        return {};
    // For example 61 gives "C#" plus 61 / 12 - 2 = 3, so "C#3"; 0 gives "C-2".
    return std::string(kNoteNames[std::size_t(value % 12)]) + std::to_string(value / 12 - 2);
}

std::int32_t parseNoteName(std::string_view text, std::int32_t min) noexcept
{
    if (text.empty())
        return min;
    const int semitone = semitoneOf(text.front());
    // Text that is not a note letter falls back to a plain number, and anything else gives 24,
    // which is C0.
    if (semitone < 0) {
        if (const auto number = wholeNumber(text, false))
            return *number;
        return 24;
    }
    std::size_t i = 1;
    // The +24 offset matches noteNameText's octave of value / 12 - 2, so "C0" reads as 24.
    int base = semitone + 24;
    if (i < text.size() && text[i] == '#') {
        ++base;
        ++i;
    } else if (i < text.size() && text[i] == 'b') {
        --base;
        ++i;
    }
    // A '-' before the octave digit selects a negative octave: "C-1" is 24 - 12 = 12.
    const bool below = i < text.size() && text[i] == '-';
    if (below)
        ++i;
    // Only one digit is read, so "C10" reads as octave 1 (36); anything after that digit is
    // ignored.
    if (i < text.size() && isDigit(text[i])) {
        const int octaves = text[i] - '0';
        return below ? base - 12 * octaves : base + 12 * octaves;
    }
    // A note letter with no octave digit is placed five octaves up, e.g. "A" gives 9 + 24 + 60 =
    // 93.
    return base + 60;
}

// ---- Edits ------------------------------------------------------------------------------

std::string editText(const KnobInfo& info, std::int32_t value)
{
    if ((info.panel & kPanelNoteName) != 0)
        return noteNameText(value);
    return std::to_string(value);
}

EditReading readEditText(const KnobInfo& info, std::string_view text) noexcept
{
    // Surrounding whitespace is trimmed before the checks, so " - " is treated like a lone "-".
    const std::string_view t = trimmed(text);
    // A lone "-" is usually a negative number still being typed, so it sets nothing.
    if (t == "-")
        return {true, 0, false};
    // Note Knobs never ask for a rewrite: any text reads as some value through parseNoteName.
    if ((info.panel & kPanelNoteName) != 0)
        return {false, parseNoteName(t, info.min), false};
    if (const auto number = wholeNumber(t, true))
        return {false, *number, false};
    // Non-numeric text reads as 0 and asks the caller to show the stored value again.
    return {false, 0, true};
}

std::int32_t steppedValue(const KnobInfo& info, std::int32_t value, int step) noexcept
{
    // Only exactly ±10, the page keys' step, becomes an octave; spin steps of other sizes pass
    // through unchanged.
    if ((info.panel & kPanelNoteName) != 0 && (step == 10 || step == -10))
        step = step > 0 ? 12 : -12;
    // For example, End's -32768 added to a value of -5 is -32773, which stays in range here; the
    // Knob then clamps it to its minimum.
    return saturate(std::int64_t{value} + step);
}

// ---- Choices ------------------------------------------------------------------------------

std::vector<ComboItem> comboItems(const KnobInfo& info)
{
    // The item source is called on each build, and the names are moved out of its returned list.
    if (info.itemSource != nullptr) {
        std::vector<ComboItem> items;
        for (KnobItem& item : info.itemSource())
            items.push_back({std::move(item.name), item.value});
        return items;
    }
    std::vector<ComboItem> items;
    // Text Knobs offer no numeric items, so their combos start empty.
    if (isTextKind(info.kind))
        return items;
    // The list stops at kMaxNumberItems, e.g. 0..5000 lists 0..999 only; if max is below min, no
    // items are listed.
    const std::int64_t last = std::min<std::int64_t>(info.max, std::int64_t{info.min} + kMaxNumberItems - 1);
    for (std::int64_t v = info.min; v <= last; ++v) {
        const auto value = static_cast<std::int32_t>(v);
        // Only Choice Knobs look up names, and an empty name falls back to the number.
        const std::string_view name = info.kind == KnobKind::Choice ? choiceName(info, value) : std::string_view();
        items.push_back({name.empty() ? std::to_string(value) : std::string(name), value});
    }
    return items;
}

int comboIndexOf(const KnobInfo& info, const std::vector<ComboItem>& items, std::int32_t value) noexcept
{
    // With an item source, values need not be contiguous, so the list is searched by data.
    if (info.itemSource != nullptr) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].data == value)
                return int(i);
        return -1;
    }
    // Without an item source, item i holds value min + i; a value outside the listed items (for
    // example beyond the 1000-item cap) gives -1.
    const std::int64_t index = std::int64_t{value} - info.min;
    return index >= 0 && index < std::int64_t(items.size()) ? int(index) : -1;
}

std::int32_t comboValueOf(const KnobInfo& info, const std::vector<ComboItem>& items, int index) noexcept
{
    // An out-of-range index from an item-source list falls back to the Knob's minimum.
    if (info.itemSource != nullptr)
        return index >= 0 && std::size_t(index) < items.size() ? items[std::size_t(index)].data : info.min;
    // For example, with min -12, index 3 gives -9.
    return saturate(std::int64_t{index} + info.min);
}

// ---- Enabled state ----------------------------------------------------------------------

bool availableInMode(const KnobInfo& info, std::uint8_t mode) noexcept
{
    // Only the low byte of the panel flags carries availability bits.
    const unsigned bits = unsigned(info.panel) & 0xFFu;
    // Each nibble is tested on its own: mode 0x01 with bits 0x20 fails because the Knob has no
    // low-nibble bit; mode 0 passes every Knob.
    if ((mode & 0x0Fu) != 0 && (bits & 0x0Fu) == 0)
        return false;
    if ((mode & 0xF0u) != 0 && (bits & 0xF0u) == 0)
        return false;
    return true;
}

bool controlEnabled(const KnobSet& values, int index, std::uint8_t mode)
{
    const KnobCatalog& catalog = values.catalog();
    // An index without a catalog row is treated as a disabled control.
    if (catalog.rowOfIndex(index) < 0)
        return false;
    // The dependency rule reads the other Knobs' current values from `values` through this
    // callback.
    return catalog.isEnabled(index, [&](int i) { return values.value(i); }) && availableInMode(catalog.info(index), mode);
}

} // namespace ptx
