/*
 * Builds style trees from the sample library and from hand-made rows, and checks their grouping,
 * captions, expansion and the selection written back into a LibraryBrowseState. SetLevels sets up
 * a view, BuildStyleQuery supplies the rows, and FillStyleTree groups them under the chosen
 * levels. SelectPath and ReselectPath link a tree node to the state's selection fields.
 * BuildPatternQuery then turns that selection into the pattern list that patternIds reads, so data
 * is followed from state to tree and back to SQL.
 */
#include "library/BrowseCaptions.h"
#include "library/BrowseQueryBuilder.h"
#include "library/CategoryValues.h"
#include "library/model/LibraryBrowseState.h"
#include "library/LibraryTree.h"
#include "platform/ByteStreams.h"
#include "tests/library/SampleLibrary.h"

#include <gtest/gtest.h>

#include <vector>

namespace ptx::test {
namespace {

constexpr std::int32_t N = kNone;

// Makes a state whose levels come from SetLevels with an empty name filter; shown defaults to 0
// and filters to on.
LibraryBrowseState view(std::vector<std::int32_t> categories, std::vector<std::int32_t> values, int count,
                        int shown = 0, bool filtersOff = false)
{
    LibraryBrowseState s;
    s.SetLevels("", count, shown, categories, values, filtersOff);
    return s;
}

std::vector<std::string> captions(const StyleTreeNode& node)
{
    std::vector<std::string> texts;
    for (const auto& child : node.children)
        texts.push_back(child->caption);
    return texts;
}

// Finds a direct child by caption. On a miss it records a failure and returns node itself, so the
// caller still holds a valid reference.
const StyleTreeNode& child(const StyleTreeNode& node, const std::string& caption)
{
    for (const auto& c : node.children)
        if (c->caption == caption)
            return *c;
    ADD_FAILURE() << "no child " << caption;
    return node;
}

// Runs the pattern query for the state's selection and returns each PatternID in the order the
// query yields rows.
std::vector<std::int32_t> patternIds(RhythmLibrary& library, const LibraryBrowseState& s)
{
    auto q = library.db().prepare(BuildPatternQuery(s).statement);
    std::vector<std::int32_t> ids;
    while (q.step())
        ids.push_back(q.columnInt(q.columnIndex("PatternID")));
    return ids;
}

class StyleTreeTest : public SampleLibraryTest {
protected:
    // Uses the library window's category mask unless a test passes another.
    StyleTree build(const LibraryBrowseState& s, std::int32_t mask = kLibraryWindowMask)
    {
        return FillStyleTree(s, readStyleRows(library.db(), BuildStyleQuery(s).statement), mask);
    }
    // Wraps categoryValueText so selection captions can look up value names in the sample library.
    std::optional<std::string> lookup(int c, std::int32_t v) { return categoryValueText(library.db(), c, v); }
};

TEST_F(StyleTreeTest, MeterGroupsPutAStyleWithoutMeterUnderAny)
{
    LibraryBrowseState s = view({kMeter}, {N}, 1);
    const StyleTree tree = build(s);
    const StyleTreeNode& root = *tree.root();
    EXPECT_EQ(root.caption, "<All Styles, by Meter>");
    EXPECT_EQ(root.item, (StyleTreeItem{kRootItemCategory, 0, "", 0, 0}));
    EXPECT_EQ(captions(root), (std::vector<std::string>{"<any>", "4/4", "3/4"}));

    // Styles without a meter gather under <any>, listed before the meter values. That group's item
    // carries the meter category with value 0.
    const StyleTreeNode& any = child(root, "<any>");
    EXPECT_EQ(any.item, (StyleTreeItem{kMeter, 0, "", categoryItemBit(kMeter), 0}));
    ASSERT_EQ(any.children.size(), 1u);
    const StyleTreeNode& ballad = *any.children[0];
    EXPECT_EQ(ballad.caption, "Ballad [Straight, Picking, Volume 1]");
    EXPECT_TRUE(ballad.bold);
    EXPECT_EQ(ballad.item, (StyleTreeItem{kStyleItemCategory, 0, "Ballad", -1, kBallad}));
    EXPECT_EQ(child(root, "4/4").children.size(), 6u);

    // Selecting <any> stores 0 as the meter value, which the pattern query turns into an IS NULL
    // test.
    SelectPath(s, any);
    EXPECT_EQ(s.m_SelValue[kMeter], 0);
    const BoundSql q = BuildPatternQuery(s).statement;
    EXPECT_NE(q.sql.find("(Styles.MeterID IS NULL)"), std::string::npos);
    EXPECT_EQ(patternIds(library, s), (std::vector<std::int32_t>{3, 4}));

    // The selection caption names the deepest chosen group, or the style once a style node is
    // selected.
    SelectPath(s, child(root, "4/4"));
    EXPECT_EQ(SelectionCaption(s, [this](int c, std::int32_t v) { return lookup(c, v); }), "Meter: 4/4");
    SelectPath(s, ballad);
    EXPECT_EQ(SelectionCaption(s, [this](int c, std::int32_t v) { return lookup(c, v); }), "Style: Ballad");
}

TEST_F(StyleTreeTest, AStyleWithTwoKindsIsListedUnderBoth)
{
    // A style with two kinds appears once under each, so the groups do not split the styles into
    // separate sets.
    const StyleTree tree = build(view({kKind}, {N}, 1));
    const StyleTreeNode& root = *tree.root();
    EXPECT_EQ(captions(root), (std::vector<std::string>{"<any>", "Ballad", "Rock"}));
    EXPECT_EQ(captions(child(root, "Ballad")), (std::vector<std::string>{"Ballad [Straight, Picking, Volume 1]"}));
    EXPECT_EQ(captions(child(root, "Rock")),
              (std::vector<std::string>{"Ballad [Straight, Picking, Volume 1]", "Funk [4/4, Straight, Strum, Volume 1]"}));
    EXPECT_EQ(child(root, "<any>").children.size(), 6u);
}

TEST_F(StyleTreeTest, TheNoBankGroupListsTheUnbankedPatternsOfEveryStyle)
{
    LibraryBrowseState s = view({kBank}, {N}, 1);
    // kAllCategoriesMask lets the bank category be grouped. Here <any> comes last, after the
    // banks.
    const StyleTree tree = build(s, kAllCategoriesMask);
    const StyleTreeNode& root = *tree.root();
    EXPECT_EQ(captions(root), (std::vector<std::string>{"Gig", "Favourites", "<any>"}));
    SelectPath(s, child(root, "<any>"));
    EXPECT_EQ(s.m_SelLabel, 0);
    // Funk B and Ballad B are in no bank although their styles have banked patterns.
    EXPECT_EQ(patternIds(library, s), (std::vector<std::int32_t>{9, 10, 4, 2, 6, 7, 8, 5}));
    // Selecting a bank puts its label id into m_SelLabel; Favourites is label 1.
    SelectPath(s, child(root, "Favourites"));
    EXPECT_EQ(s.m_SelLabel, 1);
    EXPECT_EQ(patternIds(library, s), (std::vector<std::int32_t>{3, 1}));
}

TEST_F(StyleTreeTest, FiltersShapeTheSelection)
{
    // The same Meter 1 filter is tried with filters on and off. On, the meter bit joins the root's
    // item bits and the selection, and pattern 5 is filtered out. Off, the filter waits and leaves
    // the selection alone.
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "filters off" : "filters on");
        LibraryBrowseState s = view({kMeter, kVolume}, {1, N}, 2, 0, off);
        const StyleTree tree = build(s);
        const StyleTreeNode& root = *tree.root();
        EXPECT_EQ(root.item.m_Bits, off ? 0 : categoryItemBit(kMeter));
        SelectPath(s, child(root, "Volume 2"));
        EXPECT_EQ(s.m_SelValue[kMeter], off ? N : 1);
        // A selected group value is stored negated: Volume 2 becomes -2.
        EXPECT_EQ(s.m_SelValue[kVolume], -2);
        EXPECT_EQ(s.m_SelItemBits, categoryItemBit(kVolume) | (off ? 0 : categoryItemBit(kMeter)));
        const std::vector<std::int32_t> expected =
            off ? std::vector<std::int32_t>{9, 10, 6, 7, 8, 5} : std::vector<std::int32_t>{9, 10, 6, 7, 8};
        EXPECT_EQ(patternIds(library, s), expected);
    }
}

