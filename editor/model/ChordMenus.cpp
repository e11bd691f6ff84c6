/*
 * Builds the chord entry menu, the bass menu and the chord context menu as plain item trees for
 * the UI layer. chordEntryMenu takes each root code from the sharp or flat table, turns it into a
 * NoteName with noteOfCode, and nests a chordTypeMenu under it. chordTypeMenu walks chordTypeTable
 * twice: once for the main types, then once per family for the rest. A default item (code 0, no
 * text, no children) serves as a separator throughout.
 */
#include "editor/model/ChordMenus.h"

#include "chords/BassCode.h"
#include "chords/ChordType.h"
#include "editor/model/CommandIds.h"

#include <array>

namespace ptx::editor {

namespace {

// Note-menu codes of the twelve roots, sharp and flat names.
constexpr std::array<int, 12> kSharpRoots{56000, 56001, 56003, 56004, 56006, 56007, 56008, 56010, 56011, 56013, 56014, 56016};
// Each code minus kBassCodeFirst indexes kBassCodes for the item's text, so every code here must
// fall inside that table.
constexpr std::array<int, 12> kFlatRoots{56000, 56002, 56003, 56005, 56006, 56007, 56009, 56010, 56012, 56013, 56015, 56016};
// Families are numbered from 1, so family 1 takes the title kFamilies[0] and family 5 takes
// kFamilies[4].
constexpr std::array<const char*, 5> kFamilies{"Major", "Minor", "Suspended", "Diminished", "Augmented"};

// Every type item stores the root it enters, so each root's submenu needs its own copy of the type
// list.
ChordMenuItem typeItem(const ChordType& type, const NoteName& root)
{
    ChordMenuItem item;
    item.code = type.code();
    item.root = root;
    item.text = std::string(type.displayName);
    // The display name carries the chart's markup characters, so the item asks to be drawn with
    // that markup, not as plain text.
    item.markup = true;
    return item;
}

MenuItem command(int id, const char* text) { return MenuItem{id, text, {}, false}; }

} // namespace

NoteName noteOfCode(int bassCode) noexcept
{
    NoteName note;
    note.setFromBassCode(bassCode);
    return note;
}

NoteName rootOfLetter(char letter, bool raised, bool sharps) noexcept
{
    static constexpr std::string_view kLetters = "CDEFGAB";
    NoteName root;
    // Only the uppercase letters C to B are found; any other character returns a default NoteName
    // unchanged.
    const auto at = kLetters.find(letter);
    if (at == std::string_view::npos)
        return root;
    root.letter = static_cast<std::int32_t>(at);
    // For example 'F' raised gives letter 3 with accidental +1 in sharps mode and -1 otherwise;
    // unraised it is a natural.
    root.accidental = raised ? (sharps ? 1 : -1) : 0;
    return root;
}

std::vector<ChordMenuItem> chordTypeMenu(const NoteName& root)
{
    std::vector<ChordMenuItem> items;
    const auto table = chordTypeTable();
    // Types from kBassOnlyTypeIndex on are left out of both passes.
    for (int i = 0; i < kBassOnlyTypeIndex; ++i)
        if (table[std::size_t(i)].main)
            items.push_back(typeItem(table[std::size_t(i)], root));
    // This separator divides the main types from the family submenus.
    items.push_back({});
    for (int family = 1; family <= static_cast<int>(kFamilies.size()); ++family) {
        ChordMenuItem sub;
        sub.text = kFamilies[std::size_t(family - 1)];
        for (int i = 0; i < kBassOnlyTypeIndex; ++i)
            if (table[std::size_t(i)].family == family && !table[std::size_t(i)].main)
                sub.children.push_back(typeItem(table[std::size_t(i)], root));
        // A family with no non-main types gets no submenu, so fewer than five submenus can appear.
        if (!sub.children.empty())
            items.push_back(std::move(sub));
    }
    return items;
}

std::vector<ChordMenuItem> chordEntryMenu(bool sharps)
{
    std::vector<ChordMenuItem> roots;
    // Both branches yield twelve roots, each carrying a full type menu built for that root's note.
    for (int code : sharps ? kSharpRoots : kFlatRoots) {
        ChordMenuItem root;
        root.text = std::string(kBassCodes[std::size_t(code - kBassCodeFirst)].name);
        root.children = chordTypeMenu(noteOfCode(code));
        roots.push_back(std::move(root));
    }
    return roots;
}

std::vector<ChordMenuItem> bassMenu(bool sharps)
{
    std::vector<ChordMenuItem> items;
    for (int code : sharps ? kSharpRoots : kFlatRoots)
        items.push_back({code, noteOfCode(code), std::string(kBassCodes[std::size_t(code - kBassCodeFirst)].name), false, {}});
    items.push_back({});
    // "None" comes after a separator and has its own code, so choosing it is told apart from
    // choosing a note.
    items.push_back({kBassCodeNone, noteOfCode(kBassCodeNone), "None", false, {}});
    return items;
}

std::vector<MenuItem> chordContextMenu()
{
    // Empty braces are separators; Bass and Enharmonic are plain command items here and become
    // submenus only when the caller attaches them.
    return {command(cmd::kUndo, "&Undo"),
            command(cmd::kRedo, "&Redo"),
            {},
            command(cmd::kCut, "Cu&t"),
            command(cmd::kCopy, "&Copy"),
            command(cmd::kPaste, "&Paste"),
            command(cmd::kDeleteChord, "&Delete"),
            {},
            command(cmd::kNoChord, "&No Chord"),
            command(kCommandBass, "/&Bass"),
            command(cmd::kEnharmonic, "En&harmonic"),
            command(cmd::kTranspose, "&Transpose..."),
            command(cmd::kRenameUserChord, "&Rename User Chord"),
            {},
            command(cmd::kSmoothToPartEnd, "Smooth Position to Part &End"),
            command(cmd::kSmoothToSongEnd, "Smooth Position to S&ong End"),
            command(cmd::kSmoothInSelection, "Smooth Position in Se&lection"),
            {},
            command(cmd::kInsertPart, "&Part change"),
            command(cmd::kDeletePart, "Delete P&art Change"),
            command(cmd::kInsertMeter, "Insert &Meter Change..."),
            command(cmd::kDeleteMeter, "Delete M&eter Change")};
}

} // namespace ptx::editor
