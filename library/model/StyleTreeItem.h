#pragma once
// StyleTreeItem: the data each node of the style tree carries, and what a
// browse state keeps of the selected node and its ancestors. [any]

#include <cstdint>
#include <string>

namespace ptx {

inline constexpr std::int32_t kRootItemCategory = -3;  // the root and the closing entry
inline constexpr std::int32_t kStyleItemCategory = -1; // a style node

struct StyleTreeItem {
    std::int32_t m_Category = kRootItemCategory; // -3 root/closing, -1 style, 0..9 group of that category
    std::int32_t m_Value = 0;     // category identifier of a group; 0 for a Null value; 1 on the closing entry
    std::string m_Text;           // the style name at and below the style level; empty above
    std::int32_t m_Bits = 0;      // categoryItemBit(c) per fixed category, bit 1 the style level; -1 on a style's deepest node
    std::int32_t m_StyleID = 0;   // the style on a style's deepest node, else 0 (kept in memory only)

    bool operator==(const StyleTreeItem&) const = default;
};

} // namespace ptx
