#pragma once
// ChartViewModel: the chord chart view without a window. It owns the chart
// cursor and the selections, lays the chart out (ChartLayout), paints any
// rectangle of it into a draw list, and turns keys, clicks and registered
// messages into Effects — what the window must do next: repaint, scroll,
// set the host's song position, audition a chord, open a menu, run a
// command, show a status text, start a drag. The Qt widget only carries
// those out, so every rule of the view is tested here.
//
// Navigation: Tab/Shift+Tab next/previous chord (auditioned, stroke 152,
// with the Ctrl+Arrows option), Home/End first/last chord, Left/Right
// previous/next slot wrapping at the song's ends, Ctrl+Left/Right
// previous/next chord (stroke 153 with the option), Up/Down the slot at the
// same x in the staff above/below, Page Up/Down a client height. With Shift
// and the host stopped, the host's position follows the cursor. 1..6 play
// the strings of the chord at the cursor (142..147), P the chord (152, held
// while the key is), O the previous chord while held and, on release, the
// one after it (153). A locked chart takes only Tab, Home, End, the arrows,
// F2, 1..6, P and O. The editing keys and menus hand their request on
// (command, menu) to the chart's editing commands.
//
// The chart is read under its lock for each call. [ui] throughout.

#include "editor/model/ChartLayout.h"
#include "editor/model/DrawList.h"
#include "editor/model/FrameModel.h"
#include "editor/model/KeyInput.h"
#include "editor/model/Mailbox.h"
#include "editor/model/UndoHistory.h"

#include <optional>
#include <string>
#include <vector>

namespace ptx {
class ChartData;
class KnobSet;
} // namespace ptx

namespace ptx::editor {

class TextMetrics;

// One audition for the song engine's player: the stroke code with the
// velocity of knob CHvl, on the chord at `at`; `release` lets a held chord
// audition (152) go.
struct Audition {
    int stroke = 0;
    int velocity = 0;
    ChartPosition at{-1, -1};
    bool release = false;
    friend bool operator==(const Audition&, const Audition&) = default;
};

struct MenuRequest {
    enum class Kind { ChordEntry, ChordType, ChordContext, Pattern, Bass };
    Kind kind = Kind::ChordEntry;
    Rect at;                     // the slot to keep uncovered (content coordinates)
    ChartPosition position{-1, -1};
    char root = 0;               // ChordType: the typed letter
    bool raised = false;         // ChordType with Shift
};

// An edit the chart's editing commands carry out (the keys and clicks of
// the view that change the chart).
struct EditRequest {
    enum class Kind {
        DeleteBefore,
        MovePositionNote,
        Transpose,
        PatternLength,         // Alt+click in the rhythm track
        PlaceChordFromMessage,
        TrackDoubleClick,
        ResizeStart,           // the end of the pattern entry at `at` is taken
        ResizeMove,            // ... and dragged to `tick` (240 per quarter)
        ResizeEnd,
    };
    Kind kind = Kind::DeleteBefore;
    int step = 0;
    ChartPosition at{-1, -1};
    std::int32_t tick = 0;
};

struct CommandRequest {
    int command = 0;
    ChartPosition position{-1, -1};
};

struct Effects {
    bool handled = false;
    Rect repaint;                 // content coordinates; empty: nothing
    bool repaintAll = false;
    bool relayout = false;        // sizes changed: lay out and repaint
    std::optional<Rect> reveal;   // scroll this into view
    int scrollBy = 0;             // vertical, in pixels
    std::optional<ChartPosition> locate; // set the host's song position here
    std::vector<Audition> auditions;
    std::optional<MenuRequest> menu;
    std::optional<CommandRequest> command;
    std::optional<EditRequest> edit;
    std::optional<std::string> status;
    bool dragStart = false;
    bool dragMove = false;                // a right-button drag: a drop in this view moves
    bool dragPatterns = false;            // the drag carries pattern entries
    std::vector<ChartPosition> dragged;   // what the drag carries
    enum class Pointer { Arrow, SizeWestEast };
    std::optional<Pointer> pointer;       // the mouse pointer's shape changes
    std::optional<std::string> tooltip;
    std::optional<MailChord> keyboardChord; // show on the keyboard bar (PXCW_MINIKBD_DRAW)

    void addRepaint(Rect r) noexcept { repaint = repaint.united(r); }
};

// The view's state the frame keeps between sessions.
struct ChartViewSettings {
    bool positionNotes = true;      // "DrawMelodyPosition"
    bool sharps = false;            // "ChartSign"
    bool everyMeasureNumber = false;
    int showChordIndex = 0;         // "ShowChordIndex"
};

class ChartViewModel {
public:
    ChartViewModel(ChartData& chart, KnobSet& knobs, const TextMetrics& metrics, ChartViewSettings settings = {});

    // ---- Layout and painting ------------------------------------------------
    // The client area's width and height changed (or the chart did).
    void resize(Size client);
    void relayout();
    const ChartLayout& layout() const noexcept { return layout_; }
    Size contentSize() const noexcept { return layout_.contentSize(); }
    HitResult hitTest(Point p) const noexcept { return layout_.hitTest(p); }
    // The operations that paint `rect` (content coordinates); staffs below
    // the rectangle are not visited.
    DrawList paint(Rect rect) const;

