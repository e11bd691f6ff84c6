/*
 * Turns the ordered rows of the style statement into a tree of nodes for the library browser.
 * TreeBuilder first normalises the browse state's levels into categories above the style level,
 * the style level itself, and categories below it. It then walks the rows, opening nodes from the
 * first level where a row differs from the one before and hanging them on the nodes kept per level
 * in nodeAt_. For each style it looks ahead to find the categories that keep one value, which then
 * get no level of their own and show in the style's caption instead. Afterwards, single-child
 * chains at or below the style are collapsed and nodes are expanded to the state's depth.
 * SelectPath copies a node's ancestor chain into the state and derives the selection fields;
 * ReselectPath follows that path down a rebuilt tree.
 */
#include "library/LibraryTree.h"

#include "library/BrowseCaptions.h"
#include "library/model/CategoryTable.h"
#include "library/model/LibraryBrowseState.h"

#include <algorithm>
#include <array>

namespace ptx {

namespace {

using CategoryFlags = std::array<bool, kCategoryCount>;

// The node lives on the heap behind its unique_ptr, so the returned reference and the pointers
// kept in nodeAt_ stay valid when later push_backs move the vector's contents.
StyleTreeNode& addChild(std::vector<std::unique_ptr<StyleTreeNode>>& siblings, StyleTreeNode* parent)
{
    siblings.push_back(std::make_unique<StyleTreeNode>());
    siblings.back()->parent = parent;
    return *siblings.back();
}

// Joins the parts with ", ", so ["Ballad", "Soft"] gives "Ballad, Soft". A separator is added only
// once the text is non-empty, so an empty first part leaves no leading comma.
std::string joinTexts(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += ", ";
        text += part;
    }
    return text;
}

// Builds one tree: the levels of the state with the style level in place,
// then row after row, each starting at the first level where it differs
// from the row before.
class TreeBuilder {
public:
    // joinBits_ always includes kJoinBase. Each category the state puts at kFilteredLevel is
    // marked filtered and contributes its item bit to filterBits_, which every node's bits start
    // from.
    TreeBuilder(const LibraryBrowseState& s, std::span<const StyleRow> rows, std::int32_t mask)
        : s_(s), rows_(rows), mask_(mask), joinBits_(s.m_JoinBits | kJoinBase)
    {
        normaliseLevels();
        for (int c = 0; c < kCategoryCount; ++c) {
            if (s.m_LevelOf[static_cast<std::size_t>(c)] == kFilteredLevel) {
                filtered_[static_cast<std::size_t>(c)] = true;
                filterBits_ |= categoryItemBit(c);
            }
        }
    }

    // The root comes first and takes all rows. The "more" entry is added after them with value 1
    // and no filter bits. Collapsing and expanding start at the root, so the "more" entry keeps
    // its defaults and is never expanded.
    StyleTree build()
    {
        StyleTree tree;
        StyleTreeNode& root = addChild(tree.topLevel, nullptr);
        root.caption = RootCaption(s_);
        root.item = {kRootItemCategory, 0, "", filterBits_, 0};
        nodeAt_.assign(levels_.size(), nullptr);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            addRow(root, i);
        StyleTreeNode& more = addChild(tree.topLevel, nullptr);
        more.caption = kMoreStylesCaption;
        more.bold = true;
        more.item = {kRootItemCategory, 1, "", 0, 0};
        collapseSingleChildren(root);
        expand(root, 0);
        return tree;
    }

private:
    // The state's levels with exactly one style level and no category twice.
    void normaliseLevels()
    {
        // The entry at index m_StyleLevel becomes the style level whatever it held. Non-categories
        // and repeated categories are dropped, and when m_StyleLevel points past the given levels
        // the style level goes last. For example, [Meter, Feel, Meter] with style level 1 gives
        // [Meter, -1].
        const auto given = s_.levels();
        for (std::size_t i = 0; i < given.size(); ++i) {
            const auto c = given[i];
            if (static_cast<std::int32_t>(i) == s_.m_StyleLevel) {
                styleLevel_ = static_cast<int>(levels_.size());
                levels_.push_back(-1);
            } else if (isCategory(c) && std::find(levels_.begin(), levels_.end(), c) == levels_.end()) {
                levels_.push_back(c);
            }
        }
        if (styleLevel_ < 0) {
            styleLevel_ = static_cast<int>(levels_.size());
            levels_.push_back(-1);
        }
        // Categories above the style level are flagged in upper_, so candidate never repeats them
        // in a style's caption.
        for (int k = 0; k < styleLevel_; ++k)
            upper_[static_cast<std::size_t>(levels_[static_cast<std::size_t>(k)])] = true;
    }

