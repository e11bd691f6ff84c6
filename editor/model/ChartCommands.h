#pragma once
// ChartCommands: the chart view's editing commands. Each works on the chart
// through ChartData's edits, records one undo action for everything it
// changed (a crowded measure whose division doubled, the song grown by a
// paste: all one action), and answers what the window must do next: lay
// out and repaint, and tell the frame that chords or patterns changed
// (PXCW_CHANGE_CHORDS, PXCW_CHANGE_PATTERNS). The chart's change counter
// counts every edit by itself.
//
// While the chart is locked every command that changes it is refused, and
// so are layout (40004), refresh (40033), the Edit commands and "Clear
// Chart"; sharps and flats (with their respelling), position notes and the
// lock itself work at all times.
//
// The command position is given by the caller: the slot of the open menu,
// else the cursor. A command at an invalid position does nothing.
//
// The chord menus preview: the hovered chord is written into the slot
// (not recorded) and the slot gets its chord back when the menu closes;
// a choice then records "Replace chord(s)" or "Insert chord(s)".
//
// Clipboard and drops take bytes from other programs: they are bounded,
// read whole before anything changes, and a refused paste records nothing.
// [ui] throughout.

#include "chords/ChordRecognition.h"
#include "editor/model/ChartDialogs.h"
#include "editor/model/ChartViewModel.h"
#include "editor/model/UndoHistory.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ptx {
class RhythmLibrary;
class SongEngine;
} // namespace ptx

namespace ptx::editor {

// What the window does after a command.
struct EditResult {
    bool handled = false;   // the command was one of these
    bool refused = false;   // the chart is locked (or the command is disabled)
    bool changed = false;   // the chart changed
    bool chords = false;    // post PXCW_CHANGE_CHORDS
    bool patterns = false;  // post PXCW_CHANGE_PATTERNS
    Effects view;           // the view's cursor, selection, status and repaint
    std::string message;    // a message box to show (a refused drop, a file that cannot be written)
};

// The clipboard and drag formats, as bytes: the song fragment
// (application/x-plektora-song) with its chords as MIDI (audio/midi), or
// the pattern fragment (application/x-plektora-pattern).
struct ChartClip {
    std::vector<std::uint8_t> song;
    std::vector<std::uint8_t> midi;
    std::vector<std::uint8_t> pattern;
    bool empty() const noexcept { return song.empty() && pattern.empty(); }
};

// What a drop brings.
struct ChartDrop {
    ChartClip clip;                          // our formats, when offered
    std::vector<std::uint8_t> midi;          // audio/midi data offered without our formats
    std::vector<std::filesystem::path> files; // dropped files (text/uri-list)
    bool moveFromThisView = false;           // a right-button drag that started in this view
    std::vector<ChartPosition> movedFrom;    // what that drag carried (chord or pattern positions)
};

// Bounds of what is read from the clipboard and from drops.
inline constexpr std::size_t kMaxClipBytes = 8u << 20;
inline constexpr std::uintmax_t kMaxDroppedFileBytes = 8u << 20;

// The enabled state of the chord context menu's items at a slot.
struct ContextState {
    bool undo = false, redo = false, paste = false;
    bool transpose = false, remove = false, bass = false, rename = false;
    bool smooth = false, smoothSelection = false;
    bool insertPart = false, deletePart = false, deleteMeter = false;
    bool enharmonicRoot = false, enharmonicBass = false, enharmonicPosition = false;
};

class ChartCommands {
public:
    ChartCommands(SongEngine& engine, ChartViewModel& view, UndoHistory& history, RhythmLibrary* library);

    UndoHistory& history() noexcept { return history_; }
    // Another chart was read into this one (a song or chart loaded, the
    // host's effSetChunk): the histories hold edits of the old chart and
    // are emptied, so undo never rewrites the new one. True when they were.
    bool noticeLoads();
    // The frame replaced the chart itself (a text chart, an empty chart file).
    void chartReplaced();
    // The keyboard bar's MIDI mode ("General" / "MIDIMode"), for dropped MIDI.
    void setMidiMode(MidiInMode mode) noexcept { midiMode_ = mode; }

