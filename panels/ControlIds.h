#pragma once
// ControlIds: what a control id of a parameter panel means. A control that
// edits a Knob carries the Knob's index in its id, so panels bind by id
// alone:
//   10000..11999  edits Knob id - 10000
//   12000..13999  a second control of Knob id - 12000 (the edit beside a trackbar)
//   14000..15999  save-preset button of preset-name Knob id - 14000
//   16000..17999  delete-preset button of preset-name Knob id - 16000
//    4000..4099   spin buttons;  4100..4199 colour swatches;  9002 the voice balance graph
// Help texts come from the string with the control's id (the second
// control of a Knob uses id - 2000, so both share the Knob's help text), and
// F1 opens the help topic of the panel's dialog. [any]

#include <cstdint>
#include <optional>
#include <string_view>

namespace ptx::control {

inline constexpr int kKnobFirst = 10000;
inline constexpr int kSecondFirst = 12000;
inline constexpr int kSaveFirst = 14000;
inline constexpr int kDeleteFirst = 16000;
inline constexpr int kRangeSize = 2000;
inline constexpr int kSpinFirst = 4000;
inline constexpr int kSpinLast = 4099;
inline constexpr int kSwatchFirst = 4100;
inline constexpr int kSwatchLast = 4199;
inline constexpr int kVoiceBalanceGraph = 9002;

// What a Knob control does for its Knob.
enum class Role : std::uint8_t { None, Knob, SecondKnob, SavePreset, DeletePreset };

struct Binding {
    Role role = Role::None;
    int knob = -1;
};

constexpr Binding bindingOf(int id) noexcept
{
    if (id >= kKnobFirst && id < kSecondFirst)
        return {Role::Knob, id - kKnobFirst};
    if (id >= kSecondFirst && id < kSaveFirst)
        return {Role::SecondKnob, id - kSecondFirst};
    if (id >= kSaveFirst && id < kDeleteFirst)
        return {Role::SavePreset, id - kSaveFirst};
    if (id >= kDeleteFirst && id < kDeleteFirst + kRangeSize)
        return {Role::DeletePreset, id - kDeleteFirst};
    return {};
}

// The Knob a control edits (the first two roles), or none.
constexpr std::optional<int> knobOf(int id) noexcept
{
    const Binding b = bindingOf(id);
    if (b.role == Role::Knob || b.role == Role::SecondKnob)
        return b.knob;
    return std::nullopt;
}

constexpr bool isSpin(int id) noexcept { return id >= kSpinFirst && id <= kSpinLast; }
constexpr bool isSwatch(int id) noexcept { return id >= kSwatchFirst && id <= kSwatchLast; }

// The string that holds a control's help text.
constexpr int helpStringId(int id) noexcept
{
    return id >= kSecondFirst && id < kSaveFirst ? id - 2000 : id;
}

// A help text split at its line break: the status-bar text before it, the
// tooltip after it (no line break: the whole text is both).
struct HelpText {
    std::string_view status;
    std::string_view tooltip;
};
constexpr HelpText splitHelpText(std::string_view text) noexcept
{
    const std::size_t cut = text.find('\n');
    if (cut == std::string_view::npos)
        return {text, text};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

// The help topic of a panel's dialog (F1), 0 when it has none.
constexpr std::int32_t helpContext(std::int32_t dialogId) noexcept
{
    switch (dialogId) {
    case 171: return 65538;
    case 172: return 65541;
    case 173:
    case 180: return 65540;
    case 174:
    case 179: return 65539;
    case 175: return 65543;
    case 176: return 65544;
    case 177:
    case 182: return 65542;
    case 183: return 65553;
    case 407: return 65551;
    default: return 0;
    }
}

// The colour of a swatch, 0xRRGGBB.
constexpr std::uint32_t swatchColour(int id) noexcept
{
    switch (id) {
    case 4101: return 0xFF8000; // orange
    case 4102: return 0xFFFFFF; // white
    case 4103: return 0x808000; // olive
    case 4104: return 0x00C000; // green
    case 4105: return 0x60C060; // light green
    case 4106: return 0xC0C000; // yellow
    default: return 0x000000;
    }
}

} // namespace ptx::control
