/*
 * Checks the knob catalogue built from the knob table: lookups by index and by four-character
 * code, the index map and its holes, refusal of inconsistent rows, the switch dependency rule,
 * writable defaults and ranges, and the built-in knob groups. Most tests read the shared
 * KnobCatalog::instance(). The test that changes defaults and ranges builds a private catalogue
 * from the table rows, so the shared one is left as it was. Hand-made catalogues come from
 * numberRow rows.
 */
#include "knobs/FourCC.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobGroup.h"
#include "knobs/KnobTable.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

using namespace ptx;

namespace {

// Builds a number row with only code, index, range, default and flags set; the other fields are
// left zero or null.
KnobInfo numberRow(int index, const char (&code)[5], std::int32_t min = 0, std::int32_t max = 1,
    std::int32_t def = 0, std::int32_t flags = 0)
{
    return {KnobKind::Number, fourCC(code), index, min, max, def, flags, 0, 0, nullptr, nullptr};
}

} // namespace

TEST(KnobCatalog, FindsEveryRowByIndexAndByCode)
{
    const KnobCatalog& catalog = KnobCatalog::instance();
    // Indexes 9 through 966 span 966 - 9 + 1 = 958 values, the same as the row count, so the real
    // table leaves no index unused.
    EXPECT_EQ(catalog.count(), 958);
    EXPECT_EQ(catalog.minIndex(), 9);
    EXPECT_EQ(catalog.maxIndex(), 966);
    for (int n = 0; n < catalog.count(); ++n) {
        const KnobInfo& row = catalog.row(n);
        EXPECT_EQ(catalog.rowOfIndex(row.index), n);
        EXPECT_EQ(catalog.rowOfCode(row.code), n);
        EXPECT_EQ(&catalog.info(row.index), &row);
    }
    EXPECT_EQ(fourCCText(catalog.info(14).code), "CBkp");
    EXPECT_EQ(catalog.shortName(14), "Transpose");
}

TEST(KnobCatalog, UnknownIndexesAndCodesGiveMinusOne)
{
    const KnobCatalog& catalog = KnobCatalog::instance();
    // Indexes just outside 9..966, zero, negatives and the int extremes must all miss.
    for (int index : {8, 967, 0, -1, -2147483647, 2147483647})
        EXPECT_EQ(catalog.rowOfIndex(index), -1) << index;
    // "cbkp" differs from "CBkp" only in case, so code lookup is case sensitive.
    for (std::uint32_t code : {fourCC("zzzz"), fourCC("cbkp"), fourCC("KBr\0"), 0u, 0xFFFFFFFFu})
        EXPECT_EQ(catalog.rowOfCode(code), -1) << fourCCText(code);
}

TEST(KnobCatalog, IndexMapHasHolesAndCodesOrderAsUnsigned)
{
    // Indexes 5, 8, 6 leave 7 unused; one code has its top bit set.
    const std::vector<KnobInfo> rows = {numberRow(5, "\xF0zzz"), numberRow(8, "aaaa"), numberRow(6, "\x01zzz")};
    const KnobCatalog catalog(rows);
    EXPECT_EQ(catalog.minIndex(), 5);
    EXPECT_EQ(catalog.maxIndex(), 8);
    EXPECT_EQ(std::vector<int>(catalog.indexMap().begin(), catalog.indexMap().end()), (std::vector<int>{0, 2, -1, 1}));
    EXPECT_EQ(catalog.rowOfIndex(7), -1);
    // The code with its top byte 0xF0 must still be found. That depends on codes being ordered as
    // unsigned values, where it sorts above 'aaaa'.
    EXPECT_EQ(catalog.rowOfCode(fourCC("\xF0zzz")), 0);
    EXPECT_EQ(catalog.rowOfCode(fourCC("\x01zzz")), 2);
    EXPECT_EQ(catalog.rowOfCode(fourCC("aaab")), -1);
}

TEST(KnobCatalog, RefusesInconsistentRows)
{
    // An empty row list is refused as well.
    const std::vector<std::vector<KnobInfo>> bad = {
        {},
        {numberRow(9, "aaaa"), numberRow(9, "bbbb")},    // index twice
        {numberRow(9, "aaaa"), numberRow(10, "aaaa")},   // code twice
        {numberRow(9, "aaaa", 5, 4)},                    // min > max
    };
    for (const auto& rows : bad)
        EXPECT_THROW(KnobCatalog{rows}, std::invalid_argument);
}

