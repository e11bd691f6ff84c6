#pragma once
// The chart's chord menus as data. The chord entry menu (132 with sharp
// note names, 133 with flat ones) lists the twelve roots; under each root
// the ten main chord types, then a submenu of the further types of each
// family. The items of a type carry its chord code and show its display
// name with the chart's markup (Qt draws them as the chart does). The Bass
// menu (137 sharps, 138 flats) names the seventeen notes and "None" by their
// note-menu codes. The chord context menu (135) gets the Bass menu on
// 40034 and the Enharmonic menu (131) on 40010. [ui]

#include "chords/NoteName.h"
#include "editor/model/CommandCatalog.h"

#include <string>
#include <vector>

namespace ptx::editor {

struct ChordMenuItem {
    int code = 0;         // chord code 20000..25499, bass code 56000..56017; 0: a submenu or separator
    NoteName root;        // chord items: the root they enter
    std::string text;     // a note name, a family's title, or the type's display name with markup
    bool markup = false;  // text is a display name, drawn with the chart's markup
    std::vector<ChordMenuItem> children;

    bool separator() const noexcept { return code == 0 && text.empty() && children.empty(); }
};

inline constexpr int kMenuChordsSharp = 132;
inline constexpr int kMenuChordsFlat = 133;
inline constexpr int kMenuChordContext = 135;
inline constexpr int kMenuBassSharp = 137;
inline constexpr int kMenuBassFlat = 138;
inline constexpr int kCommandBass = 40034; // "/&Bass" in the context menu

// [ui] Menu 132 or 133.
std::vector<ChordMenuItem> chordEntryMenu(bool sharps);
// [ui] The types under one root: the main ten, then a submenu per family.
std::vector<ChordMenuItem> chordTypeMenu(const NoteName& root);
// [ui] Menu 137 or 138.
std::vector<ChordMenuItem> bassMenu(bool sharps);
// [ui] Menu 135: undo, redo, cut, copy, paste, delete, No Chord, Bass,
// Enharmonic, transpose, rename, the smoothing commands, part and meter
// changes (the Bass and Enharmonic items are submenus to be attached).
std::vector<MenuItem> chordContextMenu();

// [any] The root of a typed letter A..G: with `raised` a sharp in sharps
// mode, a flat otherwise.
NoteName rootOfLetter(char letter, bool raised, bool sharps) noexcept;
// [any] The note of a note-menu code (letter 7 for "None").
NoteName noteOfCode(int bassCode) noexcept;

} // namespace ptx::editor
