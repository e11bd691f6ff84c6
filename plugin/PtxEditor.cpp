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
    AEffEditor::open(parent);
    return false;
}

void PtxEditor::close()
{
    AEffEditor::close();
}

} // namespace ptx