    int levelCount() const { return static_cast<int>(levels_.size()); }
    std::int32_t categoryAt(int k) const { return levels_[static_cast<std::size_t>(k)]; }

    // Null equals Null, so rows with a category left unspecified stay in one group.
    static bool sameValue(const StyleRow& a, const StyleRow& b, std::int32_t c)
    {
        return a.value[static_cast<std::size_t>(c)] == b.value[static_cast<std::size_t>(c)];
    }

    bool sameUpperLevels(const StyleRow& a, const StyleRow& b) const
    {
        for (int k = 0; k < styleLevel_; ++k)
            if (!sameValue(a, b, categoryAt(k)))
                return false;
        return true;
    }

    // The first level at which `row` leaves the previous row's branch.
    int firstDifference(const StyleRow& row, const StyleRow& prev) const
    {
        // A difference above the style level, or in the style name, is returned before any lower
        // level is looked at. So constant_, which describes the previous row's style, is consulted
        // only when the row continues that same style.
        for (int k = 0; k < levelCount(); ++k) {
            if (k < styleLevel_) {
                if (!sameValue(row, prev, categoryAt(k)))
                    return k;
            } else if (k == styleLevel_) {
                if (row.name != prev.name)
                    return k;
            } else if (!constant_[static_cast<std::size_t>(categoryAt(k))] && !sameValue(row, prev, categoryAt(k))) {
                return k;
            }
        }
        // levelCount() means the row repeats the previous branch on every level; addRow skips it.
        return levelCount();
    }

    // Looks ahead over the rows of this style node: which categories keep
    // one value across all of them, and so which lower levels it needs.
    // The look-ahead stays inside the style's branch: a style of the same
    // name in the next group is another node.
    void beginStyle(std::size_t first)
    {
        // end stops at the first row with another name or other upper values, so the look-ahead
        // covers exactly the rows that will fall under this style node.
        const StyleRow& row = rows_[first];
        std::size_t end = first + 1;
        while (end < rows_.size() && rows_[end].name == row.name && sameUpperLevels(rows_[end], row))
            ++end;
        for (int c = 0; c < kCategoryCount; ++c) {
            // A category whose join bit is not in joinBits_ starts as non-constant and stays that
            // way. Example: a style's rows with Feel A, A mark Feel constant, while A, B leave it
            // varying.
            bool same = (kCategories[static_cast<std::size_t>(c)].joinBit & joinBits_) != 0;
            for (std::size_t j = first + 1; same && j < end; ++j)
                same = sameValue(rows_[j], row, c);
            constant_[static_cast<std::size_t>(c)] = same;
        }
        chain_.clear();
        // chain_ keeps every level down to the style level plus only the lower levels whose
        // category varies, in ascending order. addRow and bitsAt rely on that order.
        for (int k = 0; k < levelCount(); ++k)
            if (k <= styleLevel_ || !constant_[static_cast<std::size_t>(categoryAt(k))])
                chain_.push_back(k);
    }