    // ---- Commands ---------------------------------------------------------------
    // Whether a command is enabled (the frame asks for 40000..40100 and the
    // Edit commands; `clipboardHasOurs` tells whether Paste has something).
    CommandState state(int command, bool clipboardHasOurs = false) const;
    // The commands without a dialog (33001 "Clear Chart", the Edit
    // commands but copy, cut and paste, 40010..40033 without dialogs,
    // 40017). Unhandled for the others.
    EditResult run(int command, ChartPosition at);
    // The dialog a command opens (none for commands without one, or when
    // the command is refused or has nothing to work on).
    std::optional<DialogForm> dialogFor(int command, ChartPosition at) const;
    // The meter of the command position's measure, which checkForm needs.
    ChartMeter meterAt(ChartPosition at) const;
    // The dialog closed with OK and these (checked) values.
    EditResult applyDialog(int command, ChartPosition at, const DialogForm& form);

    // ---- Keys of the view -----------------------------------------------------------
    EditResult deleteAt(ChartPosition at);           // Delete, 40012, 57632; the rhythm track's selection with the focus there
    EditResult movePositionNote(ChartPosition at, int step); // numpad + / -
    EditResult transpose(ChartPosition at, int steps); // Shift or Ctrl with numpad + / -, dialog 205

    // ---- Chords from the keyboard bar, MIDI input, renaming --------------------------
    // The placing rule: a no-chord on a chord entry right after a no-chord
    // removes the entry ("Delete chord(s)"), any other chord replaces the
    // entry ("Replace chord(s)"); on a slot without an entry it is
    // inserted ("Insert chord(s)").
    EditResult placeChord(ChartPosition at, const Chord& chord);
    EditResult setUserChord(const MailChord& notes); // PXCW_SET_USERCHORD, at the cursor
    EditResult midiChord(const MailChord& chord);    // PXCW_MIDI_CHORD, at the cursor
    EditResult closeEdit(ChartPosition at, bool confirmed, const std::string& text); // PXCW_CLOSE_EDIT
    // The name the rename starts from (empty: the slot holds no user chord).
    std::optional<std::string> userChordName(ChartPosition at) const;

    // ---- Chord menus ------------------------------------------------------------------
    // A chord menu or the context menu opens at a slot (false while locked
    // or at an invalid slot: no menu).
    bool beginChordMenu(ChartPosition slot);
    // The hovered chord (with its root) into the slot, or the hovered bass
    // into the chord in force there: a preview, not recorded. Returns the
    // status text to show.
    std::string previewChord(const NoteName& root, int chordCode);
    std::string previewBass(int bassCode);
    // The menu closed: the previewed slot gets back what it held. A chosen
    // item arrives after this as chooseChord or chooseBass.
    void endChordMenu();
    // A chord code chosen for a slot: entered when it differs from the
    // chord the slot held ("Replace chord(s)" on a chord entry, else
    // "Insert chord(s)"). The bass-only type is never entered from a menu.
    EditResult chooseChord(ChartPosition slot, const NoteName& root, int chordCode);
    // A bass code chosen for the chord in force at a slot ("Replace chord(s)").
    EditResult chooseBass(ChartPosition slot, int bassCode);
    bool chordMenuOpen() const noexcept { return menu_.has_value(); }
    // The chord at a slot as the menus highlight it: its root and chord
    // code, for a table chord with a root starting there.
    std::optional<std::pair<NoteName, int>> menuChordAt(ChartPosition slot) const;
    ContextState contextState(ChartPosition slot, bool clipboardHasOurs) const;