TEST(KnobCatalog, DependencyRuleScansUpwardsToTheNearestSwitch)
{
    struct Case {
        int normalOn, fastOn, topOn; // 'AR__' (24), 'ARf_' (28), 'ARp_' (26)
        bool rate, fastSwitch, fastRate, topRate; // 'ARrt', 'ARf_', 'ARfp', 'ARpp'
    };
    const Case cases[] = {
        {1, 1, 0, true, true, true, false},
        {1, 0, 1, true, true, false, true},
        {0, 1, 1, false, false, false, true},  // 'ARpp' needs only 'ARp_', the nearest 0x80 above it
        {0, 0, 0, false, false, false, false},
    };
    const KnobCatalog& catalog = KnobCatalog::instance();
    for (const Case& c : cases) {
        const std::map<int, int> values = {{24, c.normalOn}, {28, c.fastOn}, {26, c.topOn}};
        // Any index missing from the map reads as 1, so only the three switches under test can
        // turn a row off.
        const auto valueOf = [&](int index) { return values.count(index) ? values.at(index) : 1; };
        SCOPED_TRACE(testing::Message() << c.normalOn << c.fastOn << c.topOn);
        EXPECT_EQ(catalog.isEnabled(25, valueOf), c.rate);
        EXPECT_EQ(catalog.isEnabled(28, valueOf), c.fastSwitch);
        EXPECT_EQ(catalog.isEnabled(29, valueOf), c.fastRate);
        EXPECT_EQ(catalog.isEnabled(27, valueOf), c.topRate);
        // CBkp (14) has no requires bits, so it stays enabled in every case.
        EXPECT_TRUE(catalog.isEnabled(14, valueOf)); // no requires bits
    }
}

TEST(KnobCatalog, SwitchRefreshesTheRowsBelowUpToItsOwnLevel)
{
    struct Case {
        int switchIndex;
        std::vector<int> refreshed;
    };
    const Case cases[] = {
        {24, {25, 28, 29, 30, 31, 32, 33, 34, 35, 36}}, // 'AR__': up to 'VBp0', which has no flags
        {28, {29}},                                     // 'ARf_': up to 'ARm_', a switch of its level
        {40, {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53}}, // 'VB__': up to 'VSs_'
        {26, {27}},
        {25, {}},                                       // not a switch
    };
    // A row that is not a switch refreshes nothing; a switch lists the rows below it that it
    // refreshes, in index order.
    for (const Case& c : cases)
        EXPECT_EQ(KnobCatalog::instance().dependentsOf(c.switchIndex), c.refreshed) << c.switchIndex;
}

TEST(KnobCatalog, DefaultsAndRangesAreWritableAndClamped)
{
    // The catalogue is private because the calls below change it.
    KnobCatalog catalog(knobTableRows(), knobTableShortNames());
    // 300 is clamped to Transpose's maximum, 127.
    catalog.setDefault(14, 300);
    EXPECT_EQ(catalog.info(14).defaultValue, 127);
    // The default follows the narrowed range and ends at the new minimum, 1. A minimum above the
    // maximum is refused, as in the constructor.
    catalog.setRange(12, 1, 16); // what the plug-in does to the output channel
    EXPECT_EQ(catalog.info(12).min, 1);
    EXPECT_EQ(catalog.info(12).defaultValue, 1);
    EXPECT_THROW(catalog.setRange(12, 2, 1), std::invalid_argument);

    EXPECT_FALSE(catalog.defaultText(9).has_value());
    catalog.setDefaultText(9, "Mine");
    EXPECT_EQ(catalog.defaultText(9), "Mine");
    // Default text given to a number knob is ignored.
    catalog.setDefaultText(14, "not a text Knob");
    EXPECT_FALSE(catalog.defaultText(14).has_value());
}

TEST(KnobGroup, BuiltInGroupsListTheirKnobsInOrder)
{
    struct Case {
        std::uint32_t code;
        std::vector<int> indexes;
    };
    // Positions follow the listed order, not index order: 147 sits between 64 and 66. FKBD begins
    // with KBRD's six knobs in the same order.
    const Case cases[] = {
        {fourCC("CHRT"), {70, 71, 72, 73, 74, 75, 76, 77, 78}},
        {fourCC("KBRD"), {63, 64, 147, 66, 67, 68}},
        {fourCC("FKBD"), {63, 64, 147, 66, 67, 68, 151, 65, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146,
                           148, 149, 150, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167,
                           258, 204, 260, 259, 261, 263, 262, 264}},
    };
    ASSERT_EQ(KnobGroup::builtIn().size(), 3u);
    for (const Case& c : cases) {
        const KnobGroup* group = KnobGroup::find(c.code);
        ASSERT_NE(group, nullptr) << fourCCText(c.code);
        EXPECT_EQ(std::vector<int>(group->indexes().begin(), group->indexes().end()), c.indexes);
        EXPECT_EQ(group->count(), int(c.indexes.size()));
        for (int position = 0; position < group->count(); ++position)
            EXPECT_EQ(group->position(c.indexes[std::size_t(position)]), position);
    }
    const KnobGroup& keyboard = *KnobGroup::find(fourCC("KBRD"));
    // 65 belongs to FKBD but not to KBRD. The other values lie outside the group or outside the
    // catalogue.
    for (int outside : {65, 62, 9, 966, 8, 967, -5})
        EXPECT_EQ(keyboard.position(outside), -1) << outside;
    // USER is a preset-name code, not a built-in group.
    EXPECT_EQ(KnobGroup::find(fourCC("USER")), nullptr);
}

TEST(KnobGroup, RefusesUnknownOrRepeatedKnobs)
{
    const KnobCatalog& catalog = KnobCatalog::instance();
    // 5 lies below the catalogue's lowest index, 9.
    const int unknown[] = {70, 5};
    const int repeated[] = {70, 71, 70};
    EXPECT_THROW(KnobGroup(fourCC("TEST"), catalog, unknown), std::invalid_argument);
    EXPECT_THROW(KnobGroup(fourCC("TEST"), catalog, repeated), std::invalid_argument);
}
