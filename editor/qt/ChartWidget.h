#pragma once
// ChartWidget: the chart view's window. A scroll area whose viewport paints
// the invalid rectangle off screen (a pixmap of just that rectangle, then
// one copy), and which hands every key and click to the ChartViewModel and
// carries out the Effects it answers. Keys the model does not take are left
// to the parent (the editor hands them on to the host). [ui]

#include "editor/model/ChartViewModel.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>

class QMimeData;

namespace ptx::editor {

class QtTextMetrics;

// What the widget cannot do alone: play, locate, show, route.
struct ChartWidgetHooks {
    std::function<void(const Audition&)> audition;
    std::function<void(ChartPosition)> locate;
    std::function<void(const std::string&)> status;
    std::function<void(const CommandRequest&)> command;
    std::function<void(const Effects&)> other; // menus, edits, drags, keyboard chords
    // Drops: whether a drag offers something, and the drop at a content point.
    std::function<bool(const QMimeData&)> admits;
    std::function<bool(const QMimeData&, Point, bool fromThisView)> dropped;
};

class ChartWidget final : public QAbstractScrollArea {
public:
    ChartWidget(ChartViewModel& model, const QtTextMetrics& fonts, ChartWidgetHooks hooks, QWidget* parent = nullptr);

    ChartViewModel& model() noexcept { return model_; }
    // Carries out what the model answered.
    void apply(const Effects& fx);
    // Content coordinates of a viewport point, and back.
    Point toContent(QPoint p) const;
    QRect toViewport(const Rect& r) const;
    // Paints a content rectangle into an image (the off-screen step alone).
    QImage render(const Rect& content) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateScrollBars();
    MouseEvent mouse(const QMouseEvent& e) const;
    void autoScroll();

    ChartViewModel& model_;
    const QtTextMetrics& fonts_;
    ChartWidgetHooks hooks_;
    // While an entry is resized and the mouse is outside, the view scrolls
    // toward it every "DragScrollInterval".
    QTimer scrollTimer_;
    QPoint lastMouse_;
};

} // namespace ptx::editor
