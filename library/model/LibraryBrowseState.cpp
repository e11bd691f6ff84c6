/*
 * Turns category/value pairs into the tree levels, sort-only keys and filters of a browse state,
 * and moves the state to and from its stored form. SetLevels fills m_LevelOf per category through
 * addPair, inserting the style level where the pair index reaches count. rebuildLevelLists then
 * derives m_Levels and m_SortOnly from m_LevelOf, so both lists must be rebuilt after any change
 * to it. Read fills a copy field by field in the order Write emits them, upgrades older versions
 * in place, validates the result and only then assigns it back.
 */
#include "library/model/LibraryBrowseState.h"

#include "platform/ByteStream.h"

#include <algorithm>
#include <utility>

namespace ptx {

namespace {

// Versions up to 2 kept Tempo (DS) and Tempo in each other's places.
constexpr int kOldTempoA = kTempo;
// The two category indices exchanged by the version-2 upgrade; in tree item bits they sit two
// places higher, at bits 5 and 10.
constexpr int kOldTempoB = kTempoDS;

// Swaps two bits by flipping both when they differ; when they match, the value is already its own
// swap. Example with a=5, b=10: 32 (bit 5 only) becomes 1024 (bit 10 only).
std::int32_t exchangeBits(std::int32_t value, int a, int b)
{
    auto u = static_cast<std::uint32_t>(value);
    if (((u >> a) & 1u) != ((u >> b) & 1u))
        u ^= (1u << a) | (1u << b);
    return static_cast<std::int32_t>(u);
}

// Maps 3 to 8 and 8 to 3, leaving every other category and the -1 style marker unchanged.
std::int32_t exchangeOldTempoCategory(std::int32_t c)
{
    if (c == kOldTempoA)
        return kOldTempoB;
    if (c == kOldTempoB)
        return kOldTempoA;
    return c;
}

void require(bool ok, const char* what)
{
    if (!ok)
        throw StreamError(std::string("browse state: ") + what);
}

// Accepts the filter marker, sort-only slots down to -10, 0 for an unused category, and tree
// levels up to 11.
bool validLevelOf(std::int32_t v)
{
    return v == kFilteredLevel || (v >= -kCategoryCount && v <= kMaxLevels);
}

bool validItemCategory(std::int32_t c)
{
    return c == kRootItemCategory || c == kStyleItemCategory || isCategory(c);
}

void writeArray(ByteStream& s, std::span<const std::int32_t> values)
{
    for (const auto v : values)
        s.writeInt32(v);
}

void readArray(ByteStream& s, std::span<std::int32_t> values)
{
    for (auto& v : values)
        v = s.readInt32();
}

// Reads a count and that many values; the count is checked before anything
// is read so a hostile count cannot run the loop long.
template <std::size_t N>
std::int32_t readCountedList(ByteStream& s, std::array<std::int32_t, N>& values, const char* what)
{
    const std::int32_t count = s.readInt32();
    require(count >= 0 && count <= static_cast<std::int32_t>(N), what);
    // Clears the tail so entries past count read as 0, whatever the state held before, and states
    // compare equal regardless of stale data.
    values.fill(0);
    readArray(s, std::span<std::int32_t>(values.data(), static_cast<std::size_t>(count)));
    return count;
}

void validate(const LibraryBrowseState& s)
{
    require(std::all_of(s.m_LevelOf.begin(), s.m_LevelOf.end(), validLevelOf), "level of a category out of range");
    require(s.m_PathLength >= 0 && s.m_PathLength <= kMaxPathLength, "path length out of range");
    for (int i = 0; i < s.m_PathLength; ++i)
        require(validItemCategory(s.m_Path[static_cast<std::size_t>(i)].m_Category), "path category out of range");
    // A state with no levels still allows style level 0, hence the max with 0.
    require(s.m_StyleLevel >= 0 && s.m_StyleLevel <= std::max(s.m_LevelCount - 1, 0), "style level out of range");
    require(s.m_ExpandDepth >= 0 && s.m_ExpandDepth <= kMaxLevels, "expand depth out of range");
    require(s.m_JoinBits >= 0 && s.m_JoinBits <= kAllJoinBits, "join bits out of range");
    require(s.m_SelJoinBits >= 0 && s.m_SelJoinBits <= kAllJoinBits, "selection join bits out of range");
    for (const auto c : s.levels())
        require(c == -1 || isCategory(c), "level category out of range");
    for (const auto c : s.sortOnly())
        require(isCategory(c), "sort category out of range");
}

} // namespace

// Fills the filter and selection values with kNone, so no category starts out filtered or
// selected.
LibraryBrowseState::LibraryBrowseState()
{
    m_Levels[0] = kVolume;
    m_FilterValue.fill(kNone);
    m_SelValue.fill(kNone);
}

// ---- defining the view -----------------------------------------------------

void LibraryBrowseState::SetLevels(std::string_view nameFilter, std::int32_t count, std::int32_t shown,
                                   std::span<const std::int32_t> categories,
                                   std::span<const std::int32_t> values, bool filtersOff)
{
    m_NameFilter = nameFilter;
    m_FiltersOff = filtersOff;
    m_JoinBits = kJoinBase;
    m_StyleLevel = kNone;
    m_LevelOf.fill(0);
    m_FilterValue.fill(kNone);
    m_LevelCount = 0;
    m_SortOnlyCount = 0;

    // Pairs beyond the shorter of the two spans are ignored.
    const std::size_t n = std::min(categories.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The style level is inserted just before the pair at index count, and later pairs are
        // passed as afterStyleLevel. Example: count 2 with Meter, Feel and Kind all kNone gives
        // Meter level 1 and Feel level 2, puts the style at m_Levels index 2, and drops Kind
        // because its join bit is 2.
        if (m_StyleLevel == kNone && static_cast<std::int64_t>(i) >= count)
            placeStyleLevel();
        addPair(categories[i], values[i], m_StyleLevel != kNone);
    }
    // When count reaches past the last pair, the style level goes last.
    if (m_StyleLevel == kNone)
        placeStyleLevel();

    // Computed in 64 bits so extreme count and shown values cannot overflow. Example: style level
    // 2, count 2 and shown 1 give depth 1.
    const std::int64_t depth = std::int64_t{m_StyleLevel} - (std::int64_t{count} - shown);
    m_ExpandDepth = static_cast<std::int32_t>(std::clamp<std::int64_t>(depth, 0, kMaxLevels));
    rebuildLevelLists();
}

void LibraryBrowseState::placeStyleLevel()
{
    m_StyleLevel = m_LevelCount;
    ++m_LevelCount;
}

// A category keeps only its first pair, because a nonzero m_LevelOf rejects later ones. Tree
// levels are numbered from 1 upward and sort-only keys from -1 downward.
void LibraryBrowseState::addPair(std::int32_t category, std::int32_t value, bool afterStyleLevel)
{
    // Categories outside the table are dropped like negative ones: they would
    // index past every per-category array.
    if (!isCategory(category) || m_LevelOf[static_cast<std::size_t>(category)] != 0)
        return;
    const CategoryInfo& info = kCategories[static_cast<std::size_t>(category)];
    // Below the style level an extra join would repeat the style's rows.
    if (afterStyleLevel && info.joinBit != kJoinBase)
        return;
    auto& levelOf = m_LevelOf[static_cast<std::size_t>(category)];
    // Only the three active cases add the category's join bit. With filters off, the value is kept
    // in m_FilterValue but m_LevelOf stays 0, so no join is made and a later pair for the same
    // category is still accepted.
    if (value == kNone) {
        levelOf = ++m_LevelCount;
        m_JoinBits |= info.joinBit;
    } else if (value == kSortOnlyValue) {
        levelOf = -(++m_SortOnlyCount);
        m_JoinBits |= info.joinBit;
    } else if (!m_FiltersOff) {
        levelOf = kFilteredLevel;
        m_FilterValue[static_cast<std::size_t>(category)] = value;
        m_JoinBits |= info.joinBit;
    } else {
        // Remembered for the moment the filters are switched on again.
        m_FilterValue[static_cast<std::size_t>(category)] = value;
    }
}

// A positive level l puts its category at m_Levels[l-1], and a sort-only level -k puts it at
// m_SortOnly[k-1]; filtered and unused categories appear in neither list.
void LibraryBrowseState::rebuildLevelLists()
{
    m_Levels.fill(0);
    m_SortOnly.fill(0);
    for (int c = 0; c < kCategoryCount; ++c) {
        const std::int32_t level = m_LevelOf[static_cast<std::size_t>(c)];
        if (level > 0)
            m_Levels[static_cast<std::size_t>(level - 1)] = c;
        else if (level < 0 && level != kFilteredLevel)
            m_SortOnly[static_cast<std::size_t>(-level - 1)] = c;
    }
    // No category ever occupies the style level's slot, since placeStyleLevel took that index from
    // m_LevelCount and addPair numbers later levels past it.
    m_Levels[static_cast<std::size_t>(m_StyleLevel)] = -1;
}

// ---- stored form -----------------------------------------------------------

void LibraryBrowseState::Write(ByteStream& s) const
{
    // readFields reads the fields back in exactly this order.
    s.writeInt32(kBrowseStateVersion);
    writeArray(s, m_LevelOf);
    writeArray(s, m_FilterValue);
    writeArray(s, m_SelValue);
    s.writeInt32(m_FiltersOff ? 1 : 0);
    // All kMaxPathLength entries are written whatever m_PathLength is, and m_StyleID is left out.
    for (const auto& item : m_Path) {
        s.writeInt32(item.m_Category);
        s.writeInt32(item.m_Bits);
        s.writeInt32(item.m_Value);
        s.writeText(item.m_Text);
    }
    s.writeInt32(m_PathLength);
    s.writeInt32(m_PatternID);
    s.writeInt32(m_StyleLevel);
    s.writeInt32(m_ExpandDepth);
    s.writeText(m_NameFilter);
    s.writeInt32(m_JoinBits);
    s.writeText(m_SelStyleName);
    s.writeInt32(m_SelJoinBits);
    s.writeInt32(m_SelLabel);
    s.writeInt32(m_SelStyleID);
    s.writeInt32(m_SelItemBits);
    // Each list follows its count, which readCountedList bounds before reading any values.
    s.writeInt32(m_LevelCount);
    writeArray(s, levels());
    s.writeInt32(m_SortOnlyCount);
    writeArray(s, sortOnly());
}

namespace {

void readFields(LibraryBrowseState& r, ByteStream& s, std::int32_t version)
{
    for (auto* values : {&r.m_LevelOf, &r.m_FilterValue, &r.m_SelValue})
        readArray(s, *values);
    // Version 1 has no flag, so m_FiltersOff keeps the value copied from the state being read
    // into.
    if (version >= 2) {
        const std::int32_t off = s.readInt32();
        require(off == 0 || off == 1, "filters-off flag out of range");
        r.m_FiltersOff = off == 1;
    }
    for (auto& item : r.m_Path) {
        item.m_Category = s.readInt32();
        item.m_Bits = s.readInt32();
        item.m_Value = s.readInt32();
        item.m_Text = s.readText(kMaxBrowseTextBytes);
        item.m_StyleID = 0; // not stored: a new tree supplies it again
    }
    r.m_PathLength = s.readInt32();
    r.m_PatternID = s.readInt32();
    r.m_StyleLevel = s.readInt32();
    r.m_ExpandDepth = s.readInt32();
    r.m_NameFilter = s.readText(kMaxBrowseTextBytes);
    r.m_JoinBits = s.readInt32();
    r.m_SelStyleName = s.readText(kMaxBrowseTextBytes);
    r.m_SelJoinBits = s.readInt32();
    r.m_SelLabel = s.readInt32();
    r.m_SelStyleID = s.readInt32();
    r.m_SelItemBits = s.readInt32();
    r.m_LevelCount = readCountedList(s, r.m_Levels, "level count out of range");
    r.m_SortOnlyCount = readCountedList(s, r.m_SortOnly, "sort key count out of range");
}

void upgradeFrom(LibraryBrowseState& r, std::int32_t version)
{
    // The steps apply cumulatively: a version-1 state passes through all three.
    if (version <= 2) {
        for (auto* values : {&r.m_LevelOf, &r.m_FilterValue, &r.m_SelValue})
            std::swap((*values)[kOldTempoA], (*values)[kOldTempoB]);
        // Item bits hold category c at bit c+2, so the two tempo bits, 5 and 10, are exchanged.
        for (auto& item : r.m_Path)
            item.m_Bits = exchangeBits(item.m_Bits, kOldTempoA + 2, kOldTempoB + 2);
        // The selected node's bits are the first path entry's: keep them alike.
        r.m_SelItemBits = exchangeBits(r.m_SelItemBits, kOldTempoA + 2, kOldTempoB + 2);
        for (auto& c : std::span(r.m_Levels.data(), static_cast<std::size_t>(r.m_LevelCount)))
            c = exchangeOldTempoCategory(c);
        for (auto& c : std::span(r.m_SortOnly.data(), static_cast<std::size_t>(r.m_SortOnlyCount)))
            c = exchangeOldTempoCategory(c);
    }
    if (version <= 3) {
        // Negative filter values meant nothing before exact matches existed.
        for (auto* values : {&r.m_FilterValue, &r.m_SelValue})
            for (auto& v : *values)
                if (v < 0)
                    v = kNone;
    }
    if (version <= 4) {
        // 0 used to mean "no bank"/"no style"; it now selects the patterns in no bank.
        if (r.m_SelLabel <= 0)
            r.m_SelLabel = kNone;
        if (r.m_SelStyleID <= 0)
            r.m_SelStyleID = kNone;
    }
}

} // namespace

void LibraryBrowseState::Read(ByteStream& s)
{
    // Working on a copy means a throw while reading, upgrading or validating leaves this state
    // untouched.
    LibraryBrowseState r = *this;
    const std::int32_t version = s.readInt32();
    require(version >= 1 && version <= kBrowseStateVersion, "unknown version");
    readFields(r, s, version);
    upgradeFrom(r, version);
    // Validation runs after the upgrade, so it checks values in the current category layout.
    validate(r);
    *this = std::move(r);
}

} // namespace ptx
