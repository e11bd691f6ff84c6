#include "plugin/PtxEditor.h"

#include "plugin/PtxPlugin.h"

#include <algorithm>

namespace ptx {

vst2::ERect editorRectFor(EditorSize size) noexcept
{
    vst2::ERect rect;
    rect.right = static_cast<std::int16_t>(std::clamp(size.width, 0, kMaxEditorWidth));
    rect.bottom = static_cast<std::int16_t>(std::clamp(size.height, 0, kMaxEditorHeight));
    return rect;
}

PtxEditor::PtxEditor(PtxPlugin& plugin) noexcept : AEffEditor(&plugin), plugin_(plugin) {}

bool PtxEditor::getRect(vst2::ERect** rect)
{
    if (rect == nullptr)
        return false;
    // Once per process: the host sizes every editor window alike.
    // The host reads the record through the pointer we hand out.
    static vst2::ERect processRect = editorRectFor(plugin_.editorSize());
    *rect = &processRect;
    return true;
}

bool PtxEditor::open(void* parent)
{
    if (window_ != nullptr)
        close(); // a host that opens twice gets a fresh window
    if (parent == nullptr || factory_ == nullptr)
        return false;
    vst2::ERect* rect = nullptr;
    getRect(&rect);
    EditorContext context{plugin_.engine(), plugin_.knobStore(), plugin_.library(), dataDir_, rect->right, rect->bottom,
                          [this](std::int32_t w, std::int32_t h) { plugin_.setEditorSize({w, h}); },
                          [this](std::int32_t chartTick) { plugin_.locateHost(chartTick); }, &outputs_};
    window_ = factory_(parent, context);
    if (window_ == nullptr)
        return false;
    AEffEditor::open(parent);
    return true;
}

void PtxEditor::close()
{
    window_.reset();
    AEffEditor::close();
}

void PtxEditor::idle()
{
    if (window_ != nullptr)
        window_->idle();
    AEffEditor::idle();
}

} // namespace ptx