    // ---- Clipboard, drag and drop ----------------------------------------------------------
    // The selection (or the chord or pattern entry at the cursor) as the
    // clipboard takes it; empty while locked or with nothing to copy.
    ChartClip copy() const;
    // The chords (or pattern entries) at these positions, for a drag.
    ChartClip clipOf(const std::vector<ChartPosition>& positions, bool patterns) const;
    EditResult cut();
    // Song format first, then pattern format; at the cursor (the pattern cursor).
    EditResult paste(const ChartClip& clip);
    // A drop at a slot (in the rhythm track when `track`).
    EditResult drop(const ChartDrop& data, ChartPosition slot, bool track);
    // Whether a drag over the chart offers something a drop takes.
    static bool admits(const ChartDrop& data);

    // ---- Mouse in the rhythm track --------------------------------------------------------
    // Double click: a new entry (the instance's current pattern, one
    // measure long) on a slot without one; else that entry is selected.
    EditResult trackDoubleClick(ChartPosition slot);
    // Alt+click: the entry over the slot reaches to the slot's start (to
    // its end on the entry's first slot), when its pattern has strokes.
    EditResult altClick(ChartPosition slot);
    // Resizing an entry with the mouse: one action for the whole drag.
    bool beginResize(ChartPosition entry);
    void resizeTo(std::int32_t endTick); // live, not recorded
    EditResult endResize();
    bool resizing() const noexcept { return resize_.has_value(); }
    // The entry whose end lies at a tick (within `slack` ticks), for the sizing cursor.
    std::optional<ChartPosition> entryEndingAt(std::int32_t tick, std::int32_t slack) const;
    // 40017: the entry over the slot splits in two there.
    EditResult splitPattern(ChartPosition slot);

private:
    EditResult stepHistory(bool forward);
    class Change;
    bool locked() const noexcept { return view_.locked(); }
    EditResult refused() const;
    EditResult finish(Change& change, UndoKind kind);
    EditResult finish(Change& change, UndoKind kind, SelectionState undone, SelectionState redone);

    EditResult undo();
    EditResult redo();
    EditResult selectAll();
    EditResult clearChart();
    EditResult noChord(ChartPosition at);
    EditResult insertPart(ChartPosition at, bool insert);
    EditResult deleteMeter(ChartPosition at);
    EditResult respell(ChartPosition at, int command);
    EditResult sharpsOrFlats(int command);
    EditResult smooth(ChartPosition at, int command);
    EditResult refreshVoicings();
    EditResult deletePatterns();
    EditResult pasteChords(ChartPosition at, const std::vector<std::pair<Chord, std::int32_t>>& chords,
                           const std::vector<ChartPosition>& removeFirst);
    EditResult pastePatterns(ChartPosition at, std::span<const std::uint8_t> bytes,
                             const std::vector<ChartPosition>& removeFirst);
    EditResult dropMidi(const ChartDrop& data, ChartPosition slot);
    void replaceChordsAt(const std::vector<ChartPosition>& at, const auto& change);
    std::vector<ChartPosition> chordTargets(ChartPosition at) const;
    std::vector<ChordEntry> selectedOrAt(ChartPosition at) const;
    bool growthAllowed(ChartPosition base, std::int64_t lastOffset) const;
    void restoreMenuSlot();

    SongEngine& engine_;
    ChartData& chart_;
    ChartViewModel& view_;
    UndoHistory& history_;
    RhythmLibrary* library_;
    MidiInMode midiMode_ = MidiInMode::RootPosition;
    std::int32_t seenLoads_ = 0;

    struct MenuSession {
        ChartPosition slot;
        ChartPosition target;         // where a preview was written
        std::optional<Chord> original; // the chord entry that started at target, if any
        Chord base;                    // the chord in force at the slot before the preview
        bool previewed = false;
    };
    std::optional<MenuSession> menu_;

    struct ResizeSession {
        ChartPosition entry;
        ChartSnapshot before;
        SelectionState selection;
    };
    std::optional<ResizeSession> resize_;
};

} // namespace ptx::editor
