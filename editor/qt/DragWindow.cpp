/*
 * A small always-on-top tool window from which the chosen file is dragged out. A press records its
 * point. The first move past half the drag distance on both axes starts a copy-only QDrag offering
 * the file's URL, plus its contents as audio/midi when the file is small enough. A completed copy
 * hides the window.
 */
#include "editor/qt/DragWindow.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>

namespace ptx::editor {

namespace {
// 8 << 20 is 8,388,608 bytes.
constexpr qint64 kMaxOfferedBytes = 8 << 20; // a song file larger than this goes by its name only
}

DragWindow::DragWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("DragWindow"));
    setWindowTitle(QStringLiteral("Plektora"));
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
    row->addWidget(icon);
    auto* text = new QLabel(QString::fromLatin1(kDragWindowText), this);
    text->setObjectName(QStringLiteral("DragWindowText"));
    row->addWidget(text, 1);
    setCursor(Qt::OpenHandCursor);
}

void DragWindow::setFile(const std::filesystem::path& file) { file_ = file; }

void DragWindow::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    pressedAt_ = event->position().toPoint();
}

void DragWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || event->buttons() == Qt::NoButton || file_.empty())
        return;
    const QPoint moved = event->position().toPoint() - pressedAt_;
    const int half = QApplication::startDragDistance() / 2;
    // With a drag distance of 10 the half is 5: a move of (6, 3) keeps waiting, while (6, 5)
    // starts the drag.
    if (std::abs(moved.x()) < half || std::abs(moved.y()) < half)
        return;
    // Cleared first, so one press starts at most one drag.
    pressed_ = false;
    auto* data = new QMimeData;
    const QString path = QString::fromStdString(file_.string());
    data->setUrls({QUrl::fromLocalFile(path)});
    QFile file(path);
    // A missing file has size 0 and fails to open, so only its URL is offered.
    if (file.size() <= kMaxOfferedBytes && file.open(QIODevice::ReadOnly))
        data->setData(QStringLiteral("audio/midi"), file.readAll());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (drag->exec(Qt::CopyAction) == Qt::CopyAction)
        hide();
}

} // namespace ptx::editor