    // ---- Cursor and state ----------------------------------------------------
    ChartPosition cursor() const noexcept { return cursor_; }
    // Moves the chart cursor (an invalid position is ignored); the chart's
    // current position follows.
    Effects setCursor(ChartPosition p);
    ChartPosition playback() const noexcept { return playback_; }
    bool locked() const noexcept { return locked_; }
    void setLocked(bool locked) noexcept { locked_ = locked; }
    bool trackFocus() const noexcept { return trackFocus_; }
    // The chords starting between two positions (both included) become the
    // selection; two or more make a multi-selection.
    Effects selectRange(ChartPosition from, ChartPosition to);
    bool multiSelection() const noexcept { return multiSelection_; }
    bool chartIsSource() const noexcept { return chartIsSource_; }
    const ChartViewSettings& settings() const noexcept { return settings_; }
    void setSharps(bool sharps) noexcept { settings_.sharps = sharps; }
    void setEveryMeasureNumber(bool every) noexcept { settings_.everyMeasureNumber = every; }

    // ---- Selections the editing commands read and set ----------------------------
    ChartPosition patternCursor() const noexcept { return patternCursor_; }
    const std::vector<ChartPosition>& patternSelection() const noexcept { return patternSelection_; }
    void setTrackFocus(bool focus) noexcept { trackFocus_ = focus; }
    void setPatternCursor(ChartPosition p) noexcept { patternCursor_ = p; }
    void selectPatterns(std::vector<ChartPosition> entries);
    // The chords at these positions become the selection (a multi-selection from two).
    void selectChords(const std::vector<ChartPosition>& positions);
    void clearSelections();
    // The chord selection (with a multi-selection) and the pattern selection.
    SelectionState selectionState() const;
    // After undo or redo: the pattern selection cancelled, then the state's
    // selection restored — its pattern entries give the rhythm track the
    // focus and the pattern cursor its first entry; else the cursor goes to
    // its first chord (two or more: a multi-selection); the cursor is then
    // brought back inside the song.
    Effects restoreSelection(const SelectionState& state);
    // The cursor back on the song's last slot when an edit took its slot away.
    Effects clampCursor();
    // The chart tick (240 per quarter) under a point of the rhythm track.
    std::optional<std::int32_t> trackTickAt(Point p) const;
    // The host plays (set by the frame from the engine).
    void setHostPlaying(bool playing) noexcept { hostPlaying_ = playing; }
    bool hostPlaying() const noexcept { return hostPlaying_; }
    // The status text of the cell at the cursor: the chord text, "NC." for
    // no chord, "[i] " before it with "ShowChordIndex".
    std::string statusText() const;

    // ---- Input ----------------------------------------------------------------
    Effects keyDown(const KeyPress& key);
    Effects keyUp(const KeyPress& key);
    Effects mouseDown(const MouseEvent& e);
    Effects mouseUp(const MouseEvent& e);
    Effects mouseDoubleClick(const MouseEvent& e);
    Effects mouseMove(const MouseEvent& e, bool leftHeld);
    int clientHeight() const noexcept { return client_.height; }

    // ---- Commands of the view (40000..40100) -----------------------------------
    CommandState commandState(int command) const;
    // Runs the view's own display commands (sharps/flats mode, position
    // notes, lock); others come back unhandled (the frame's handlers and the
    // editing commands come next).
    Effects command(int command);

    // ---- Registered messages ---------------------------------------------------
    Effects onMail(const Mail& mail);
    // The 50 ms playback timer: the song position as a chart position (or
    // -1/-1 while stopped).
    Effects playbackAt(ChartPosition position);
    // After a chart was loaded: lay out, take the cursor from the chart.
    Effects refreshAfterLoad();

private:
    struct Move {
        ChartPosition to{-1, -1};
        std::optional<Audition> audition;
    };
    Effects moveTo(ChartPosition p, const KeyPress* key);
    ChartPosition slotBefore(ChartPosition p) const noexcept;
    ChartPosition slotAfter(ChartPosition p) const noexcept;
    ChartPosition chordStep(ChartPosition from, int direction) const noexcept;
    ChartPosition lastSlot() const noexcept;
    std::optional<ChartPosition> verticalStep(int direction) const noexcept;
    bool auditionOn(int option) const noexcept;
    Audition audition(int stroke, ChartPosition at) const noexcept;
    bool keyActsWhileLocked(const KeyPress& key) const noexcept;
    Rect cursorCell() const noexcept { return layout_.cellRect(cursor_); }
    bool chordStartsAt(ChartPosition p) const noexcept;
    bool noChordAt(ChartPosition p) const noexcept;

    ChartData& chart_;
    KnobSet& knobs_;
    const TextMetrics& metrics_;
    ChartViewSettings settings_;
    ChartLayout layout_;
    Size client_{600, 400};

    ChartPosition cursor_{0, 0};
    ChartPosition playback_{-1, -1};
    ChartPosition patternCursor_{0, 0};
    std::vector<ChartPosition> patternSelection_;
    bool locked_ = false;
    bool trackFocus_ = false;
    bool multiSelection_ = false;
    bool chartIsSource_ = true;
    bool hostPlaying_ = false;
    bool oHeld_ = false;            // O pressed on a chord: the release steps forward
    std::optional<KeyPress> holder_; // the key whose release ends the held chord audition
    std::optional<Key> releaseActs_;  // Enter or \ pressed in the view: its release opens the menu
    std::optional<ChartPosition> resizeTarget(Point p) const;
    std::vector<ChartPosition> dragSelection(ChartPosition pressed, bool track) const;

    Point pressedAt_;
    HitResult pressedHit_;
    bool pressed_ = false;
    MouseButton pressedButton_ = MouseButton::Left;
    bool dragging_ = false;
    bool resizing_ = false;
};

} // namespace ptx::editor
