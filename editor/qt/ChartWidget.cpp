/*
 * A scroll area that forwards Qt input to the ChartViewModel in content coordinates and carries
 * out the Effects each model call returns. apply does the scrolling and repainting itself and
 * passes the rest to the hooks. Painting asks the model for a draw list of just the dirty content
 * rectangle and draws it into a pixmap, then makes one copy to the viewport. The scroll-bar values
 * are the offset between viewport and content points, so toContent and toViewport depend on them.
 * A timer scrolls the view while an entry is resized with the mouse outside an inset border.
 */
#include "editor/qt/ChartWidget.h"

#include "editor/model/CommandCatalog.h"
#include "editor/qt/DrawListPainter.h"
#include "editor/qt/QtKeys.h"
#include "editor/qt/QtTextMetrics.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolTip>

namespace ptx::editor {

namespace {
constexpr int kDragScrollInterval = 50; // milliseconds, the usual "DragScrollInterval"
constexpr int kDragScrollInset = 11;    // pixels inside the edge where scrolling starts
// Pixels scrolled per timer tick on each axis the mouse is past, about 320 pixels a second at the
// 50 ms interval.
constexpr int kDragScrollStep = 16;
} // namespace

ChartWidget::ChartWidget(ChartViewModel& model, const QtTextMetrics& fonts, ChartWidgetHooks hooks, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), fonts_(fonts), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("ChartView"));
    setFocusPolicy(Qt::StrongFocus);
    // With tracking on, mouseMoveEvent also arrives with no button held, so the model sees hover
    // moves with left false.
    viewport()->setMouseTracking(true);
    // paintEvent covers every dirty pixel with its pixmap, so Qt need not erase the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setSingleStep(16);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    scrollTimer_.setInterval(kDragScrollInterval);
    connect(&scrollTimer_, &QTimer::timeout, this, [this] { autoScroll(); });
}

// Example: with horizontal scroll 0 and vertical scroll 300, viewport point (10, 20) is content
// point (10, 320); toViewport subtracts the same offsets.
Point ChartWidget::toContent(QPoint p) const
{
    return {p.x() + horizontalScrollBar()->value(), p.y() + verticalScrollBar()->value()};
}

QRect ChartWidget::toViewport(const Rect& r) const
{
    return QRect(r.left - horizontalScrollBar()->value(), r.top - verticalScrollBar()->value(), r.width(), r.height());
}