TEST_F(StyleTreeTest, ClosingEntryAndExpansion)
{
    // With shown at 0 only the root is open, and a second top-level entry, MORE STYLES..., with
    // item index 1 closes the list. Raising shown to 1 also opens the first group.
    const StyleTree collapsed = build(view({kVolume, kMeter}, {N, N}, 2, 0));
    ASSERT_EQ(collapsed.topLevel.size(), 2u);
    const StyleTreeNode& more = *collapsed.topLevel[1];
    EXPECT_EQ(more.caption, "MORE STYLES...");
    EXPECT_TRUE(more.bold);
    EXPECT_EQ(more.item, (StyleTreeItem{kRootItemCategory, 1, "", 0, 0}));
    EXPECT_TRUE(collapsed.root()->expanded);
    EXPECT_FALSE(collapsed.root()->children[0]->expanded);

    const StyleTree open = build(view({kVolume, kMeter}, {N, N}, 2, 1));
    const StyleTreeNode& volume = *open.root()->children[0];
    EXPECT_TRUE(volume.expanded);
    EXPECT_FALSE(volume.children[0]->expanded);
}

TEST_F(StyleTreeTest, ReselectFindsTheSameNodeAfterARebuildAndAfterStorage)
{
    LibraryBrowseState s = view({kMeter}, {N}, 1);
    const StyleTree first = build(s);
    const StyleTreeNode& fourFour = child(*first.root(), "4/4");
    const StyleTreeNode& funkNode = child(fourFour, "Funk [Straight, Strum, Volume 1]");
    // Selecting the Funk style node under 4/4 stores a path of three entries (root, meter group,
    // style). It also stores the style id and name, and the meter as -1.
    SelectPath(s, funkNode);
    EXPECT_EQ(s.m_PathLength, 3);
    EXPECT_EQ(s.m_SelStyleID, kFunk);
    EXPECT_EQ(s.m_SelStyleName, "Funk");
    EXPECT_EQ(s.m_SelValue[kMeter], -1);
    EXPECT_EQ(patternIds(library, s), (std::vector<std::int32_t>{1, 2}));

    // ReselectPath finds the node again from the state alone, both in a fresh build and after the
    // state went through Write and Read. It also records the node as the tree's selected one.
    StyleTree again = build(s);
    EXPECT_EQ(ReselectPath(s, again)->item.m_StyleID, kFunk);

    ByteArrayStream stored;
    s.Write(stored);
    LibraryBrowseState restored;
    restored.Read(stored);
    StyleTree afterLoad = build(restored);
    const StyleTreeNode* found = ReselectPath(restored, afterLoad);
    EXPECT_EQ(found->caption, funkNode.caption);
    EXPECT_EQ(afterLoad.selected, found);

    // Grouped otherwise, the meter group is gone: the root is selected.
    restored.SetLevels("", 1, 0, std::vector<std::int32_t>{kVolume}, std::vector<std::int32_t>{N}, false);
    StyleTree regrouped = build(restored);
    // With the meter group gone, ReselectPath falls back to the root rather than returning null.
    EXPECT_EQ(ReselectPath(restored, regrouped), regrouped.root());
}

