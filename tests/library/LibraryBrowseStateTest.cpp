/*
 * Checks two jobs of LibraryBrowseState. SetLevels turns a list of categories, their values and
 * two counts into the levels, sort-only keys, join bits, expand depth and waiting filters of a
 * view. Write and Read handle its versioned binary form. storedAsVersion builds each version's
 * byte layout by hand, so the writer is compared against it byte for byte and Read is fed older
 * layouts. readBack also requires Read to consume every byte, and the last tests cut or corrupt a
 * stored state and expect StreamError with the target untouched.
 */
#include "library/model/LibraryBrowseState.h"

#include "platform/ByteStreams.h"
#include "tests/library/RichBrowseState.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ptx {
namespace {

// Short names keep the case table readable: N marks a category with no value, S one that is only a
// sort key.
constexpr std::int32_t N = kNone;
constexpr std::int32_t S = kSortOnlyValue;

TEST(LibraryBrowseState, SetLevelsDefinesTheView)
{
    // One row per SetLevels call: categories and values run in parallel, count and shown are
    // passed through, and the remaining fields are the expected results. filters lists the
    // category/value pairs expected as filters; every other category must hold N.
    struct Case {
        const char* what;
        std::vector<std::int32_t> categories;
        std::vector<std::int32_t> values;
        std::int32_t count;
        std::int32_t shown;
        bool filtersOff;
        std::vector<std::int32_t> levels;
        std::int32_t styleLevel;
        std::vector<std::int32_t> sortOnly;
        std::int32_t joinBits;
        std::int32_t expandDepth;
        std::vector<std::pair<int, std::int32_t>> filters;
    };
    // In the first two rows kTempo=5 and kMeter=1 become filters, and the levels are kVolume then
    // -1, the style level at index 1. Turning filters on changes the join bits from 1 to 17 and
    // moves the filtered categories' level. With count 0 the -1 comes first and the style level is
    // 0, and a value of S moves a category out of the levels into the sort-only list.
    const Case cases[] = {
        {"the start state: filters wait while off", {kTempo, kMeter, kVolume}, {5, 1, N}, 3, 2, true,
         {kVolume, -1}, 1, {}, 1, 0, {{kTempo, 5}, {kMeter, 1}}},
        {"the same with filters on adds their joins", {kTempo, kMeter, kVolume}, {5, 1, N}, 3, 2, false,
         {kVolume, -1}, 1, {}, 17, 0, {{kTempo, 5}, {kMeter, 1}}},
        {"below the style level extra joins are refused", {kVolume, kKind, kMeter}, {N, N, N}, 1, 1, false,
         {kVolume, -1, kMeter}, 1, {}, 1, 1, {}},
        {"negative, unknown and repeated categories are skipped", {-1, 10, kVolume, kVolume}, {N, N, N, 3}, 4, 4,
         false, {kVolume, -1}, 1, {}, 1, 1, {}},
        {"count 0 puts the style level first; sort-only keys", {kTempoDS, kTexture}, {S, N}, 0, 0, false,
         {-1, kTexture}, 0, {kTempoDS}, 1, 0, {}},
        {"kinds above the style level, banks as sort key", {kKind, kBank}, {N, S}, 2, 0, false, {kKind, -1}, 1,
         {kBank}, 11, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryBrowseState s;
        s.SetLevels("Fu", c.count, c.shown, c.categories, c.values, c.filtersOff);
        EXPECT_EQ(std::vector<std::int32_t>(s.levels().begin(), s.levels().end()), c.levels);
        EXPECT_EQ(s.m_StyleLevel, c.styleLevel);
        EXPECT_EQ(std::vector<std::int32_t>(s.sortOnly().begin(), s.sortOnly().end()), c.sortOnly);
        EXPECT_EQ(s.m_JoinBits, c.joinBits);
        EXPECT_EQ(s.m_ExpandDepth, c.expandDepth);
        EXPECT_EQ(s.m_NameFilter, "Fu");
        EXPECT_EQ(s.m_FiltersOff, c.filtersOff);
        // Every category starts at N, then the expected filter values are written in, so the whole
        // array is compared in one check.
        std::array<std::int32_t, kCategoryCount> filters{};
        filters.fill(N);
        for (const auto& [category, value] : c.filters)
            filters[static_cast<std::size_t>(category)] = value;
        EXPECT_EQ(s.m_FilterValue, filters);
        // A filtered category sits at kFilteredLevel only while filters are on; while they are off
        // it stays at level 0, waiting.
        for (const auto& [category, value] : c.filters)
            EXPECT_EQ(s.m_LevelOf[static_cast<std::size_t>(category)], c.filtersOff ? 0 : kFilteredLevel);
    }
}

// Serialises a state with the real writer and returns its bytes.
std::vector<std::uint8_t> stored(const LibraryBrowseState& s)
{
    ByteArrayStream out;
    s.Write(out);
    return out.bytes();
}

// The stored form as an earlier version wrote it: versions up to 2 had Tempo
// and Tempo (DS) in each other's places, version 1 had no filters-off flag.
std::vector<std::uint8_t> storedAsVersion(LibraryBrowseState s, std::int32_t version)
{
    // Exchanges kTempo and kTempoDS in a category number and leaves any other number as it is.
    const auto swapCategory = [](std::int32_t& c) { c = c == kTempo ? kTempoDS : c == kTempoDS ? kTempo : c; };
    // Exchanges bits 5 and 10 of a bit set. XOR with both masks changes anything only when the two
    // bits differ, so 32 becomes 1024; when both are set or both are clear the value already reads
    // the same.
    const auto swapBits = [](std::int32_t& bits) {
        const auto u = static_cast<std::uint32_t>(bits);
        if (((u >> 5) & 1u) != ((u >> 10) & 1u))
            bits = static_cast<std::int32_t>(u ^ ((1u << 5) | (1u << 10)));
    };
    // s is taken by value, so these rewrites touch only the copy. For versions 1 and 2, every
    // per-category array, path item bit set, level and sort key is rewritten into the old
    // arrangement before writing.
    if (version <= 2) {
        for (auto* a : {&s.m_LevelOf, &s.m_FilterValue, &s.m_SelValue})
            std::swap((*a)[kTempo], (*a)[kTempoDS]);
        for (auto& item : s.m_Path)
            swapBits(item.m_Bits);
        swapBits(s.m_SelItemBits);
        for (int i = 0; i < s.m_LevelCount; ++i)
            swapCategory(s.m_Levels[static_cast<std::size_t>(i)]);
        for (int i = 0; i < s.m_SortOnlyCount; ++i)
            swapCategory(s.m_SortOnly[static_cast<std::size_t>(i)]);
    }
    // Field order, which the real writer must match: the version, the three per-category arrays,
    // the filters-off flag from version 2 on, and each path item. Then come four view integers,
    // the name filter, the join bits, the selected style name and four selection integers. Last
    // are the counted levels and the counted sort-only keys.
    ByteArrayStream out;
    out.writeInt32(version);
    for (const auto* a : {&s.m_LevelOf, &s.m_FilterValue, &s.m_SelValue})
        for (const auto v : *a)
            out.writeInt32(v);
    if (version >= 2)
        out.writeInt32(s.m_FiltersOff ? 1 : 0);
    // Every path slot is written, not only the first m_PathLength, so the stored size does not
    // depend on how deep the selection is.
    for (const auto& item : s.m_Path) {
        out.writeInt32(item.m_Category);
        out.writeInt32(item.m_Bits);
        out.writeInt32(item.m_Value);
        out.writeText(item.m_Text);
    }
    for (const auto v : {s.m_PathLength, s.m_PatternID, s.m_StyleLevel, s.m_ExpandDepth})
        out.writeInt32(v);
    out.writeText(s.m_NameFilter);
    out.writeInt32(s.m_JoinBits);
    out.writeText(s.m_SelStyleName);
    for (const auto v : {s.m_SelJoinBits, s.m_SelLabel, s.m_SelStyleID, s.m_SelItemBits})
        out.writeInt32(v);
    // Each list is preceded by its count.
    out.writeInt32(s.m_LevelCount);
    for (const auto v : s.levels())
        out.writeInt32(v);
    out.writeInt32(s.m_SortOnlyCount);
    for (const auto v : s.sortOnly())
        out.writeInt32(v);
    return out.bytes();
}

// Reads into a given target so callers can preset fields an old version does not store. The
// position check fails the test if Read stops before the end of the bytes.
LibraryBrowseState readBack(const std::vector<std::uint8_t>& bytes, LibraryBrowseState into = {})
{
    ByteArrayStream in(bytes);
    into.Read(in);
    EXPECT_EQ(in.readPosition(), bytes.size());
    return into;
}

// Version 5 is the current layout. The writer must produce exactly what storedAsVersion(s, 5)
// builds, and both a rich state and a default state must read back equal.
TEST(LibraryBrowseState, WrittenFormIsVersionFiveAndMatchesTheFieldOrder)
{
    const LibraryBrowseState s = test::richBrowseState();
    EXPECT_EQ(stored(s), storedAsVersion(s, 5));
    EXPECT_EQ(readBack(stored(s)), s);
    EXPECT_EQ(readBack(stored(LibraryBrowseState{})), LibraryBrowseState{});
}

TEST(LibraryBrowseState, EveryVersionReadsBackToTheSameState)
{
    const LibraryBrowseState s = test::richBrowseState();
    // Versions 1 to 5 are each built by hand from the same state and must read back to it, so Read
    // must undo the Tempo exchange for versions up to 2.
    for (std::int32_t version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        LibraryBrowseState target;
        target.m_FiltersOff = s.m_FiltersOff; // version 1 does not store it
        EXPECT_EQ(readBack(storedAsVersion(s, version), target), s);
    }
}

TEST(LibraryBrowseState, VersionTwoHadTheTwoTempoCategoriesExchanged)
{
    LibraryBrowseState s = test::richBrowseState();
    // Reads past the version word to the raw m_LevelOf array, to show where version 2 put the
    // kTempo level before Read moves it back.
    const auto bytes = storedAsVersion(s, 2);
    ByteArrayStream raw(bytes);
    raw.readInt32();
    std::array<std::int32_t, kCategoryCount> levelOf{};
    for (auto& v : levelOf)
        v = raw.readInt32();
    EXPECT_EQ(levelOf[kTempoDS], s.m_LevelOf[kTempo]); // stored in the old place
    // After reading, the tempo level, the tempo filter, the sort key and the item bits of path
    // slot 1 appear under the current category numbers again.
    const LibraryBrowseState back = readBack(bytes);
    EXPECT_EQ(back.m_LevelOf[kTempo], kFilteredLevel);
    EXPECT_EQ(back.m_FilterValue[kTempo], 5);
    EXPECT_EQ(back.m_SortOnly[0], kTempoDS);
    EXPECT_EQ(back.m_Path[1].m_Bits, categoryItemBit(kKind) | categoryItemBit(kTempo));
}

TEST(LibraryBrowseState, OlderVersionsDropValuesThatMeantNothingThen)
{
    LibraryBrowseState s = test::richBrowseState();
    s.m_FilterValue[kMeter] = -4;
    s.m_SelValue[kMeter] = -4;
    s.m_SelLabel = 0;
    s.m_SelStyleID = 0;
    // Version 3 drops negative filter and selection values, so -4 reads back as N. Version 4 keeps
    // them but still drops a bank label or style id of 0, and version 5 keeps everything. A
    // version 1 state carries no filters-off flag, so Read leaves the target's own flag in place.
    const struct {
        std::int32_t version;
        std::int32_t filter;
        std::int32_t label;
        std::int32_t style;
    } cases[] = {{3, N, N, N}, {4, -4, N, N}, {5, -4, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const LibraryBrowseState back = readBack(storedAsVersion(s, c.version));
        EXPECT_EQ(back.m_FilterValue[kMeter], c.filter);
        EXPECT_EQ(back.m_SelValue[kMeter], c.filter);
        EXPECT_EQ(back.m_SelLabel, c.label);
        EXPECT_EQ(back.m_SelStyleID, c.style);
    }
    for (const bool off : {false, true}) {
        LibraryBrowseState target;
        target.m_FiltersOff = off;
        EXPECT_EQ(readBack(storedAsVersion(s, 1), target).m_FiltersOff, off);
    }
}

TEST(LibraryBrowseState, AnEmptyStoredTextReplacesTheOldOne)
{
    // Reading the default state into a rich one must yield the default state: a stored empty text
    // overwrites the target's text rather than being skipped.
    LibraryBrowseState target = test::richBrowseState();
    EXPECT_EQ(readBack(stored(LibraryBrowseState{}), target), LibraryBrowseState{});
}

TEST(LibraryBrowseState, TruncatedStateIsRejectedAndLeavesTheTargetAlone)
{
    // Every prefix shorter than the full state must throw, the empty one included. The target must
    // still equal a default state each time, so Read must leave no partly read fields behind.
    const auto bytes = stored(test::richBrowseState());
    const LibraryBrowseState before;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        LibraryBrowseState target;
        ByteArrayStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        EXPECT_THROW(target.Read(in), StreamError) << length;
        EXPECT_EQ(target, before);
    }
}

// Writes value least significant byte first over the four bytes at offset, to plant one bad field
// into a good state.
void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

TEST(LibraryBrowseState, OutOfRangeFieldsAreRejected)
{
    // With empty texts every field sits at a fixed place.
    LibraryBrowseState s;
    // One level, kVolume, gives the levels kVolume and the style marker. A path length of 1 keeps
    // one slot in use.
    s.SetLevels("", 1, 0, std::vector<std::int32_t>{kVolume}, std::vector<std::int32_t>{N}, false);
    s.m_PathLength = 1;
    const auto good = stored(s);
    // 348 bytes: the version word and three arrays of ten values end at 124, followed by the flag.
    // Ten path slots of 16 bytes each (category, bits, value, empty text length) run to 288. Then
    // come the fixed fields, a level count of 2 at 332 with its entries at 336 and 340, and the
    // sort key count at 344.
    ASSERT_EQ(good.size(), 348u);
    ASSERT_NO_THROW(readBack(good));

    // Each case overwrites one word. Offset 140 is the text length of path slot 0, and 296 is the
    // style level, which must lie below the level count of 2. Offsets 308 and 316 hold the two
    // join bit sets, and 336 holds the first level entry.
    const struct {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    } cases[] = {
        {"version 0", 0, 0},
        {"version 6", 0, 6},
        {"level of a category", 4, 12},
        {"filters-off flag", 124, 2},
        {"selected node's category", 128, 10},
        {"text longer than any name", 140, 2000},
        {"negative text length", 140, -1},
        {"path length 11", 288, 11},
        {"negative path length", 288, -1},
        {"style level beyond the levels", 296, 2},
        {"negative expand depth", 300, -1},
        {"join bits", 308, 32},
        {"selection join bits", 316, -1},
        {"level count", 332, 12},
        {"level category", 336, 10},
        {"sort key count", 344, 11},
        {"negative sort key count", 344, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bad = good;
        putInt32(bad, c.offset, c.value);
        LibraryBrowseState target;
        ByteArrayStream in(bad);
        EXPECT_THROW(target.Read(in), StreamError);
        // A rejected state must leave the target at its default values, as with truncation.
        EXPECT_EQ(target, LibraryBrowseState{});
    }
}

} // namespace
} // namespace ptx
