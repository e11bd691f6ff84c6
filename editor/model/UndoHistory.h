#pragma once
// UndoHistory: the chart view's undo and redo lists. Every command, drop or
// drag that changes the chart records one UndoAction (however many entries
// it touched); Undo takes the newest back and moves it to the redo list,
// Redo does it again. A new action empties the redo list. More than
// kMaxDepth actions held: the oldest is dropped (so at most kMaxDepth + 1
// stay). While recording is suspended (a counter) new actions are dropped.
//
// An action keeps the ChartDelta of its edit and the selection to restore
// on either side: the chord selection (positions; two or more make a
// multi-selection) and the pattern selection. Which selection an action
// restores follows its kind: pattern edits restore the pattern selection,
// a length change selects its entry alone, a deletion brings a deleted
// multi-selection back and clears the selection again on redo.
//
// The histories belong to one chart: the editor empties them when another
// chart is read into it. [ui]

#include "editor/model/ChartDelta.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace ptx::editor {

enum class UndoKind : std::uint8_t {
    ChangeMeter,
    ChangePart,
    ChangePattern,
    ChangePatternLength,
    ClearChart,
    ChangeStaffs,
    ChangeBars,
    DeleteChords,
    InsertChords,
    ReplaceChords,
};
inline constexpr int kUndoKindCount = 10;

// [any] The action's name as the program carries it ("Change parttern's
// length" is spelled so).
std::string_view undoName(UndoKind kind) noexcept;

// What is selected in the chart view, by position.
struct SelectionState {
    std::vector<ChartPosition> chords;   // a multi-selection when it holds two or more
    std::vector<ChartPosition> patterns; // selected pattern entries
    bool operator==(const SelectionState&) const = default;
};

class UndoAction {
public:
    UndoAction(UndoKind kind, ChartDelta delta, SelectionState undone, SelectionState redone)
        : kind_(kind), delta_(std::move(delta)), undone_(std::move(undone)), redone_(std::move(redone))
    {
    }

    UndoKind kind() const noexcept { return kind_; }
    std::string_view name() const noexcept { return undoName(kind_); }
    const ChartDelta& delta() const noexcept { return delta_; }
    // The selection after undo and after redo.
    const SelectionState& selectionUndone() const noexcept { return undone_; }
    const SelectionState& selectionRedone() const noexcept { return redone_; }

    void undo(ChartData& chart) const { delta_.undo(chart); }
    void redo(ChartData& chart) const { delta_.redo(chart); }

private:
    UndoKind kind_;
    ChartDelta delta_;
    SelectionState undone_;
    SelectionState redone_;
};

class UndoHistory {
public:
    static constexpr std::size_t kMaxDepth = 100;

    // Records an action already applied; false (the action is dropped)
    // while recording is suspended.
    bool record(std::unique_ptr<UndoAction> action);
    void suspend() noexcept { ++suspended_; }
    void resume() noexcept
    {
        if (suspended_ > 0)
            --suspended_;
    }
    bool suspended() const noexcept { return suspended_ > 0; }

    // Takes the newest action back (redo: does the newest undone one
    // again) and returns it; null when there is none.
    const UndoAction* undo(ChartData& chart);
    const UndoAction* redo(ChartData& chart);

    bool canUndo() const noexcept { return !undo_.empty(); }
    bool canRedo() const noexcept { return !redo_.empty(); }
    std::size_t undoCount() const noexcept { return undo_.size(); }
    std::size_t redoCount() const noexcept { return redo_.size(); }
    // The newest action of each list (null when empty).
    const UndoAction* nextUndo() const noexcept { return undo_.empty() ? nullptr : undo_.front().get(); }
    const UndoAction* nextRedo() const noexcept { return redo_.empty() ? nullptr : redo_.front().get(); }
    void clear() noexcept;

private:
    static void push(std::deque<std::unique_ptr<UndoAction>>& list, std::unique_ptr<UndoAction> action);

    std::deque<std::unique_ptr<UndoAction>> undo_; // newest first
    std::deque<std::unique_ptr<UndoAction>> redo_;
    int suspended_ = 0;
};

} // namespace ptx::editor
