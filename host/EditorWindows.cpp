/*
 * Hosts each plug-in's editor in a plain Xlib window of its own. The constructor opens the
 * display, installs the error counter and creates one window per plug-in, placed left to right and
 * sized from the editor's rectangle. State holds the display, the windows and one open flag per
 * instance; openEditor and closeEditor keep that flag in step, so effEditClose only follows an
 * effEditOpen that succeeded. open maps the windows and opens the editors, run alternates event
 * pumping with effEditIdle until done or a window closes, and close closes the editors. cycle
 * repeats open and close to measure resident memory growth. Without a display every method returns
 * at once.
 */
#include "host/EditorWindows.h"

#include "host/HostClock.h"
#include "host/PluginLoader.h"
#include "plugin/vst2/Opcodes.h"
#include "plugin/vst2/PinProperties.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

namespace ptx::host {

namespace {

// Pause between passes of run; it also sets how often `done` is polled.
constexpr int kIdleMillis = 20;
// Gap in pixels between neighbouring windows and from the screen's left and top edges.
constexpr int kWindowGap = 10;
// Opens before the memory is measured: the toolkit's first ones set up
// caches (fonts, styles, input methods) that later opens reuse.
constexpr int kWarmUpCycles = 5;

// Process-wide because the Xlib error handler is a plain function with no user pointer.
std::atomic<int> xErrorCount{0};

int countError(Display*, XErrorEvent*)
{
    xErrorCount.fetch_add(1);
    // Returning normally keeps Xlib from taking its default action, which prints the error and
    // exits the process.
    return 0;
}

} // namespace

std::int64_t residentKilobytes()
{
    // Returns freed heap pages to the system first, so the figure shows memory still held rather
    // than memory merely not yet released.
    malloc_trim(0); // freed memory goes back first: what stays is what is held
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    // statm's first two fields are the total and resident sizes, counted in pages.
    statm >> size >> resident;
    // With 4096-byte pages, 1000 resident pages give 4000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct EditorWindows::State {
    std::vector<PluginLoader*> plugins;
    std::ostream& log;
    Display* display = nullptr;
    Atom deleteWindow = 0;
    std::vector<Window> windows;
    std::vector<bool> open;
    bool closed = false;

    State(std::vector<PluginLoader*> p, std::ostream& l) : plugins(std::move(p)), log(l) {}

    vst2::ERect rectOf(PluginLoader& plugin)
    {
        vst2::ERect* rect = nullptr;
        // An editor that reports no rectangle gets a 400 by 682 window.
        if (plugin.dispatch(vst2::effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
            return vst2::ERect{0, 0, 400, 682};
        return *rect;
    }

    void openEditor(std::size_t i)
    {
        const auto id = static_cast<std::uintptr_t>(windows[i]);
        // The open flag records whether the editor accepted the window, which closeEditor and idle
        // rely on.
        open[i] = plugins[i]->dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(id)) != 0;
        if (!open[i])
            log << "plektora-host: the editor of instance " << i + 1 << " did not open\n";
    }

    void closeEditor(std::size_t i)
    {
        if (open[i])
            plugins[i]->dispatch(vst2::effEditClose);
        open[i] = false;
    }

    void idle()
    {
        for (std::size_t i = 0; i < plugins.size(); ++i)
            if (open[i])
                plugins[i]->dispatch(vst2::effEditIdle);
    }

    void pump()
    {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The window manager's close button arrives as this ClientMessage; it only sets
            // closed, and run returns on its next pass.
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                closed = true;
            else if (event.type == KeyPress) {
                char name[32] = {};
                KeySym keysym = 0;
                // The buffer is one byte longer than the length passed in, so it keeps its
                // terminating zero; only the keysym is used afterwards.
                XLookupString(&event.xkey, name, sizeof name - 1, &keysym, nullptr);
                const char* text = XKeysymToString(keysym);
                log << "plektora-host: key passed on by the editor: " << (text != nullptr ? text : "?") << "\n";
            }
        }
    }
};

EditorWindows::EditorWindows(std::vector<PluginLoader*> plugins, std::ostream& log)
    : s_(std::make_unique<State>(std::move(plugins), log))
{
    s_->display = XOpenDisplay(nullptr);
    if (s_->display == nullptr) {
        log << "plektora-host: no X display; playing without editor windows\n";
        return;
    }
    XSetErrorHandler(&countError);
    s_->deleteWindow = XInternAtom(s_->display, "WM_DELETE_WINDOW", False);
    const int screen = DefaultScreen(s_->display);
    int x = kWindowGap;
    for (std::size_t i = 0; i < s_->plugins.size(); ++i) {
        const vst2::ERect r = s_->rectOf(*s_->plugins[i]);
        // Width and height are kept at least 1, since X refuses windows of zero size.
        const int width = std::max(1, r.right - r.left);
        const int height = std::max(1, r.bottom - r.top);
        const Window w = XCreateSimpleWindow(s_->display, RootWindow(s_->display, screen), x, kWindowGap,
                                             unsigned(width), unsigned(height), 0, BlackPixel(s_->display, screen),
                                             WhitePixel(s_->display, screen));
        const std::string title = "Plektora " + std::to_string(i + 1) + " - plektora-host";
        XStoreName(s_->display, w, title.c_str());
        // Registering WM_DELETE_WINDOW makes the close button send a message instead of breaking
        // the connection.
        XSetWMProtocols(s_->display, w, &s_->deleteWindow, 1);
        XSelectInput(s_->display, w, KeyPressMask | StructureNotifyMask | ExposureMask);
        s_->windows.push_back(w);
        s_->open.push_back(false);
        // Windows 400 pixels wide start at x = 10, 420 and 830.
        x += width + kWindowGap;
    }
    // Flushes the creation requests so any error they cause is counted now rather than later.
    XSync(s_->display, False);
}

EditorWindows::~EditorWindows()
{
    // The editors live inside the windows, so they are closed before the windows are destroyed.
    close();
    if (s_->display != nullptr) {
        for (Window w : s_->windows)
            XDestroyWindow(s_->display, w);
        XSync(s_->display, False);
        // Read after the final XSync, so errors caused by the destroy requests are included.
        if (xErrorCount.load() > 0)
            s_->log << "plektora-host: X errors: " << xErrorCount.load() << "\n";
        XCloseDisplay(s_->display);
    }
}

bool EditorWindows::hasDisplay() const noexcept { return s_->display != nullptr; }
int EditorWindows::xErrors() const noexcept { return xErrorCount.load(); }
bool EditorWindows::closedByUser() const noexcept { return s_->closed; }

void EditorWindows::cycle(int cycles)
{
    if (s_->display == nullptr || cycles <= 0)
        return;
    for (Window w : s_->windows)
        XMapWindow(s_->display, w);
    XSync(s_->display, False);
    std::int64_t before = 0;
    // With 3 cycles, c runs from 0 to 7; memory is first read at c = 5, before the sixth open, so
    // the growth covers exactly the 3 measured cycles.
    for (int c = 0; c < cycles + kWarmUpCycles; ++c) {
        if (c == kWarmUpCycles)
            before = residentKilobytes(); // the toolkit's one-time setup is done by now
        for (std::size_t i = 0; i < s_->plugins.size(); ++i)
            s_->openEditor(i);
        // Two rounds of pumping and idling give each editor events and idle calls while it is
        // open, not just an open followed straight by a close.
        for (int k = 0; k < 2; ++k) {
            s_->pump();
            s_->idle();
        }
        for (std::size_t i = 0; i < s_->plugins.size(); ++i)
            s_->closeEditor(i);
        // Each close reaches the server before the next cycle opens the editors again.
        XSync(s_->display, False);
    }
    const std::int64_t after = residentKilobytes();
    s_->log << "plektora-host: editor cycles: " << cycles << ", memory growth: " << after - before
            << " kB, X errors: " << xErrorCount.load() << "\n";
}

void EditorWindows::open()
{
    if (s_->display == nullptr)
        return;
    for (Window w : s_->windows)
        XMapWindow(s_->display, w);
    XSync(s_->display, False);
    // The windows are mapped and synced before any editor is handed its window.
    for (std::size_t i = 0; i < s_->plugins.size(); ++i)
        s_->openEditor(i);
    XSync(s_->display, False);
}

void EditorWindows::run(const std::function<bool()>& done)
{
    while (!done()) {
        if (s_->display != nullptr) {
            s_->pump();
            // Returns without idling once the user closes a window; closedByUser() reports why the
            // loop ended.
            if (s_->closed)
                return;
            s_->idle();
        }
        // The sleep runs even without a display, so `done` is still polled every 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMillis));
    }
}

void EditorWindows::close()
{
    if (s_->display == nullptr)
        return;
    for (std::size_t i = 0; i < s_->plugins.size(); ++i)
        s_->closeEditor(i);
    XSync(s_->display, False);
}

} // namespace ptx::host
