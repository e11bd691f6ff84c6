/*
 * Embeds the Qt editor in an X11 window owned by a plug-in host. ensureQtApplication reuses a
 * suitable QApplication or makes one and records its thread, and makeEmbeddedEditor then builds an
 * EmbeddedEditor on that thread. The editor loads the profile, parents a native EditorRoot into a
 * QWindow that wraps the host's window, and installs two filters: one on the application for mouse
 * focus, and one on native events to follow the host window's size. The host's idle calls pump
 * Qt's events, and keys that nothing takes go back to the host as X key events sent to its window.
 * Destruction stores the layout and saves the profile before the widgets and the wrapped window
 * are deleted.
 */
#include "editor/qt/EmbeddedEditor.h"

#include "editor/model/EditorConfig.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/EditorFrame.h"
#include "platform/Profile.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace ptx::editor {

namespace {

// The thread that owns the QApplication. It is set once by ensureQtApplication, and idle compares
// the calling thread against it so that a host calling from elsewhere never reaches Qt.
QThread* qtThread = nullptr;
// The editors open now, newest last; their dialogs take the plug-in's messages.
std::vector<Dialogs*> openDialogs;

// Null when there is no application or it is not on X11, so each X request below is skipped
// instead of being sent on a missing connection.
xcb_connection_t* connection()
{
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// An unset or empty DISPLAY fails without any attempt. A set one counts only if a throwaway
// connection opens without error, and that connection is closed again before returning.
bool displayAnswers()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    return ok;
}

// Waiting for the reply to the input-focus query forces the server to finish every earlier request
// on the connection. The reply itself is freed unread.
void roundTrip()
{
    if (xcb_connection_t* c = connection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Resizes the editor when the host resizes its window.
class HostWindowWatch final : public QAbstractNativeEventFilter {
public:
    HostWindowWatch(xcb_window_t host, std::function<void(int, int)> resized) : host_(host), resized_(std::move(resized)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // Masking off the top bit of response_type, which marks events sent by another client,
        // lets a sent ConfigureNotify count as well as a real one. The filter returns false in
        // every case, so Qt still handles each event.
        if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
            auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (configure->window == host_)
                resized_(configure->width, configure->height);
        }
        return false;
    }

private:
    xcb_window_t host_;
    std::function<void(int, int)> resized_;
};

class EmbeddedEditor final : public EditorWindow, public QObject {
public:
    EmbeddedEditor(xcb_window_t host, const EditorContext& context)
        : host_(host), profilePath_(Profile::defaultPath()), resized_(context.resized)
    {
        try {
            // If the profile cannot be read, profile_ keeps its default-constructed value and the
            // editor still opens.
            profile_ = Profile::load(profilePath_);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Plektora: the profile could not be read (%s); defaults apply\n", error.what());
        }
        root_ = new EditorRoot(EditorSetup{context.engine, profile_, context.knobStore, context.library,
                                           context.dataDir, nullptr, nullptr, context.locate, context.outputs});
        // WA_NativeWindow and winId() create the native window now, so windowHandle() is non-null
        // when it is reparented on the next lines.
        root_->setAttribute(Qt::WA_NativeWindow);
        root_->winId();
        hostWindow_ = QWindow::fromWinId(host);
        root_->windowHandle()->setParent(hostWindow_);
        // Our own application draws in device pixels; a host's scaled one
        // gets the rectangle divided by its ratio.
        const qreal ratio = root_->devicePixelRatioF() > 0 ? root_->devicePixelRatioF() : 1.0;
        // For example, an 800×600 rectangle with a ratio of 2 gives a 400×300 widget, and with a
        // ratio of 1 the rectangle is used as it is.
        root_->setGeometry(0, 0, int(context.width / ratio), int(context.height / ratio));
        root_->passKeyOn = [this](QKeyEvent* event) { passKeyOn(event); };
        root_->show();
        root_->frame()->chartView()->setFocus(Qt::OtherFocusReason);
        qApp->installEventFilter(this);
        if (xcb_connection_t* c = connection()) {
            // Selecting StructureNotify on the host window is what makes the server send its
            // ConfigureNotify events to this connection, where HostWindowWatch sees them.
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, host_, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
        }
        watch_ = std::make_unique<HostWindowWatch>(host_, [this](int w, int h) { hostResized(w, h); });
        qApp->installNativeEventFilter(watch_.get());
        // Pushed last, so activeEditorDialogs returns this editor's dialogs while it stays the
        // newest open one.
        openDialogs.push_back(&root_->frame()->dialogs());
    }

    ~EmbeddedEditor() override
    {
        // Removed first, so activeEditorDialogs cannot hand out dialogs of a frame that is about
        // to be deleted.
        std::erase(openDialogs, &root_->frame()->dialogs());
        qApp->removeNativeEventFilter(watch_.get());
        qApp->removeEventFilter(this);
        // storeLayout writes into profile_, so it must run before the save.
        root_->frame()->storeLayout();
        try {
            profile_.save(profilePath_);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Plektora: the profile could not be saved (%s)\n", error.what());
        }
        delete root_;
        delete hostWindow_;
        roundTrip();
    }

    void idle() override
    {
        if (QThread::currentThread() != qtThread)
            return; // every Qt call stays on the thread that made the application
        // Loop level 0 means no exec() runs on this thread, as under a non-Qt host loop. Inside a
        // running Qt loop the host's loop already delivers events. DeferredDelete is sent
        // explicitly because processEvents outside a loop leaves deleteLater objects alive.
        if (QThread::currentThread()->loopLevel() == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, config::kIdlePumpMillis);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // The press is never consumed. The focus request is made only for widgets whose
            // top-level window is this editor's root.
            if (widget != nullptr && widget->window() == root_)
                if (xcb_connection_t* c = connection()) {
                    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(root_->winId()),
                                        XCB_CURRENT_TIME);
                    xcb_flush(c);
                }
        }
        return false;
    }

private:
    void hostResized(int width, int height)
    {
        // A ConfigureNotify that only moves the host window leaves the size equal and changes
        // nothing. Otherwise the root, the host callback and the frame model learn the size, in
        // that order.
        if (root_->size() == QSize(width, height))
            return;
        root_->resize(width, height);
        if (resized_)
            resized_(width, height);
        root_->frame()->model().editorResized({width, height});
    }

