#pragma once
// KnobBinding: how a panel's controls show a Knob and read it back — the
// rules every control class follows, without any toolkit:
//   - a trackbar steps by a size that suits its range;
//   - an edit shows the number, or for a note Knob the note name ("C3" is
//     middle C, 60; a negative value shows nothing), and reads back what was
//     typed: a number (beyond 32 bits it is clamped, never wrapped), a note
//     name, or for text that is no number 0 with the field rewritten; a lone
//     "-" is ignored;
//   - the edit keys step the Knob: Enter 0, Page Up/Down ±10 (an octave, ±12,
//     for a note Knob), Home +32767 and End −32768 (so clamping gives the
//     maximum and the minimum), Up/Down and the keypad's + and − ±1;
//   - a control is enabled when the Knob's switches above it are on (the
//     dependency rule) and its availability bits suit the panel's mode.
// [any] unless a function says otherwise.

#include "knobs/KnobInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class KnobCatalog;
class KnobSet;

// ---- Trackbars ------------------------------------------------------------------

struct TrackbarSteps {
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t step = 1; // tick frequency and page size
    std::int32_t line = 0; // arrow keys: step / 10
};

std::int32_t trackbarStep(std::int32_t min, std::int32_t max) noexcept;
TrackbarSteps trackbarSteps(const KnobInfo& info) noexcept;

// ---- Note names ---------------------------------------------------------------------

// C, C#, ... B for value mod 12, then the octave value / 12 - 2; empty for a
// negative value.
std::string noteNameText(std::int32_t value);

// A typed note name: empty gives `min`; a letter A..G (either case), then
// "#" (+1) or "b" (−1), gives semitone + 24, then an optional "-" and one
// digit n add (or take) 12n, and without a digit 60 is added ("C" is 84);
// digits with an optional leading "-" are a number; anything else is 24.
std::int32_t parseNoteName(std::string_view text, std::int32_t min) noexcept;

// ---- Edits ------------------------------------------------------------------------------

// What an edit shows for a value.
std::string editText(const KnobInfo& info, std::int32_t value);

// What an edit's text reads as.
struct EditReading {
    bool ignored = false;   // a lone "-": nothing is set
    std::int32_t value = 0;
    bool rewrite = false;   // the text was no number: the field shows the value again
};
EditReading readEditText(const KnobInfo& info, std::string_view text) noexcept;

// The keys an edit turns into steps.
enum class EditKey : std::uint8_t { Enter, PageUp, PageDown, Home, End, Up, Down, KeypadPlus, KeypadMinus };
constexpr int editKeyStep(EditKey key) noexcept
{
    switch (key) {
    case EditKey::Enter: return 0;
    case EditKey::PageUp: return 10;
    case EditKey::PageDown: return -10;
    case EditKey::Home: return 32767;
    case EditKey::End: return -32768;
    case EditKey::Up:
    case EditKey::KeypadPlus: return 1;
    case EditKey::Down:
    case EditKey::KeypadMinus: return -1;
    }
    return 0;
}

// The value a control's reading plus a step comes to before the Knob clamps
// it: a step of ±10 is an octave for a note Knob; the sum saturates at the
// 32-bit limits.
std::int32_t steppedValue(const KnobInfo& info, std::int32_t value, int step) noexcept;

// ---- Choices ------------------------------------------------------------------------------

struct ComboItem {
    std::string text;
    std::int32_t data = 0; // the value it stands for
};

// The items of a Knob's combo box: its item source when it has one, else
// one item per value from min to max (the choice's name, or the number for
// a value without one).
std::vector<ComboItem> comboItems(const KnobInfo& info);

// The item a value selects: by item data for a Knob with an item source,
// else item value - min; -1 when none.
int comboIndexOf(const KnobInfo& info, const std::vector<ComboItem>& items, std::int32_t value) noexcept;

// The value an item stands for.
std::int32_t comboValueOf(const KnobInfo& info, const std::vector<ComboItem>& items, int index) noexcept;

// ---- Enabled state ----------------------------------------------------------------------

// [ui] The dependency rule over `values`, and the availability bits: a mode
// with bits in its low nibble needs a Knob with bits in the low nibble, one
// with bits in its high nibble a Knob with bits in the high nibble. The
// editor's panels use mode 0, which never disables a control.
bool controlEnabled(const KnobSet& values, int index, std::uint8_t mode = 0);
bool availableInMode(const KnobInfo& info, std::uint8_t mode) noexcept;

} // namespace ptx
