#pragma once
// Qt's key and mouse events in the model's terms. [ui]

#include "editor/model/KeyInput.h"

class QKeyEvent;

namespace ptx::editor {

KeyPress toKeyPress(const QKeyEvent& event);
std::uint8_t toModifiers(int qtModifiers);

} // namespace ptx::editor