    // The key as the host's window would have got it (plektora-host honours
    // it; so do hosts that read synthetic key events).
    void passKeyOn(QKeyEvent* event)
    {
        xcb_connection_t* c = connection();
        // A zero native scan code gives no X keycode to send, so the key is dropped.
        if (c == nullptr || event->nativeScanCode() == 0)
            return;
        xcb_key_press_event_t key{};
        key.response_type = event->type() == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        key.detail = static_cast<xcb_keycode_t>(event->nativeScanCode());
        key.time = XCB_CURRENT_TIME;
        // The root window is that of the connection's first screen.
        key.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        key.event = host_;
        key.child = XCB_NONE;
        key.state = static_cast<std::uint16_t>(event->nativeModifiers());
        key.same_screen = 1;
        const std::uint32_t mask = key.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        // With propagate off, the event goes only to clients that selected the matching key mask
        // on the host window.
        xcb_send_event(c, 0, host_, mask, reinterpret_cast<const char*>(&key));
        xcb_flush(c);
    }

    xcb_window_t host_;
    std::filesystem::path profilePath_;
    Profile profile_;
    std::function<void(std::int32_t, std::int32_t)> resized_;
    EditorRoot* root_ = nullptr;
    QWindow* hostWindow_ = nullptr;
    std::unique_ptr<HostWindowWatch> watch_;
};

} // namespace

// The back of openDialogs is the newest editor still open, since each constructor appends and each
// destructor erases its own entry.
Dialogs* activeEditorDialogs() noexcept { return openDialogs.empty() ? nullptr : openDialogs.back(); }

bool ensureQtApplication()
{
    if (qApp != nullptr) {
        // An existing application is used only if it is a QApplication on xcb. The result then
        // also depends on whether the caller is on that application's thread.
        if (qobject_cast<QApplication*>(qApp) == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
            std::fprintf(stderr, "Plektora: the host's Qt application is not a widget application on X11; no editor\n");
            return false;
        }
        if (qtThread == nullptr)
            qtThread = qApp->thread();
        return QThread::currentThread() == qtThread;
    }
    if (!displayAnswers()) {
        std::fprintf(stderr, "Plektora: no X display (DISPLAY unset or not answering); the editor stays closed\n");
        return false;
    }
    // These must be set before the QApplication is constructed, because Qt reads them at startup.
    setenv("QT_NO_GLIB", "1", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // Static, because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 3;
    static char arg0[] = "Plektora";
    static char arg1[] = "-platform";
    static char arg2[] = "xcb";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    new QApplication(argc, argv); // never deleted: hosts open and close editors all session long
    QApplication::setQuitOnLastWindowClosed(false);
    qtThread = QThread::currentThread();
    return true;
}

std::unique_ptr<EditorWindow> makeEmbeddedEditor(void* parent, const EditorContext& context)
{
    // The host's parent pointer carries the X window id. A null parent or an unusable application
    // gives null, and an exception from the constructor is reported and also gives null.
    if (parent == nullptr || !ensureQtApplication())
        return nullptr;
    try {
        return std::make_unique<EmbeddedEditor>(
            static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(parent)), context);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: the editor could not be opened: %s\n", error.what());
        return nullptr;
    }
}

} // namespace ptx::editor
