#pragma once
// EditorWindow: the seam between the plug-in's editor object and the
// editor's window. The plug-in shell knows no toolkit; Plektora.so hands it
// a factory that builds the Qt editor inside the host's window. Without a
// factory (the shell's tests, a build without Qt) effEditOpen declines.
// All calls on the host's UI thread. [ui]

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace ptx {

class KnobStore;
class OutputChooser;
class RhythmLibrary;
class SongEngine;

// What the editor window works with, for the instance it belongs to.
struct EditorContext {
    SongEngine& engine;
    KnobStore* knobStore = nullptr;
    RhythmLibrary* library = nullptr;
    std::filesystem::path dataDir;               // factory data ("Demo songs", help)
    std::int32_t width = 0;                      // the rectangle effEditGetRect reported
    std::int32_t height = 0;
    std::function<void(std::int32_t, std::int32_t)> resized; // the host resized the editor
    std::function<void(std::int32_t chartTick)> locate;     // set the host's song position
    OutputChooser* outputs = nullptr;            // the output panel's list and choice
};

class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // [ui] effEditIdle: runs the editor's pending work.
    virtual void idle() = 0;
};

// [ui] Builds the editor inside `parent` (an X11 window id); null when it
// cannot (no display, a refused parent); the reason goes to stderr.
using EditorWindowFactory = std::unique_ptr<EditorWindow> (*)(void* parent, const EditorContext& context);

} // namespace ptx
