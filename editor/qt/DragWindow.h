#pragma once
// DragWindow: the small window of "Drag'n'Drop MIDI" (dialog 233). It
// shows the program's icon and "Drag from here to a MIDI track of your
// host."; dragging from it offers the rendered song file (text/uri-list
// and audio/midi) with the copy action only, once the mouse has moved half
// the system's drag distance both across and down with a button held. A
// drop that succeeded hides the window; a refused one leaves it. [ui]

#include <QWidget>

#include <filesystem>

namespace ptx::editor {

inline constexpr const char* kDragWindowText = "Drag from here to a MIDI track of your host.";

class DragWindow final : public QWidget {
public:
    explicit DragWindow(QWidget* parent = nullptr);
    // The file the window offers.
    void setFile(const std::filesystem::path& file);
    const std::filesystem::path& file() const noexcept { return file_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::filesystem::path file_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace ptx::editor
