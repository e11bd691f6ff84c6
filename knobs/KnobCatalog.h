#pragma once
// KnobCatalog: the process's index over the knob table. Built once per process
// from the compiled-in rows before any instance exists (instance()), it maps a
// knob index to its row through an index map (two array reads, used by every
// KnobSet read) and a knob code to its row through a map ordered by unsigned
// code (used by the file and preset code, which name Knobs by code).
//
// Writable defaults: the default of a row can change at run time (the factory
// defaults file replaces the defaults; the plug-in narrows the output channel's
// range). The catalogue therefore keeps its own copy of the rows, plus the
// default texts of text rows, shared by every instance of the process. Number
// defaults are clamped into their range when the catalogue is built and
// whenever they are set: the table keeps 'CWpr' with a default below its
// minimum, the catalogue holds it clamped. Defaults and ranges change only on
// the UI thread; the real-time side reads values from a KnobSet and never a
// default or a range.

#include "knobs/KnobInfo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ptx {

class KnobCatalog {
public:
    // [any] The catalogue of the compiled-in table, built on first use
    // (thread-safe); it lives until the process ends.
    static KnobCatalog& instance();

    // [ui] A catalogue over other rows (tests and tools). shortNames, when
    // given, runs parallel to rows. Throws std::invalid_argument for no rows,
    // a repeated index or code, or a range with min > max.
    explicit KnobCatalog(std::span<const KnobInfo> rows, std::span<const std::string_view> shortNames = {});

    // [any] The rows in table order and their number.
    std::span<const KnobInfo> rows() const noexcept { return rows_; }
    int count() const noexcept { return int(rows_.size()); }

    // [any] Smallest and largest knob index of the table.
    int minIndex() const noexcept { return minIndex_; }
    int maxIndex() const noexcept { return maxIndex_; }

    // [rt] The row number of a knob index; -1 outside the range or for an
    // index no row has.
    int rowOfIndex(int index) const noexcept
    {
        const std::size_t offset = unsigned(index) - unsigned(minIndex_); // wraps: no overflow
        return offset < indexMap_.size() ? indexMap_[offset] : -1;
    }

    // [rt] The index map itself: maxIndex - minIndex + 1 row numbers, -1 for holes.
    std::span<const int> indexMap() const noexcept { return indexMap_; }

    // [any] The row number of a knob code; -1 if no row has it (a file of
    // another table version).
    int rowOfCode(std::uint32_t code) const noexcept;

    // [any] Row n (0 <= n < count()).
    const KnobInfo& row(int n) const noexcept;

    // [any] The row of a knob index; the index must be one of the table's.
    const KnobInfo& info(int index) const noexcept;

    // [any] The short name of a Knob (the tooltip line of its help text).
    std::string_view shortName(int index) const noexcept;

    // [ui] The default text of a text Knob; none for other kinds.
    const std::optional<std::string>& defaultText(int index) const noexcept;

    // [ui] Replaces the default of a number or choice Knob, clamped to its range.
    void setDefault(int index, std::int32_t value);

    // [ui] Replaces the default text of a text Knob (copied).
    void setDefaultText(int index, std::optional<std::string_view> text);

    // [ui] Gives a Knob another range and clamps its default into it. Values
    // already held by knob sets are not touched: set them again to clamp them.
    void setRange(int index, std::int32_t min, std::int32_t max);

    // [ui] The dependency rule of the panels: a Knob is enabled when, for each
    // of its requires bits, the nearest row above it whose switch bits hold
    // that bit has a non-zero value. valueOf(knob index) gives the values.
    template <class ValueOf>
    bool isEnabled(int index, ValueOf&& valueOf) const
    {
        int n = rowOfIndex(index);
        if (n < 0)
            return false;
        unsigned pending = requiredBits(rows_[std::size_t(n)]);
        while (pending != 0 && --n >= 0) {
            const KnobInfo& above = rows_[std::size_t(n)];
            const unsigned met = switchBits(above) & pending;
            if (met == 0)
                continue;
            if (valueOf(above.index) == 0)
                return false;
            pending &= ~met;
        }
        return true;
    }

    // [ui] The knob indexes a panel refreshes when the switch Knob `index`
    // changes: the rows below it whose requires bits meet its switch bits, up
    // to the first row without dependency flags or with a switch of the same
    // or a higher level. Empty for a Knob that switches nothing.
    std::vector<int> dependentsOf(int index) const;

private:
    std::size_t checkedRow(int index) const noexcept;

    std::vector<KnobInfo> rows_;
    std::vector<std::string_view> shortNames_;
    std::vector<std::optional<std::string>> defaultTexts_;
    std::vector<int> indexMap_;
    std::vector<std::pair<std::uint32_t, int>> codeMap_; // sorted by unsigned code
    int minIndex_ = 0;
    int maxIndex_ = -1;
};

} // namespace ptx