    bool candidate(const StyleRow& row, int c) const
    {
        const auto i = static_cast<std::size_t>(c);
        // A category's label shows beside a style only when all hold: it is in the display mask,
        // its join is on, it is not a level above the style, it is not filtered, and its label is
        // non-empty.
        return (mask_ & (1 << c)) != 0 && (kCategories[i].joinBit & joinBits_) != 0 && !upper_[i]
            && !filtered_[i] && !row.label[i].empty();
    }

    std::int32_t bitsAt(int k) const
    {
        // Because chain_ is ascending, the loop stops at the first level past k. Example: with
        // chain [0, 1, 3], style level 1 and k 3, the result is filterBits_ | bit(level 0) |
        // kStyleLevelItemBit | bit(level 3).
        std::int32_t bits = filterBits_;
        for (const int q : chain_) {
            if (q > k)
                break;
            bits |= q == styleLevel_ ? kStyleLevelItemBit : categoryItemBit(categoryAt(q));
        }
        return bits;
    }

    // Tells whether category c already has a chain level between the style and upToLevel, whose
    // ancestor node therefore shows its value already.
    bool fixedBelowStyle(int c, int upToLevel) const
    {
        for (const int q : chain_)
            if (q > styleLevel_ && q <= upToLevel && categoryAt(q) == c)
                return true;
        return false;
    }

    // A leaf style lists every candidate label. A style with lower levels lists only the labels
    // that are constant across its rows, since the varying ones are shown in its deepest lower
    // nodes. Example: "Rock [Ballad, Soft]", or just "Rock" when there is nothing to list.
    std::string styleCaption(const StyleRow& row, bool deepest) const
    {
        std::vector<std::string> texts;
        for (int c = 0; c < kCategoryCount; ++c)
            if (candidate(row, c) && (deepest || constant_[static_cast<std::size_t>(c)]))
                texts.push_back(row.label[static_cast<std::size_t>(c)]);
        return texts.empty() ? row.name : row.name + " [" + joinTexts(texts) + "]";
    }

    static std::string groupCaption(const StyleRow& row, std::int32_t c)
    {
        const auto i = static_cast<std::size_t>(c);
        // A Null value reads kAnyValueCaption.
        return row.value[i] ? row.label[i] : std::string(kAnyValueCaption);
    }

    std::string lowerDeepestCaption(const StyleRow& row, int k) const
    {
        // A leaf below the style shows its own group text first, then the varying candidate labels
        // that no level between the style and this node fixes already.
        std::vector<std::string> texts{groupCaption(row, categoryAt(k))};
        for (int c = 0; c < kCategoryCount; ++c)
            if (candidate(row, c) && !constant_[static_cast<std::size_t>(c)] && !fixedBelowStyle(c, k))
                texts.push_back(row.label[static_cast<std::size_t>(c)]);
        return joinTexts(texts);
    }

    void makeNode(StyleTreeNode& node, const StyleRow& row, int k, bool deepest) const
    {
        // Group nodes carry their category and value, with Null stored as 0. Nodes at or below the
        // style carry the style name in m_Text, which lets matchesPathEntry find the style after
        // the tree is reshaped. The deepest node gets the row's style id and bits of -1, which
        // sets every bit.
        node.item.m_Bits = bitsAt(k);
        if (k == styleLevel_) {
            node.caption = styleCaption(row, deepest);
            node.bold = true;
            node.item.m_Category = kStyleItemCategory;
        } else {
            const std::int32_t c = categoryAt(k);
            node.caption = k > styleLevel_ && deepest ? lowerDeepestCaption(row, k) : groupCaption(row, c);
            node.item.m_Category = c;
            node.item.m_Value = row.value[static_cast<std::size_t>(c)].value_or(0);
        }
        if (k >= styleLevel_) {
            node.item.m_Text = row.name;
            node.styleLevelOrBelow = true;
        }
        if (deepest) {
            node.item.m_StyleID = row.styleId;
            node.item.m_Bits = -1;
        }
    }

