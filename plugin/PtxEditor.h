#pragma once
// PtxEditor: the plug-in's editor object, what effEditGetRect, effEditOpen,
// effEditClose and effEditIdle reach. It reports the editor rectangle
// (computed once per process, without touching the toolkit) and opens,
// idles and closes the editor window through the factory the library was
// given (EditorWindow.h). All calls on the host's UI thread.

#include "plugin/EditorWindow.h"
#include "plugin/PluginOutputChooser.h"
#include "plugin/vst2/AEffEditor.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace ptx {

class PtxPlugin;

// The editor's size as the user last left it; the rectangle is capped to
// kMaxEditorWidth × kMaxEditorHeight so a huge stored size cannot push the
// host's window off the screen.
struct EditorSize {
    std::int32_t width = 682;
    std::int32_t height = 400;
};

inline constexpr std::int32_t kMaxEditorWidth = 760;
inline constexpr std::int32_t kMaxEditorHeight = 520;

// [any] The capped rectangle for a stored size (negative sizes count as 0).
vst2::ERect editorRectFor(EditorSize size) noexcept;

class PtxEditor final : public vst2::AEffEditor {
public:
    explicit PtxEditor(PtxPlugin& plugin) noexcept;

    // [ui] The rectangle is computed once per process, from the stored size of
    // the instance that asks first; every later editor reports the same one.
    bool getRect(vst2::ERect** rect) override;
    // [ui] Builds the editor window in the host's window; false (the host
    // gets 0) without a factory, for a null parent, or when the window
    // cannot be built (no display).
    bool open(void* parent) override;
    void close() override;
    void idle() override;

    // [ui] The window factory and the factory data folder, from the setup.
    void setWindowFactory(EditorWindowFactory factory, std::filesystem::path dataDir)
    {
        factory_ = factory;
        dataDir_ = std::move(dataDir);
    }
    bool isOpen() const noexcept { return window_ != nullptr; }
    PtxPlugin& plugin() const noexcept { return plugin_; }

private:
    PtxPlugin& plugin_;
    PluginOutputChooser outputs_{plugin_};
    EditorWindowFactory factory_ = nullptr;
    std::filesystem::path dataDir_;
    std::unique_ptr<EditorWindow> window_;
};

} // namespace ptx
