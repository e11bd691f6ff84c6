#pragma once
// CommandCatalog: the editor's menus, popups and accelerators as data, the
// prompt and tooltip of every command, and who handles a command. The Qt
// layer builds its menu bar and popups from it and asks it where a chosen
// command goes; nothing of the menus is written twice.
//
// The main menu carries "Save as Factory Default..." only when the profile's
// "Undocumented" / "ShowSaveDefaults" is non-zero. The "&Chart" popup ends
// with a "Playback" submenu holding the instant playback switch and the
// three rhythm sources, which no other menu offers. [any]

#include "editor/model/KeyInput.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ptx::editor {

struct MenuItem {
    int id = 0;            // 0 with an empty text: a separator; 0 with children: a submenu
    std::string text;      // with '&' marking the mnemonic and "\t" before a shortcut
    std::vector<MenuItem> children;
    bool caption = false;  // a disabled title line (the bar menu's "ToolBars")

    bool separator() const noexcept { return id == 0 && text.empty() && children.empty(); }
    bool submenu() const noexcept { return !children.empty(); }
};

struct Accelerator {
    Key key = Key::None;
    char ch = 0;
    std::uint8_t modifiers = NoModifier;
    int command = 0;
};

enum class CommandOwner { Frame, ChartView, ChordBank };

struct CommandText {
    std::string prompt;  // the status line while the item is highlighted
    std::string tooltip;
};

class CommandCatalog {
public:
    explicit CommandCatalog(bool showSaveDefaults);

    // The popups of the menu bar (menu 141), each a submenu item with its title.
    const std::vector<MenuItem>& menuBar() const noexcept { return menuBar_; }
    // A popup by resource: 131 "Enharmonic", 136 the bar menu, 139
    // "Audition", 143 the pattern menu; empty for others.
    static std::vector<MenuItem> popup(int resource);
    // Accelerator table 140.
    static std::span<const Accelerator> accelerators() noexcept;
    // The command of a key, if the accelerator table has one.
    static std::optional<int> acceleratorFor(const KeyPress& key) noexcept;
    // The shortcut text of a command ("Ctrl+I"), empty when it has none.
    static std::string shortcutText(int command);

    // Prompt (first line of the string) and tooltip (the second).
    static CommandText text(int command);
    static CommandOwner owner(int command) noexcept;

    // Whether the menu bar offers the command (searching submenus).
    bool offers(int command) const noexcept;

private:
    std::vector<MenuItem> menuBar_;
};

// [any] Every item of a menu tree, depth first, for lookups.
void forEachItem(const std::vector<MenuItem>& items, const auto& visit)
{
    for (const MenuItem& item : items) {
        visit(item);
        forEachItem(item.children, visit);
    }
}

} // namespace ptx::editor
