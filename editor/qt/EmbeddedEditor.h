#pragma once
// The Qt editor inside a host's window, by the recipe that works in real
// hosts (a plain Xlib host, a Qt host, a GTK host that calls from another
// thread):
//   - one QApplication per process: a host's own qApp is reused only when it
//     is a QApplication on xcb; else ours is made (never deleted) after
//     DISPLAY is probed with xcb_connect (a QApplication without a display
//     aborts the whole host), with QT_NO_GLIB=1 (Qt's GLib loop deadlocks a
//     GTK host on the first key), QT_ENABLE_HIGHDPI_SCALING=0 (rectangles
//     are device pixels) and "-platform xcb" (hosts may set
//     QT_QPA_PLATFORM to wayland or offscreen); every Qt call stays on the
//     thread that made it;
//   - the editor is a parentless native widget whose window is parented to
//     QWindow::fromWinId(host window), sized to the reported rectangle;
//   - a mouse press gives our window the keyboard focus (xcb_set_input_focus;
//     inside Qtractor no key arrives otherwise); keys nobody takes go on to
//     the host's window as key events;
//   - effEditIdle pumps Qt's events (5 ms) only when no Qt event loop runs
//     on the thread (inside a Qt host it does nothing);
//   - closing deletes the widgets, then the foreign window, then makes one X
//     round trip (hosts destroy their window right after).
// The editor follows the host window's size. [ui]

#include "editor/model/Dialogs.h"
#include "plugin/EditorWindow.h"

namespace ptx::editor {

// [ui] The factory Plektora.so gives the plug-in.
std::unique_ptr<EditorWindow> makeEmbeddedEditor(void* parent, const EditorContext& context);

// [ui] The dialogs of the editor opened last and still open (null when
// none): the plug-in's messages go there instead of stderr while it is.
Dialogs* activeEditorDialogs() noexcept;

// [ui] Whether this process can show the editor: a usable qApp exists or
// can be made. Reports why not on stderr the first time.
bool ensureQtApplication();

} // namespace ptx::editor