// Builds a style row with volume 1 and the given meter, texture and feel ids. Each label comes
// from a small table indexed by id, so ids must be 0 to 2, and 0 gives an empty label.
StyleRow row(std::int32_t id, std::string name, std::int32_t meter, std::int32_t texture, std::int32_t feel = 1)
{
    static const char* meters[] = {"", "4/4", "3/4"};
    static const char* textures[] = {"", "Strum", "Picking"};
    static const char* feels[] = {"", "Straight", "Shuffle"};
    StyleRow r;
    r.styleId = id;
    r.name = std::move(name);
    r.value[kVolume] = 1;
    r.label[kVolume] = "Volume 1";
    r.value[kMeter] = meter;
    r.label[kMeter] = meters[meter];
    r.value[kTexture] = texture;
    r.label[kTexture] = textures[texture];
    r.value[kFeel] = feel;
    r.label[kFeel] = feels[feel];
    return r;
}

TEST(StyleTreeLevels, LevelsBelowTheStyleSeparateStylesOfOneName)
{
    // Volume lies above the styles and Meter below them, so the two Funk ids share one style node
    // split by meter. The repeated row for id 11 adds no second child.
    const LibraryBrowseState s = view({kVolume, kMeter}, {N, N}, 1, 1);
    const std::vector<StyleRow> rows = {row(10, "Funk", 1, 1), row(11, "Funk", 2, 2), row(11, "Funk", 2, 2),
                                        row(12, "Solo", 1, 1, 2)};
    const StyleTree tree = FillStyleTree(s, rows, kLibraryWindowMask);
    const StyleTreeNode& volume = *tree.root()->children.at(0);
    EXPECT_EQ(volume.caption, "Volume 1");
    // A style node's caption lists only the values its rows share, here Straight for Funk, while
    // the single Solo row lists all of its own. The volume already named by the group is left out.
    EXPECT_EQ(captions(volume), (std::vector<std::string>{"Funk [Straight]", "Solo [4/4, Shuffle, Strum]"}));
    const StyleTreeNode& funk = *volume.children[0];
    // A node for several styles carries style id 0 and the shared name. Its children carry the
    // level's category, the value and the real style id.
    EXPECT_EQ(funk.item, (StyleTreeItem{kStyleItemCategory, 0, "Funk", categoryItemBit(kVolume) | 2, 0}));
    EXPECT_EQ(captions(funk), (std::vector<std::string>{"4/4, Strum", "3/4, Picking"}));
    EXPECT_EQ(funk.children[1]->item, (StyleTreeItem{kMeter, 2, "Funk", -1, 11}));
    EXPECT_EQ(volume.children[1]->item.m_StyleID, 12);
    EXPECT_TRUE(volume.expanded);
    EXPECT_FALSE(funk.expanded);

    LibraryBrowseState selected = s;
    // Selecting the 3/4 child gives style id 11 and negated values for both its meter and its
    // volume group.
    SelectPath(selected, *funk.children[1]);
    EXPECT_EQ(selected.m_SelStyleID, 11);
    EXPECT_EQ(selected.m_SelStyleName, "Funk");
    EXPECT_EQ(selected.m_SelValue[kMeter], -2);
    EXPECT_EQ(selected.m_SelValue[kVolume], -1);
}

