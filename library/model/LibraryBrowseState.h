#pragma once
// LibraryBrowseState: one view of the rhythm library — how the style tree is
// grouped and filtered, and which node is selected. Every pattern carries
// the state it was picked from (and keeps its own identifier in
// m_PatternID), so the state travels with songs, banks and the clipboard in
// its stored form (Write/Read). The library pages edit the state of the
// instance's library pattern through SetLevels and SelectPath
// (library/LibraryTree.h); the query builder turns it into statements
// (library/BrowseQueryBuilder.h). A plain value type, copied deeply. [ui]

#include "library/model/CategoryTable.h"
#include "library/model/StyleTreeItem.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ptx {

class ByteStream;

// Tree levels: one per category plus the style level.
inline constexpr int kMaxLevels = kCategoryCount + 1;
// The stored path: the selected node and up to nine ancestors.
inline constexpr int kMaxPathLength = 10;
// m_LevelOf of a category that filters instead of grouping.
inline constexpr std::int32_t kFilteredLevel = -9999;
// Stored form version written by Write.
inline constexpr std::int32_t kBrowseStateVersion = 5;
// Longest text accepted from a stored state (style names and the name
// filter are short database texts).
inline constexpr std::size_t kMaxBrowseTextBytes = 1024;

class LibraryBrowseState {
public:
    LibraryBrowseState();

    std::int32_t m_StyleLevel = 0;
    std::int32_t m_ExpandDepth = 0;
    std::array<std::int32_t, kCategoryCount> m_LevelOf{};
    std::array<std::int32_t, kMaxLevels> m_Levels{};     // first m_LevelCount used; -1 at m_StyleLevel
    std::array<std::int32_t, kCategoryCount> m_SortOnly{}; // first m_SortOnlyCount used
    std::int32_t m_LevelCount = 1;
    std::int32_t m_SortOnlyCount = 0;
    std::string m_NameFilter;
    std::array<std::int32_t, kCategoryCount> m_FilterValue{};
    bool m_FiltersOff = false;
    std::int32_t m_JoinBits = kJoinBase;
    std::array<StyleTreeItem, kMaxPathLength> m_Path{};
    std::int32_t m_PathLength = 0;
    std::int32_t m_PatternID = -1;
    std::string m_SelStyleName;
    std::array<std::int32_t, kCategoryCount> m_SelValue{};
    std::int32_t m_SelJoinBits = kJoinBase;
    std::int32_t m_SelLabel = kNone;
    std::int32_t m_SelStyleID = kNone;
    std::int32_t m_SelItemBits = 0;

    // (Re)defines the view from (category, value) pairs: value kNone makes
    // the category a tree level, kSortOnlyValue a sort-only key, any other
    // value a filter. The first `count` pairs stand above the style level;
    // `shown` sets how many levels are expanded. [ui]
    void SetLevels(std::string_view nameFilter, std::int32_t count, std::int32_t shown,
                   std::span<const std::int32_t> categories, std::span<const std::int32_t> values,
                   bool filtersOff);

    // The used parts of m_Levels and m_SortOnly. [any]
    std::span<const std::int32_t> levels() const { return usedPart(m_Levels, m_LevelCount); }
    std::span<const std::int32_t> sortOnly() const { return usedPart(m_SortOnly, m_SortOnlyCount); }

    // The stored form, version 5. [ui]
    void Write(ByteStream& stream) const;
    // Reads versions 1 to 5. Throws StreamError on a short, unknown or
    // out-of-range state and then leaves this state as it was. [ui]
    void Read(ByteStream& stream);

    bool operator==(const LibraryBrowseState&) const = default;

private:
    template <std::size_t N>
    static std::span<const std::int32_t> usedPart(const std::array<std::int32_t, N>& values, std::int32_t count)
    {
        return {values.data(), static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, N))};
    }
    void placeStyleLevel();
    void addPair(std::int32_t category, std::int32_t value, bool afterStyleLevel);
    void rebuildLevelLists();
};

} // namespace ptx
