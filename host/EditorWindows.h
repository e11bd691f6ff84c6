#pragma once
// EditorWindows: the reference host's editor windows (plektora-host --gui).
// One plain X11 window per loaded instance, side by side, each sized by the
// instance's effEditGetRect, holding its editor (effEditOpen with the
// window's id). The host calls effEditIdle every 20 ms while it pumps its
// X events; a window closed by the user ends the session. Keys the editor
// hands on to the host's window are reported on the log, as a sequencer's
// shortcuts would take them. Xlib errors on the host's connection are
// counted and reported.
//
// --cycles N opens and closes every editor N times before the session
// plays (after 5 warm-up cycles that set up the toolkit's caches), and
// reports the memory the process grew by over the N. [ui]

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

namespace ptx::host {

class PluginLoader;

class EditorWindows {
public:
    // [ui] Opens the display; without one the session plays without
    // windows (the log says so) and every call does nothing.
    EditorWindows(std::vector<PluginLoader*> plugins, std::ostream& log);
    ~EditorWindows();
    EditorWindows(const EditorWindows&) = delete;
    EditorWindows& operator=(const EditorWindows&) = delete;

    bool hasDisplay() const noexcept;
    // [ui] Opens and closes every editor `cycles` times; reports the growth.
    void cycle(int cycles);
    // [ui] Shows the windows and opens their editors.
    void open();
    // [ui] Pumps X events and idles the editors until `done` answers true
    // or a window is closed; `done` is asked every 20 ms.
    void run(const std::function<bool()>& done);
    // [ui] Closes the editors and the windows.
    void close();

    // [any] Errors the X server reported on the host's connection.
    int xErrors() const noexcept;
    bool closedByUser() const noexcept;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// [any] The process's resident memory in kB (from /proc/self/statm).
std::int64_t residentKilobytes();

} // namespace ptx::host
