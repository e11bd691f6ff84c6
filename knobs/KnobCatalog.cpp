/*
 * Holds the Knob table with lookups by index and by code, plus per-row defaults and ranges that
 * can be changed later. The constructor copies the rows and builds a dense index map over the span
 * of indices and a sorted code map. It refuses duplicate indices, duplicate codes and inverted
 * ranges, and clamps numeric defaults into range. Index lookups assert that the index exists, and
 * dependentsOf scans the rows that follow a switching row.
 */
#include "knobs/KnobCatalog.h"

#include "knobs/FourCC.h"
#include "knobs/KnobTable.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <stdexcept>

namespace ptx {
namespace {

// Returned by reference for non-text rows, so it needs static lifetime.
const std::optional<std::string> kNoText;

std::optional<std::string> copyText(std::optional<std::string_view> text)
{
    return text ? std::optional<std::string>(std::in_place, *text) : std::nullopt;
}

} // namespace

KnobCatalog& KnobCatalog::instance()
{
    // A function-local static, built once on first use; C++ makes that initialization thread-safe.
    static KnobCatalog catalog(knobTableRows(), knobTableShortNames());
    return catalog;
}

KnobCatalog::KnobCatalog(std::span<const KnobInfo> rows, std::span<const std::string_view> shortNames)
    : rows_(rows.begin(), rows.end())
    , shortNames_(shortNames.begin(), shortNames.end())
    , defaultTexts_(rows.size())
{
    if (rows_.empty())
        throw std::invalid_argument("knob catalogue without rows");
    // Short names are padded with empty views or cut so there is one per row.
    shortNames_.resize(rows_.size());
    const auto [lo, hi] = std::minmax_element(rows_.begin(), rows_.end(),
        [](const KnobInfo& a, const KnobInfo& b) { return a.index < b.index; });
    minIndex_ = lo->index;
    maxIndex_ = hi->index;
    // One slot per index in the span; e.g. indices 10 to 14 give 5 slots, and -1 marks a gap.
    indexMap_.assign(std::size_t(maxIndex_ - minIndex_ + 1), -1);
    for (int n = 0; n < count(); ++n) {
        KnobInfo& row = rows_[std::size_t(n)];
        int& slot = indexMap_[std::size_t(row.index - minIndex_)];
        if (slot != -1)
            throw std::invalid_argument("knob index " + std::to_string(row.index) + " appears twice");
        if (row.min > row.max)
            throw std::invalid_argument("knob index " + std::to_string(row.index) + " has min > max");
        slot = n;
        codeMap_.emplace_back(row.code, n);
        // Text rows keep their defaultValue unclamped.
        if (!isTextKind(row.kind))
            row.defaultValue = clampToRange(row, row.defaultValue);
    }
    // Sorting puts equal codes next to each other so adjacent_find reveals duplicates; rowOfCode's
    // lower_bound also depends on this order.
    std::sort(codeMap_.begin(), codeMap_.end());
    const auto repeated = std::adjacent_find(codeMap_.begin(), codeMap_.end(),
        [](const auto& a, const auto& b) { return a.first == b.first; });
    if (repeated != codeMap_.end())
        throw std::invalid_argument("knob code '" + fourCCText(repeated->first) + "' appears twice");
}

int KnobCatalog::rowOfCode(std::uint32_t code) const noexcept
{
    const auto it = std::lower_bound(codeMap_.begin(), codeMap_.end(), code,
        [](const std::pair<std::uint32_t, int>& entry, std::uint32_t c) { return entry.first < c; });
    // Returns -1 when the code is not in the table.
    return it != codeMap_.end() && it->first == code ? it->second : -1;
}

const KnobInfo& KnobCatalog::row(int n) const noexcept
{
    assert(n >= 0 && n < count());
    return rows_[std::size_t(n)];
}

std::size_t KnobCatalog::checkedRow(int index) const noexcept
{
    const int n = rowOfIndex(index);
    assert(n >= 0 && "knob index outside the table");
    return std::size_t(n);
}

const KnobInfo& KnobCatalog::info(int index) const noexcept
{
    return rows_[checkedRow(index)];
}

std::string_view KnobCatalog::shortName(int index) const noexcept
{
    return shortNames_[checkedRow(index)];
}

const std::optional<std::string>& KnobCatalog::defaultText(int index) const noexcept
{
    const std::size_t n = checkedRow(index);
    // Non-text rows all get the shared empty optional.
    return isTextKind(rows_[n].kind) ? defaultTexts_[n] : kNoText;
}

void KnobCatalog::setDefault(int index, std::int32_t value)
{
    KnobInfo& row = rows_[checkedRow(index)];
    if (!isTextKind(row.kind))
        row.defaultValue = clampToRange(row, value);
}

void KnobCatalog::setDefaultText(int index, std::optional<std::string_view> text)
{
    const std::size_t n = checkedRow(index);
    if (isTextKind(rows_[n].kind))
        defaultTexts_[n] = copyText(text);
}

void KnobCatalog::setRange(int index, std::int32_t min, std::int32_t max)
{
    // The range is checked before anything is changed, so the row stays intact when this throws.
    if (min > max)
        throw std::invalid_argument("knob range with min > max");
    KnobInfo& row = rows_[checkedRow(index)];
    row.min = min;
    row.max = max;
    if (!isTextKind(row.kind))
        row.defaultValue = clampToRange(row, row.defaultValue);
}

std::vector<int> KnobCatalog::dependentsOf(int index) const
{
    std::vector<int> dependents;
    const std::size_t n = checkedRow(index);
    const unsigned switched = switchBits(rows_[n]);
    if (switched == 0)
        return dependents;
    // Only the highest switch bit sets the level; e.g. switched 0b0110 gives level 0b0100.
    const unsigned level = std::bit_floor(switched);
    // Following rows are scanned until one has no dependency flags or switches at or above this
    // level; e.g. with level 4, a row switching bit 2 continues the scan. Rows requiring any
    // switched bit are collected along the way.
    for (std::size_t below = n + 1; below < rows_.size(); ++below) {
        const KnobInfo& row = rows_[below];
        const unsigned ownSwitch = switchBits(row);
        if (row.dependencyFlags == 0 || (ownSwitch != 0 && std::bit_floor(ownSwitch) >= level))
            break;
        if ((requiredBits(row) & switched) != 0)
            dependents.push_back(row.index);
    }
    return dependents;
}

} // namespace ptx
