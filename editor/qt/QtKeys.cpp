/*
 * Turns Qt key events and modifier bits into the model's KeyPress and modifier flags, folding Qt's
 * separate key codes into the model's smaller set.
 */
#include "editor/qt/QtKeys.h"

#include <QKeyEvent>

namespace ptx::editor {

// Only Shift, Ctrl and Alt carry over; Meta and the keypad flag are dropped.
std::uint8_t toModifiers(int m)
{
    std::uint8_t out = NoModifier;
    if (m & Qt::ShiftModifier)
        out |= Shift;
    if (m & Qt::ControlModifier)
        out |= Ctrl;
    if (m & Qt::AltModifier)
        out |= Alt;
    return out;
}

KeyPress toKeyPress(const QKeyEvent& e)
{
    KeyPress k;
    k.modifiers = toModifiers(int(e.modifiers()));
    k.repeat = e.isAutoRepeat();
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    const int key = e.key();
    // A letter is always reported as its capital, and Shift stays visible only in the modifiers.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        k.key = Key::Letter;
        k.ch = static_cast<char>('A' + (key - Qt::Key_A));
        return k;
    }
    // Keypad digits skip this branch and end up as Other in the switch below.
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad) {
        k.key = Key::Digit;
        k.ch = static_cast<char>('0' + (key - Qt::Key_0));
        return k;
    }
    switch (key) {
    case Qt::Key_Tab: k.key = Key::Tab; break;
    // Qt reports Shift+Tab as Backtab; it becomes Tab with Shift added, so the model sees one key.
    case Qt::Key_Backtab: k.key = Key::Tab; k.modifiers |= Shift; break;
    case Qt::Key_Home: k.key = Key::Home; break;
    case Qt::Key_End: k.key = Key::End; break;
    case Qt::Key_Left: k.key = Key::Left; break;
    case Qt::Key_Right: k.key = Key::Right; break;
    case Qt::Key_Up: k.key = Key::Up; break;
    case Qt::Key_Down: k.key = Key::Down; break;
    case Qt::Key_PageUp: k.key = Key::PageUp; break;
    case Qt::Key_PageDown: k.key = Key::PageDown; break;
    case Qt::Key_Menu: k.key = Key::Application; break;
    case Qt::Key_Backspace: k.key = Key::Backspace; break;
    case Qt::Key_Delete: k.key = Key::Delete; break;
    case Qt::Key_Insert: k.key = Key::Insert; break;
    case Qt::Key_Return: k.key = Key::Enter; break;
    // Only Qt's Enter key with the keypad flag counts as KeypadEnter, while Return is always plain
    // Enter.
    case Qt::Key_Enter: k.key = keypad ? Key::KeypadEnter : Key::Enter; break;
    case Qt::Key_Escape: k.key = Key::Escape; break;
    case Qt::Key_Space: k.key = Key::Space; break;
    case Qt::Key_Slash: k.key = Key::Slash; break;
    case Qt::Key_Backslash: k.key = Key::Backslash; break;
    // Plus and minus count only on the keypad, and the main-row ones become Other.
    case Qt::Key_Plus: k.key = keypad ? Key::KeypadPlus : Key::Other; break;
    case Qt::Key_Minus: k.key = keypad ? Key::KeypadMinus : Key::Other; break;
    case Qt::Key_F1: k.key = Key::F1; break;
    case Qt::Key_F2: k.key = Key::F2; break;
    case Qt::Key_F5: k.key = Key::F5; break;
    case Qt::Key_F6: k.key = Key::F6; break;
    default: k.key = Key::Other; break;
    }
    return k;
}

} // namespace ptx::editor
