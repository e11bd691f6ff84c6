#pragma once
// Keys and mouse buttons as the editor model sees them: the Qt layer turns
// its events into these, so every decision about a key is made (and tested)
// without a window. [any]

#include "editor/model/Geometry.h"

#include <cstdint>

namespace ptx::editor {

enum Modifier : std::uint8_t { NoModifier = 0, Shift = 1, Ctrl = 2, Alt = 4 };

enum class Key : std::uint8_t {
    None,
    Tab,
    Home,
    End,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Application, // the context-menu key
    Backspace,
    Delete,
    Insert,
    Enter,       // the main Enter key
    KeypadEnter,
    Escape,
    Space,
    Slash,
    Backslash,
    KeypadPlus,
    KeypadMinus,
    F1,
    F2,
    F5,
    F6,
    Letter,      // A..Z in `ch` (upper case)
    Digit,       // 0..9 in `ch`
    Other,
};

struct KeyPress {
    Key key = Key::None;
    char ch = 0;
    std::uint8_t modifiers = NoModifier;
    bool repeat = false; // auto-repeat of a held key

    constexpr bool shift() const noexcept { return (modifiers & Shift) != 0; }
    constexpr bool ctrl() const noexcept { return (modifiers & Ctrl) != 0; }
    constexpr bool alt() const noexcept { return (modifiers & Alt) != 0; }
    constexpr bool isLetter(char c) const noexcept { return key == Key::Letter && ch == c; }
    constexpr bool isDigit(char c) const noexcept { return key == Key::Digit && ch == c; }
};

enum class MouseButton : std::uint8_t { Left, Right, Middle };

struct MouseEvent {
    Point at; // content coordinates
    MouseButton button = MouseButton::Left;
    std::uint8_t modifiers = NoModifier;
};

// [any] Whether the editor keeps a key or hands it on to the host's window:
// it keeps every key typed with Ctrl, the letters A..G, O and P, Tab, Esc,
// Delete, the keypad + and -, slash, backslash and the main Enter, and the
// keys its focused control acts on (`consumed`); Alt chords and the rest,
// the space bar first of all, go on so the host's own shortcuts work.
constexpr bool editorKeepsKey(const KeyPress& k, bool consumed) noexcept
{
    if (k.alt())
        return false;
    if (k.ctrl())
        return true;
    if (k.key == Key::Letter)
        return (k.ch >= 'A' && k.ch <= 'G') || k.ch == 'O' || k.ch == 'P' || consumed;
    switch (k.key) {
    case Key::Tab:
    case Key::Escape:
    case Key::Delete:
    case Key::KeypadPlus:
    case Key::KeypadMinus:
    case Key::Slash:
    case Key::Backslash:
    case Key::Enter:
        return true;
    case Key::Space:
    case Key::KeypadEnter:
        return false;
    default:
        return consumed;
    }
}

} // namespace ptx::editor
