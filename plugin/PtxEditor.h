#pragma once
// PtxEditor: the plug-in's editor object, what effEditGetRect, effEditOpen,
// effEditClose and effEditIdle reach. It reports the editor rectangle; the
// embedded editor window itself is not built yet, so open() declines and the
// plug-in does not announce an editor to the host. All calls on the host's UI
// thread.

#include "plugin/vst2/AEffEditor.h"

#include <cstdint>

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
    // [ui] Declines until the editor window exists.
    bool open(void* parent) override;
    void close() override;

    PtxPlugin& plugin() const noexcept { return plugin_; }

private:
    PtxPlugin& plugin_;
};

} // namespace ptx
