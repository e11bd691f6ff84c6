// A window that takes one drop, for the X tests of dragging out of the
// editor: it accepts a drag that offers files (text/uri-list), copies the
// first local file to <out> and writes its name to <out>.name, answers the
// copy action, and quits (exit 0). Without a drop it gives up after 60 s
// (exit 1).
//   plektora_test_drop_target <out> <x> <y>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DropTarget final : public QWidget {
public:
    explicit DropTarget(QString out) : out_(std::move(out))
    {
        setWindowTitle(QStringLiteral("DropTarget"));
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QList<QUrl> urls = event->mimeData()->urls();
        if (urls.isEmpty() || !urls.front().isLocalFile())
            return;
        const QString file = urls.front().toLocalFile();
        QFile::remove(out_);
        const bool copied = QFile::copy(file, out_);
        QFile name(out_ + QStringLiteral(".name"));
        if (name.open(QIODevice::WriteOnly))
            name.write(file.toUtf8());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QTimer::singleShot(200, qApp, [copied] { QCoreApplication::exit(copied ? 0 : 2); });
    }

private:
    QString out_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: plektora_test_drop_target <out> <x> <y>\n");
        return 2;
    }
    DropTarget window(QString::fromLocal8Bit(argv[1]));
    window.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 300, 200);
    window.show();
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}