TEST(StyleTreeLevels, ANodeBelowTheStyleWithOneChildGivesWayToIt)
{
    // Count 0 puts the styles first, with Meter and Texture both below them.
    const LibraryBrowseState s = view({kMeter, kTexture}, {N, N}, 0);
    const std::vector<StyleRow> rows = {row(10, "Funk", 1, 1), row(11, "Funk", 1, 2), row(12, "Funk", 2, 1)};
    const StyleTree tree = FillStyleTree(s, rows, kLibraryWindowMask);
    const StyleTreeNode& funk = *tree.root()->children.at(0);
    EXPECT_EQ(funk.caption, "Funk [Straight, Volume 1]");
    // Funk 12 is the only row at 3/4, so its meter node would have one child. The texture node
    // takes its place directly under the style, and its parent pointer is set to the style.
    EXPECT_EQ(captions(funk), (std::vector<std::string>{"4/4", "Strum"}));
    EXPECT_EQ(captions(*funk.children[0]), (std::vector<std::string>{"Strum", "Picking"}));
    EXPECT_EQ(funk.children[1]->item.m_StyleID, 12);
    EXPECT_EQ(funk.children[1]->parent, &funk);
}

TEST(BrowseCaptions, RootCaptionNamesTheLevelsAboveTheStyles)
{
    // The root caption names only the levels above the style level; with count 0 there are none.
    EXPECT_EQ(RootCaption(view({kMeter}, {N}, 0)), "<All Styles>");
    EXPECT_EQ(RootCaption(view({kVolume}, {N}, 1)), "<All Styles, by Volume>");
    EXPECT_EQ(RootCaption(view({kKind, kMeter, kTexture}, {N, N, N}, 2)), "<All Styles, by Kind, Meter>");
}

// With nothing selected the caption is a fixed text. Otherwise the style name comes first, then
// each value the lookup can name; Feel 9 and the TempoDS value, which it cannot, are left out.
TEST(BrowseCaptions, SelectionCaptionSkipsTempoDSAndUnknownValues)
{
    LibraryBrowseState s;
    EXPECT_EQ(SelectionCaption(s, [](int, std::int32_t) { return std::optional<std::string>("x"); }),
              "All rhythm patterns");
    s.m_SelStyleName = "Funk";
    s.m_SelValue[kMeter] = -1;
    s.m_SelValue[kFeel] = 9;
    s.m_SelValue[kTempoDS] = -100;
    const auto lookup = [](int c, std::int32_t v) -> std::optional<std::string> {
        if (c == kMeter && v == -1)
            return "4/4";
        return std::nullopt;
    };
    EXPECT_EQ(SelectionCaption(s, lookup), "Style: Funk, Meter: 4/4");
}

} // namespace
} // namespace ptx::test