QImage ChartWidget::render(const Rect& content) const
{
    // A zero-sized rectangle would give a null image, so each side is at least one pixel.
    QImage image(std::max(1, content.width()), std::max(1, content.height()), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.translate(-content.left, -content.top);
    paintDrawList(painter, model_.paint(content), fonts_);
    return image;
}

void ChartWidget::paintEvent(QPaintEvent* event)
{
    const QRect dirty = event->rect();
    const Point origin = toContent(dirty.topLeft());
    const Rect content = Rect::fromSize(origin.x, origin.y, dirty.width(), dirty.height());
    // Off screen first: the invalid rectangle only, then one copy.
    QPixmap pixmap(dirty.size());
    {
        QPainter off(&pixmap);
        // Example: a 100 by 50 dirty rectangle at (10, 20) with vertical scroll 300 is content
        // (10, 320); translating by (−10, −320) puts that content point at the pixmap's origin.
        off.translate(-content.left, -content.top);
        paintDrawList(off, model_.paint(content), fonts_);
    }
    QPainter screen(viewport());
    screen.drawPixmap(dirty.topLeft(), pixmap);
}

void ChartWidget::updateScrollBars()
{
    const Size content = model_.contentSize();
    const QSize view = viewport()->size();
    // The range is how far the content overhangs the viewport. Content 1200 high in a 500-pixel
    // viewport gives 0..700 with a page step of 500; content smaller than the view gives 0..0.
    horizontalScrollBar()->setRange(0, std::max(0, content.width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void ChartWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The model is resized before the ranges are set, so updateScrollBars reads the content size
    // the model reports for the new viewport.
    model_.resize({viewport()->width(), viewport()->height()});
    updateScrollBars();
    viewport()->update();
}

void ChartWidget::apply(const Effects& fx)
{
    if (fx.relayout) {
        model_.relayout();
        updateScrollBars();
    }
    if (fx.reveal) {
        const Rect r = *fx.reveal;
        QScrollBar* v = verticalScrollBar();
        QScrollBar* h = horizontalScrollBar();
        // Scrolls the least that brings the rectangle into view. With a 400-pixel viewport at
        // value 100, a rectangle whose bottom is 600 moves the value to 200; a rectangle already
        // visible leaves it where it is.
        if (r.top < v->value())
            v->setValue(r.top);
        else if (r.bottom > v->value() + viewport()->height())
            v->setValue(r.bottom - viewport()->height());
        if (r.left < h->value())
            h->setValue(r.left);
        else if (r.right > h->value() + viewport()->width())
            h->setValue(r.right - viewport()->width());
    }
    if (fx.scrollBy != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + fx.scrollBy); // clamped to the chart
    // A relayout always repaints the whole viewport; otherwise only the repaint rectangle,
    // converted to viewport coordinates, is invalidated.
    if (fx.repaintAll || fx.relayout)
        viewport()->update();
    else if (!fx.repaint.empty())
        viewport()->update(toViewport(fx.repaint));
    // Each effect goes to its hook only when that hook is set; without one the effect is dropped.
    for (const Audition& a : fx.auditions)
        if (hooks_.audition)
            hooks_.audition(a);
    if (fx.locate && hooks_.locate)
        hooks_.locate(*fx.locate);
    if (fx.status && hooks_.status)
        hooks_.status(*fx.status);
    if (fx.command && hooks_.command)
        hooks_.command(*fx.command);
    if (fx.tooltip)
        QToolTip::showText(QCursor::pos(), QString::fromStdString(*fx.tooltip), this);
    if (fx.pointer)
        viewport()->setCursor(*fx.pointer == Effects::Pointer::SizeWestEast ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // Menus, edits, drag starts and keyboard chords go to the other hook once, as the whole
    // Effects, however many of them are present.
    if (hooks_.other && (fx.menu || fx.edit || fx.dragStart || fx.keyboardChord))
        hooks_.other(fx);
}

void ChartWidget::keyPressEvent(QKeyEvent* event)
{
    const KeyPress key = toKeyPress(*event);
    // An accelerator from the catalog bypasses the model and becomes a command at the model's
    // cursor. The event stays accepted even when no command hook is set.
    if (const auto command = CommandCatalog::acceleratorFor(key)) {
        if (hooks_.command)
            hooks_.command({*command, model_.cursor()});
        return;
    }
    const Effects fx = model_.keyDown(key);
    apply(fx);
    if (!fx.handled)
        event->ignore(); // the parent hands it on
}

void ChartWidget::keyReleaseEvent(QKeyEvent* event)
{
    const Effects fx = model_.keyUp(toKeyPress(*event));
    apply(fx);
    if (!fx.handled)
        event->ignore();
}

MouseEvent ChartWidget::mouse(const QMouseEvent& e) const
{
    MouseEvent m;
    m.at = toContent(e.position().toPoint());
    // Any button other than right or middle counts as left, including no button at all.
    m.button = e.button() == Qt::RightButton ? MouseButton::Right : e.button() == Qt::MiddleButton ? MouseButton::Middle : MouseButton::Left;
    m.modifiers = toModifiers(int(e.modifiers()));
    return m;
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    apply(model_.mouseDown(mouse(*event)));
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Stopped before the model sees the release, so auto-scroll cannot outlive the drag.
    scrollTimer_.stop();
    apply(model_.mouseUp(mouse(*event)));
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) { apply(model_.mouseDoubleClick(mouse(*event))); }

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    MouseEvent m = mouse(*event);
    const bool left = event->buttons() & Qt::LeftButton;
    // The model is told right only when the right button is held without the left; the left flag
    // passed on says whether a left drag is under way.
    m.button = !left && (event->buttons() & Qt::RightButton) ? MouseButton::Right : MouseButton::Left;
    lastMouse_ = event->position().toPoint();
    const Effects fx = model_.mouseMove(m, left);
    // Only a resize drag scrolls the view. The timer runs while the mouse is within
    // kDragScrollInset pixels of an edge or outside the viewport, and stops once the mouse is back
    // inside.
    if (fx.edit && fx.edit->kind == EditRequest::Kind::ResizeMove) {
        const QRect inner = viewport()->rect().adjusted(kDragScrollInset, kDragScrollInset, -kDragScrollInset, -kDragScrollInset);
        if (!inner.contains(lastMouse_))
            scrollTimer_.start();
        else
            scrollTimer_.stop();
    }
    apply(fx);
}

void ChartWidget::autoScroll()
{
    const QRect inner = viewport()->rect().adjusted(kDragScrollInset, kDragScrollInset, -kDragScrollInset, -kDragScrollInset);
    // The timer also stops itself when the mouse is back inside or the left button is no longer
    // down, whichever event ended the drag.
    if (inner.contains(lastMouse_) || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        scrollTimer_.stop();
        return;
    }
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (lastMouse_.x() < inner.left())
        h->setValue(h->value() - kDragScrollStep);
    else if (lastMouse_.x() > inner.right())
        h->setValue(h->value() + kDragScrollStep);
    if (lastMouse_.y() < inner.top())
        v->setValue(v->value() - kDragScrollStep);
    else if (lastMouse_.y() > inner.bottom())
        v->setValue(v->value() + kDragScrollStep);
    // The entry's end follows the mouse over the chart that scrolled under it.
    MouseEvent m;
    // The point is clamped into the viewport, so the model sees the edge the chart scrolled under
    // rather than a point beyond it.
    m.at = toContent(QPoint(std::clamp(lastMouse_.x(), 0, viewport()->width() - 1),
                            std::clamp(lastMouse_.y(), 0, viewport()->height() - 1)));
    apply(model_.mouseMove(m, true));
}

void ChartWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Without an admits hook every drag is refused.
    if (hooks_.admits && event->mimeData() != nullptr && hooks_.admits(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChartWidget::dragMoveEvent(QDragMoveEvent* event)
{
    // Acceptance is decided anew at each position: only a slot or a track takes a drop, so the
    // pointer shows refusal elsewhere.
    const HitResult hit = model_.hitTest(toContent(event->position().toPoint()));
    if (hit.kind == HitResult::Kind::Slot || hit.kind == HitResult::Kind::Track)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChartWidget::dropEvent(QDropEvent* event)
{
    if (!hooks_.dropped || event->mimeData() == nullptr) {
        event->ignore();
        return;
    }
    const bool fromHere = event->source() == this;
    if (hooks_.dropped(*event->mimeData(), toContent(event->position().toPoint()), fromHere)) {
        // A move inside the view is done here; the source must not delete again.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Tab belongs to the chart (next chord), not to the focus chain.
bool ChartWidget::focusNextPrevChild(bool) { return false; }

bool ChartWidget::event(QEvent* event)
{
    // QWidget::event would use Tab and Backtab to move focus before keyPressEvent saw them, so
    // they are routed to keyPressEvent here and reported as handled.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

} // namespace ptx::editor
