/*
 * Holds undo and redo lists as deques, newest first: record and redo add to the undo list through
 * push, which trims its oldest end, while undo moves an action to the front of the redo list.
 */
#include "editor/model/UndoHistory.h"

#include <array>

namespace ptx::editor {

std::string_view undoName(UndoKind kind) noexcept
{
    static constexpr std::array<std::string_view, kUndoKindCount> kNames{
        "Change meter",   "Change part",     "Change pattern",  "Change parttern's length", "Clear Chart",
        "Change staff(s)", "Change bar(s)",  "Delete chord(s)", "Insert chord(s)",          "Replace chord(s)",
    };
    // The kind's value indexes the table, so the names must keep the enum's order and kind must be
    // one of its kUndoKindCount values.
    return kNames[static_cast<std::size_t>(kind)];
}

void UndoHistory::push(std::deque<std::unique_ptr<UndoAction>>& list, std::unique_ptr<UndoAction> action)
{
    // The size is checked before inserting, so a list that already holds kMaxDepth + 1 loses its
    // back, the oldest, and keeps that size.
    if (list.size() > kMaxDepth)
        list.pop_back();
    list.push_front(std::move(action));
}

bool UndoHistory::record(std::unique_ptr<UndoAction> action)
{
    if (suspended() || action == nullptr)
        return false;
    push(undo_, std::move(action));
    // Once a new edit is recorded, nothing undone before it can be redone.
    redo_.clear();
    return true;
}

const UndoAction* UndoHistory::undo(ChartData& chart)
{
    if (undo_.empty())
        return nullptr;
    std::unique_ptr<UndoAction> action = std::move(undo_.front());
    undo_.pop_front();
    action->undo(chart);
    redo_.push_front(std::move(action));
    return redo_.front().get();
}

const UndoAction* UndoHistory::redo(ChartData& chart)
{
    if (redo_.empty())
        return nullptr;
    std::unique_ptr<UndoAction> action = std::move(redo_.front());
    redo_.pop_front();
    action->redo(chart);
    push(undo_, std::move(action));
    return undo_.front().get();
}

void UndoHistory::clear() noexcept
{
    undo_.clear();
    redo_.clear();
}

} // namespace ptx::editor