    void addRow(StyleTreeNode& root, std::size_t i)
    {
        const StyleRow& row = rows_[i];
        // Row 0 builds the full chain. Example: after (4/4, Rock, Feel A), the row (4/4, Rock,
        // Feel B) differs first at the Feel level, so only one new node is added under the Rock
        // node. Rows on the same branch must come together; otherwise the branch is built twice.
        const int d = i == 0 ? 0 : firstDifference(row, rows_[i - 1]);
        if (d >= levelCount())
            return; // the same branch again (a join repeated the style)
        // A difference at or above the style level starts a new style, so constant_ and chain_ are
        // recomputed before nodes are made.
        if (d <= styleLevel_)
            beginStyle(i);
        const auto at = std::find(chain_.begin(), chain_.end(), d);
        // d is always in chain_ here: levels up to the style are always kept, and firstDifference
        // returns a lower level only when it varies. The parent is the node of the chain level
        // just before d, or the root.
        StyleTreeNode* parent = at == chain_.begin() ? &root : nodeAt_[static_cast<std::size_t>(*(at - 1))];
        for (auto it = at; it != chain_.end(); ++it) {
            StyleTreeNode& node = addChild(parent->children, parent);
            makeNode(node, row, *it, it + 1 == chain_.end());
            nodeAt_[static_cast<std::size_t>(*it)] = &node;
            parent = &node;
        }
    }

    // A style node, or a node below one, with a single child gives way to it.
    static void collapseSingleChildren(StyleTreeNode& node)
    {
        // The tree is processed children first. A node at or below the style level with exactly
        // one child is replaced in its parent's slot by that child, repeatedly. So a style with
        // one variant ends up as the leaf carrying the style id. Group nodes above the style level
        // are never collapsed.
        for (auto& child : node.children) {
            collapseSingleChildren(*child);
            while (child->styleLevelOrBelow && child->children.size() == 1) {
                auto only = std::move(child->children.front());
                only->parent = &node;
                child = std::move(only);
            }
        }
    }

    void expand(StyleTreeNode& node, int depth) const
    {
        // The root is always expanded. With m_ExpandDepth 1, the root and its children are
        // expanded and the grandchildren are not.
        node.expanded = depth == 0 || depth <= s_.m_ExpandDepth;
        for (auto& child : node.children)
            expand(*child, depth + 1);
    }

    const LibraryBrowseState& s_;
    std::span<const StyleRow> rows_;
    std::int32_t mask_;
    std::int32_t joinBits_;
    std::vector<std::int32_t> levels_; // category per level, -1 at the style level
    int styleLevel_ = -1;
    // Categories that form a level above the style level.
    CategoryFlags upper_{};
    // Categories the state filters on instead of showing as a level.
    CategoryFlags filtered_{};
    // Item bits of the filtered categories; every node's bits include them.
    std::int32_t filterBits_ = 0;
    CategoryFlags constant_{};         // of the current style
    std::vector<int> chain_;           // levels the current style uses
    std::vector<StyleTreeNode*> nodeAt_; // current node per level
};

bool matchesPathEntry(const StyleTreeItem& node, const StyleTreeItem& entry)
{
    // Style ids decide whenever both sides have one. With equal categories, style nodes match by
    // name and group nodes by value and name, and the name is empty above the style level.
    if (node.m_StyleID > 0 && entry.m_StyleID > 0)
        return node.m_StyleID == entry.m_StyleID;
    if (node.m_Category == entry.m_Category) {
        if (entry.m_Category == kStyleItemCategory)
            return node.m_Text == entry.m_Text;
        return node.m_Value == entry.m_Value && node.m_Text == entry.m_Text;
    }
    // The tree was reshaped: the same style found by its name. Nodes above
    // the style level carry no text and never match this way.
    return entry.m_StyleID <= 0 && !entry.m_Text.empty() && node.m_Text == entry.m_Text;
}

} // namespace

