#pragma once
// The style tree of the library browser as a toolkit-free model: built from
// the rows of the style statement (FillStyleTree), turned into the selection
// fields of a browse state (SelectPath), and found again after a rebuild
// (ReselectPath). The editor's tree widget mirrors this model node for node:
// caption, bold, expanded, item data. [ui]

#include "library/StyleRow.h"
#include "library/model/StyleTreeItem.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ptx {

class LibraryBrowseState;

struct StyleTreeNode {
    std::string caption;
    StyleTreeItem item;
    bool bold = false;
    bool expanded = false;
    bool styleLevelOrBelow = false; // the style node itself or one of its descendants
    StyleTreeNode* parent = nullptr; // nullptr at the root level
    std::vector<std::unique_ptr<StyleTreeNode>> children;
};

inline constexpr const char* kMoreStylesCaption = "MORE STYLES...";
inline constexpr const char* kAnyValueCaption = "<any>";

struct StyleTree {
    // The root ("<All Styles...>") and the closing "MORE STYLES..." entry.
    std::vector<std::unique_ptr<StyleTreeNode>> topLevel;
    const StyleTreeNode* selected = nullptr;

    const StyleTreeNode* root() const { return topLevel.empty() ? nullptr : topLevel.front().get(); }
};

// Builds the tree from the style statement's rows, in their order.
// `displayMask` has bit (1 << c) for every category whose texts may appear
// beside a style. [ui]
StyleTree FillStyleTree(const LibraryBrowseState& state, std::span<const StyleRow> rows, std::int32_t displayMask);

// Records `node` and its ancestors as the selection and derives the
// selection fields the pattern and song statements read. [ui]
void SelectPath(LibraryBrowseState& state, const StyleTreeNode& node);

// Selects, in a rebuilt tree, the deepest node that matches the recorded
// path (the root when nothing matches) and returns it. [ui]
const StyleTreeNode* ReselectPath(const LibraryBrowseState& state, StyleTree& tree);

} // namespace ptx
