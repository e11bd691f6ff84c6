/*
 * Holds the editor's menus, popups and accelerators as data, plus lookups on commands. The
 * constructor builds the menu bar once from one builder per popup, and offers searches it depth
 * first with forEachItem. The popups, accelerator lookups, command texts and owners are static and
 * read fixed tables or resource strings. acceleratorFor and shortcutText both scan kAccelerators,
 * so the key handling and the displayed shortcut text come from the same table.
 */
#include "editor/model/CommandCatalog.h"

#include "editor/model/CommandIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <array>

namespace ptx::editor {

namespace {

MenuItem item(int id, std::string text) { return {id, std::move(text), {}, false}; }
// A default MenuItem has id 0, no text and no children, which is exactly what separator() tests
// for.
MenuItem separator() { return {}; }
MenuItem submenu(std::string title, std::vector<MenuItem> children) { return {0, std::move(title), std::move(children), false}; }

std::vector<MenuItem> fileMenu()
{
    // The text after "\t" is shown as the shortcut; it is written into the item and is not taken
    // from shortcutText.
    return {item(cmd::kClearChart, "&Clear Chart"), item(cmd::kImportChart, "&Import Chart...\tCtrl+I"),
            item(cmd::kExportChart, "&Export Chart...\tCtrl+E"), separator(),
            item(cmd::kLoadSong, "&Load Song..."), item(cmd::kSaveSong, "&Save Song..."), separator(),
            item(cmd::kExportMidi, "Export &MIDI..."), item(cmd::kDragMidi, "&Drag'n'Drop MIDI")};
}

std::vector<MenuItem> editMenu()
{
    return {item(cmd::kUndo, "&Undo\tCtrl+Z"), item(cmd::kRedo, "&Redo\tCtrl+Y"), separator(),
            item(cmd::kCut, "Cu&t\tCtrl+X"), item(cmd::kCopy, "&Copy\tCtrl+C"), item(cmd::kPaste, "&Paste\tCtrl+V"),
            item(cmd::kEditDelete, "&Delete\tDel"), separator(), item(cmd::kSelectAll, "&Select All\tCtrl+A")};
}

std::vector<MenuItem> chartMenu()
{
    return {item(cmd::kInsertMeter, "Insert &Meter Change..."),
            item(cmd::kDeleteMeter, "Delete M&eter Change"),
            item(cmd::kInsertPart, "Insert &Part Change"),
            item(cmd::kDeletePart, "Delete P&art Change"),
            separator(),
            item(cmd::kInsertMeasures, "&Insert Measures..."),
            item(cmd::kDeleteMeasures, "&Delete Measures..."),
            item(cmd::kNoChord, "&No Chord"),
            separator(),
            item(cmd::kSetDivision, "Measure Di&vision..."),
            item(cmd::kMeasuresInStaff, "Measures in &Staff..."),
            item(cmd::kSongLength, "Song &Length..."),
            item(cmd::kLayout, "La&yout..."),
            separator(),
            item(cmd::kSmoothToPartEnd, "Smooth Position to Part &End"),
            item(cmd::kSmoothToSongEnd, "Smooth Position to S&ong End"),
            item(cmd::kSmoothInSelection, "Smooth Position in Se&lection"),
            separator(),
            item(cmd::kTranspose, "&Transpose..."),
            item(cmd::kEnharmonic, "En&harmonic"),
            separator(),
            submenu("Pla&yback",
                    {item(cmd::kInstantPlayback, "&Instant Playback"), separator(),
                     item(cmd::kSourcePluginAndTrack, "Plug-in + &Track"),
                     item(cmd::kSourcePluginOnly, "Plug-in &only"), item(cmd::kSourceTrackOnly, "Track o&nly")})};
}

std::vector<MenuItem> chordBankMenu()
{
    return {item(cmd::kBankNew, "New Chord Bank"), item(cmd::kBankImport, "Import Chord Bank..."),
            item(cmd::kBankExport, "Export Chord Bank..."), item(cmd::kBankRename, "Rename Chord Bank..."),
            item(cmd::kBankDelete, "Delete Chord Bank"), separator(),
            item(cmd::kBankSortByType, "Sort by &type"), item(cmd::kBankSortByRoot, "Sort by &root")};
}

std::vector<MenuItem> parametersMenu(bool showSaveDefaults)
{
    std::vector<MenuItem> items{item(cmd::kResetUser, "&Reset to User Default..."),
                                item(cmd::kSaveUser, "Save &as User Default..."), separator(),
                                item(cmd::kResetFactory, "&Reset to Factory Default...")};
    // "Save as Factory Default..." is appended only when the flag is set, so it is the last item
    // in that case.
    if (showSaveDefaults)
        items.push_back(item(cmd::kSaveFactory, "Save as Factory Default..."));
    return items;
}

std::vector<MenuItem> helpMenu()
{
    std::vector<MenuItem> pages;
    // Each page is labelled with its tooltip and its page number: id 33024 becomes "<tooltip> 1".
    // If kWebLast is below 33024, the submenu is empty.
    for (int id = 33024; id <= cmd::kWebLast; ++id)
        pages.push_back(item(id, CommandCatalog::text(id).tooltip + " " + std::to_string(id - 33023)));
    // The ids 33023 and 33022 sit outside the loop, so they never appear among the numbered pages.
    return {item(cmd::kHelpTopics, "&Help Topics"), item(cmd::kQuickGuide, "&Quick Guide"),
            item(cmd::kInterfaceElements, "&Interface elements"), item(cmd::kTutorials, "&Tutorials"),
            item(cmd::kDemoSongs, "&Demo Songs"), item(cmd::kShortcuts, "&Shortcuts"), separator(),
            submenu("&Web Pages", std::move(pages)), item(33023, "&News"), item(33022, "Home &Page"), separator(),
            item(cmd::kAbout, "&About Plektora...")};
}

// The array size must equal the number of entries. A command may appear more than once, as kUndo
// does three times, and lookups by command see only the first.
constexpr std::array<Accelerator, 17> kAccelerators{{
    {Key::Letter, 'A', Ctrl, cmd::kSelectAll},
    {Key::Letter, 'C', Ctrl, cmd::kCopy},
    {Key::Insert, 0, Ctrl, cmd::kCopy},
    {Key::Letter, 'X', Ctrl, cmd::kCut},
    {Key::Delete, 0, Shift, cmd::kCut},
    {Key::Letter, 'V', Ctrl, cmd::kPaste},
    {Key::Insert, 0, Shift, cmd::kPaste},
    {Key::Letter, 'Z', Ctrl, cmd::kUndo},
    {Key::Letter, 'Z', Ctrl | Shift, cmd::kUndo},
    {Key::Backspace, 0, Alt, cmd::kUndo},
    {Key::Letter, 'Y', Ctrl, cmd::kRedo},
    {Key::Letter, 'E', Ctrl, cmd::kExportChart},
    {Key::Letter, 'I', Ctrl, cmd::kImportChart},
    {Key::F1, 0, NoModifier, cmd::kHelp},
    {Key::F1, 0, Shift, cmd::kContextHelp},
    {Key::F6, 0, NoModifier, cmd::kNextPane},
    {Key::F6, 0, Shift, cmd::kPreviousPane},
}};

std::string keyName(const Accelerator& a)
{
    std::string name;
    // Modifiers are always written in the order Ctrl, Shift, Alt; Ctrl|Shift with 'Z' gives
    // "Ctrl+Shift+Z".
    if (a.modifiers & Ctrl)
        name += "Ctrl+";
    if (a.modifiers & Shift)
        name += "Shift+";
    if (a.modifiers & Alt)
        name += "Alt+";
    switch (a.key) {
    case Key::Letter: name += a.ch; break;
    case Key::Insert: name += "Ins"; break;
    case Key::Delete: name += "Del"; break;
    case Key::Backspace: name += "Backspace"; break;
    case Key::F1: name += "F1"; break;
    case Key::F6: name += "F6"; break;
    // A key not listed here yields only the modifier prefix, which may be empty.
    default: break;
    }
    return name;
}

} // namespace

CommandCatalog::CommandCatalog(bool showSaveDefaults)
    : menuBar_{submenu("&File", fileMenu()),           submenu("&Edit", editMenu()),
               submenu("&Chart", chartMenu()),         submenu("Chord &Bank", chordBankMenu()),
               submenu("&Parameters", parametersMenu(showSaveDefaults)), submenu("&Help", helpMenu())}
{
}

std::vector<MenuItem> CommandCatalog::popup(int resource)
{
    switch (resource) {
    case cmd::kMenuEnharmonic:
        return {item(cmd::kEnharmonicRoot, "root note"), item(cmd::kEnharmonicBass, "bass note"),
                item(cmd::kEnharmonicPosition, "position note")};
    case cmd::kMenuControlBars: {
        MenuItem title = item(0, "ToolBars");
        // The caption flag makes the title a disabled line above the bar toggles.
        title.caption = true;
        return {title, separator(), item(cmd::kToolBar, "&Settings"), item(cmd::kKeyboardBar, "&Keyboard"),
                item(cmd::kChordBankBar, "&Chord bank"), item(cmd::kPatternBankBar, "&Pattern bank")};
    }
    case cmd::kMenuAudition:
        return {item(cmd::kAuditionMouse, "&Mouse click"), item(cmd::kAuditionArrows, "&Ctrl+Arrows"),
                item(cmd::kAuditionPlusMinus, "+ and -"), item(cmd::kAuditionAuto, "&Auto audition")};
    case cmd::kMenuPattern:
        return {item(cmd::kCut, "Cu&t"), item(cmd::kCopy, "&Copy"), item(cmd::kPaste, "&Paste"),
                item(cmd::kEditDelete, "&Delete"), item(cmd::kUndo, "&Undo"), item(cmd::kRedo, "&Redo"),
                separator(), item(cmd::kSplitPattern, "&Split pattern"),
                item(cmd::kPatternProperties, "&Properties"), item(cmd::kRhythmLibrary, "Rhythm &Library")};
    default:
        // Any other resource gives an empty list, not an error.
        return {};
    }
}

std::span<const Accelerator> CommandCatalog::accelerators() noexcept { return kAccelerators; }

std::optional<int> CommandCatalog::acceleratorFor(const KeyPress& key) noexcept
{
    for (const Accelerator& a : kAccelerators)
        if (a.key == key.key && a.modifiers == key.modifiers && (a.key != Key::Letter || a.ch == key.ch))
            return a.command;
    return std::nullopt;
}

std::string CommandCatalog::shortcutText(int command)
{
    for (const Accelerator& a : kAccelerators)
        if (a.command == command)
            return keyName(a);
    return {};
}

CommandText CommandCatalog::text(int command)
{
    const std::string_view all = resourceString(command);
    // Only the first newline splits the string; any later newlines stay in the tooltip.
    const std::size_t cut = all.find('\n');
    if (cut == std::string_view::npos)
        return {std::string(all), {}};
    return {std::string(all.substr(0, cut)), std::string(all.substr(cut + 1))};
}

CommandOwner CommandCatalog::owner(int command) noexcept
{
    // The bank range is checked first, so it wins if the two ranges overlap; any command outside
    // both goes to the frame.
    if (command >= cmd::kBankFirst && command <= cmd::kBankLast)
        return CommandOwner::ChordBank;
    if (command >= cmd::kChartFirst && command <= cmd::kChartLast)
        return CommandOwner::ChartView;
    return CommandOwner::Frame;
}

bool CommandCatalog::offers(int command) const noexcept
{
    bool found = false;
    // The visitor cannot stop early, so every item in the tree is visited even after a match.
    forEachItem(menuBar_, [&](const MenuItem& m) { found = found || m.id == command; });
    return found;
}

} // namespace ptx::editor
