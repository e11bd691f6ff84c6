/*
 * Maps between tab positions, tab names and dialog ids through the fixed kPanelTabs table.
 * TabsModel tracks the shown dialog id and writes each user choice back into the referenced stored
 * id. showStored serves the first display and choose the later clicks; both go through show, which
 * calls the build hook and then the resized hook.
 */
#include "panels/TabsModel.h"

#include <charconv>

namespace ptx {

std::optional<int> tabOfDialog(std::int32_t dialogId) noexcept
{
    for (std::size_t i = 0; i < kPanelTabs.size(); ++i)
        if (kPanelTabs[i].dialogId == dialogId)
            return int(i);
    return std::nullopt;
}

std::optional<int> tabNamed(std::string_view nameOrId) noexcept
{
    for (std::size_t i = 0; i < kPanelTabs.size(); ++i)
        if (kPanelTabs[i].name == nameOrId)
            return int(i);
    // When the text is not a tab name, all of it must parse as a decimal number: "183" gives tab
    // 0, while "183x" or " 183" gives none.
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(nameOrId.data(), nameOrId.data() + nameOrId.size(), id);
    if (error != std::errc() || end != nameOrId.data() + nameOrId.size())
        return std::nullopt;
    return tabOfDialog(id);
}

std::int32_t pageShownFor(std::int32_t dialogId) noexcept
{
    // 407 has a tab but shows the empty page, as does any id with no tab: 183 shows 183, while 407
    // and 999 show 224.
    return tabOfDialog(dialogId) && dialogId != kRhythmLibraryPageId ? dialogId : kEmptyPageId;
}

// Holds a reference to the engine's id, which must outlive the model.
TabsModel::TabsModel(std::int32_t& stored, Hooks hooks) : stored_(stored), hooks_(std::move(hooks)) {}

void TabsModel::showStored()
{
    // A song may hold any number; one that is no tab shows the empty page.
    show(tabOfDialog(stored_) ? stored_ : kEmptyPageId);
}

bool TabsModel::choose(int tab)
{
    if (tab < 0 || std::size_t(tab) >= kPanelTabs.size())
        return false;
    const std::int32_t dialogId = kPanelTabs[std::size_t(tab)].dialogId;
    // shown_ starts at -1, which matches no tab's dialog id, so the first choice always builds.
    if (dialogId == shown_)
        return false;
    show(dialogId);
    // The stored id is written only here, on a user choice; showStored reads it but never changes
    // it.
    stored_ = dialogId;
    return true;
}

void TabsModel::show(std::int32_t dialogId)
{
    shown_ = dialogId;
    if (hooks_.build)
        hooks_.build(pageShownFor(dialogId));
    if (hooks_.resized)
        hooks_.resized();
}

} // namespace ptx