StyleTree FillStyleTree(const LibraryBrowseState& state, std::span<const StyleRow> rows, std::int32_t displayMask)
{
    return TreeBuilder(state, rows, displayMask).build();
}

void SelectPath(LibraryBrowseState& s, const StyleTreeNode& node)
{
    int n = 0;
    // The path is stored leaf first (index 0 is the node itself, then its ancestors) and is capped
    // at kMaxPathLength. The unused entries are reset.
    for (const StyleTreeNode* p = &node; p != nullptr && n < kMaxPathLength; p = p->parent)
        s.m_Path[static_cast<std::size_t>(n++)] = p->item;
    std::fill(s.m_Path.begin() + n, s.m_Path.end(), StyleTreeItem{});
    s.m_PathLength = n;

    // The selection starts from the active filter values, or from none when filters are off. The
    // join bits follow from whichever values are set.
    if (s.m_FiltersOff)
        s.m_SelValue.fill(kNone);
    else
        s.m_SelValue = s.m_FilterValue;
    s.m_SelJoinBits = kJoinBase;
    for (int c = 0; c < kCategoryCount; ++c)
        if (s.m_SelValue[static_cast<std::size_t>(c)] != kNone)
            s.m_SelJoinBits |= kCategories[static_cast<std::size_t>(c)].joinBit;
    s.m_SelLabel = s.m_FiltersOff ? kNone : s.m_FilterValue[kBank];
    s.m_SelStyleID = kNone;
    s.m_SelStyleName.clear();

    // The walk goes from the leaf upward and stops at a root item. Selecting the "more" entry
    // therefore keeps only the filter-derived values. Of the style ids met on the way, the deepest
    // one is kept.
    for (int i = 0; i < n; ++i) {
        const StyleTreeItem& item = s.m_Path[static_cast<std::size_t>(i)];
        if (item.m_Category == kRootItemCategory)
            break;
        if (item.m_StyleID > 0 && s.m_SelStyleID == kNone)
            s.m_SelStyleID = item.m_StyleID;
        if (item.m_Category == kStyleItemCategory) {
            s.m_SelStyleName = item.m_Text;
        } else if (isCategory(item.m_Category)) {
            const auto c = static_cast<std::size_t>(item.m_Category);
            // An exact match on the group's value; 0 matches Null. (Wraps
            // instead of overflowing for the one value without a negative.)
            s.m_SelValue[c] = static_cast<std::int32_t>(-std::int64_t{item.m_Value});
            s.m_SelJoinBits |= kCategories[c].joinBit;
            if (c == kBank)
                s.m_SelLabel = item.m_Value;
        }
    }
    // Leaves carry -1 here, group and style nodes the bits bitsAt gave them.
    s.m_SelItemBits = node.item.m_Bits;
}

const StyleTreeNode* ReselectPath(const LibraryBrowseState& s, StyleTree& tree)
{
    const StyleTreeNode* selected = nullptr;
    const std::vector<std::unique_ptr<StyleTreeNode>>* siblings = &tree.topLevel;
    // The clamp keeps a bad m_PathLength inside the array. The path is leaf first, so the loop
    // starts at its last entry, the top-level item, and descends. At each level it takes the first
    // matching sibling and stops at the first miss, so the deepest match is kept.
    const int length = std::clamp(s.m_PathLength, 0, kMaxPathLength);
    for (int i = length - 1; i >= 0; --i) {
        const StyleTreeItem& entry = s.m_Path[static_cast<std::size_t>(i)];
        const auto found = std::find_if(siblings->begin(), siblings->end(),
                                        [&entry](const auto& node) { return matchesPathEntry(node->item, entry); });
        if (found == siblings->end())
            break;
        selected = found->get();
        siblings = &selected->children;
    }
    // The fallback is the root, which is nullptr for an empty tree.
    tree.selected = selected != nullptr ? selected : tree.root();
    return tree.selected;
}

} // namespace ptx
