/*
 * Builds the browser's statements from a browse state. Join bits decide the selected columns and
 * the FROM clause, filter values and the name become a bound WHERE, and tree levels become the
 * sort list. A tempo-group join renames every style column to the tempo-group view. The pattern
 * and song queries share selectionParts, then each adds its own joins, grouping and order.
 */
#include "library/BrowseQueryBuilder.h"

#include "library/model/CategoryTable.h"
#include "library/model/LibraryBrowseState.h"

#include <bit>
#include <span>
#include <string>
#include <vector>

namespace ptx {

namespace {

using CategoryValues = std::array<std::int32_t, kCategoryCount>;

const CategoryInfo& info(int c)
{
    return kCategories[static_cast<std::size_t>(c)];
}

// The 17 base columns come first in a fixed order, then two columns per extra join in the order of
// the tests below; columnCountFor must agree with this count.
std::string selectList(std::int32_t bits)
{
    std::string list = "Styles.StyleID, Styles.Name, Styles.TextureID, Textures.Texture, Styles.MeterID, "
                       "Meters.Meter, Styles.FeelID, Feels.Feel, Styles.Tempo, Styles.Tempo1, Styles.Tempo2, "
                       "Styles.VolumeID, Volumes.Volume, Styles.CollectionID, Collections.Collection, "
                       "Styles.SongID, Songs.SongName";
    if (bits & kJoinKinds)
        list += ", StyleKind.KindID, Kinds.Kind";
    if (bits & kJoinPatches)
        list += ", StylePatch.PatchID, Patches.Patch";
    if (bits & kJoinBanks)
        list += ", StyleLabel.LabelID, Labels.Label";
    if (bits & kJoinTempoGroups)
        list += ", StylesTempoGroups.TempoGroupID, StylesTempoGroups.TempoGroup";
    return list;
}

std::string fromClause(std::int32_t bits, bool songs)
{
    std::string from;
    // Openings are written highest bit first and fragments lowest bit first, so bit 0's fragment
    // stands nearest the openings and the highest bit's fragment comes last.
    for (int b = 4; b >= 0; --b)
        if (bits & (1 << b))
            from += kJoinFragments[static_cast<std::size_t>(b)].opening;
    for (int b = 0; b <= 4; ++b) {
        if (!(bits & (1 << b)))
            continue;
        if (b == 0) {
            // Songs are inner-joined when only styles with a demo song matter.
            if (songs)
                from += "Songs INNER JOIN ";
            from += kJoinFragments[0].fragment;
            // A LEFT JOIN keeps styles that have no demo song; with songs set, the Songs INNER
            // JOIN written before the fragment drops them.
            from += songs ? " ON Styles.SongID=Songs.SongID" : "LEFT JOIN Songs ON Styles.SongID=Songs.SongID";
        } else {
            from += kJoinFragments[static_cast<std::size_t>(b)].fragment;
        }
    }
    return from;
}

// One condition per category with a value: a positive value also accepts
// styles that leave the category Null, a negative one matches exactly, 0
// matches Null. The name is searched literally, anywhere in the style name.
BoundSql whereClause(const CategoryValues& values, std::string_view name, bool off)
{
    BoundSql where;
    if (off)
        return where;
    for (int c = 0; c < kCategoryCount; ++c) {
        const std::int32_t v = values[static_cast<std::size_t>(c)];
        if (v == kNone)
            continue;
        if (!where.empty())
            where += " AND ";
        const std::string col(info(c).styleColumn);
        // For a value of 3 on column C the text is (C=? OR (C IS NULL)) with 3 bound; -3 gives C=?
        // with 3 bound; 0 binds nothing.
        if (v > 0)
            where += boundFragment("(" + col + "=? OR (" + col + " IS NULL))", std::int64_t{v});
        else if (v < 0)
            where += boundFragment(col + "=?", -std::int64_t{v});
        else
            where += "(" + col + " IS NULL)";
    }
    if (!name.empty()) {
        if (!where.empty())
            where += " AND";
        where += boundFragment(" Styles.Name LIKE ? ESCAPE '\\'", likeContainsPattern(name));
    }
    return where;
}

// `descending` is off for lists that end up in a GROUP BY, where SQLite
// takes no sort direction.
std::string orderByList(std::span<const std::int32_t> levels, std::span<const std::int32_t> sortOnly,
                        bool fallback, bool descending)
{
    std::string list;
    const auto add = [&list](std::string_view part) {
        if (!list.empty())
            list += ", ";
        list += part;
    };
    for (const auto c : levels) {
        // A level of -1 sorts by style name; any other level that is not a category is skipped.
        if (c == -1) {
            add("Styles.Name");
            continue;
        }
        if (!isCategory(c))
            continue;
        const CategoryInfo& ci = info(c);
        // A category with a negative sortMode and a label column sorts by label before identifier,
        // others by identifier then label; sortMode 2 or -2 makes the first key descending.
        std::string first(ci.sortMode >= 0 || ci.labelColumn.empty() ? ci.styleColumn : ci.labelColumn);
        std::string second(ci.sortMode >= 0 || ci.labelColumn.empty() ? ci.labelColumn : ci.styleColumn);
        if (descending && (ci.sortMode == 2 || ci.sortMode == -2))
            first += " DESC";
        add(first);
        if (!second.empty())
            add(second);
    }
    for (const auto c : sortOnly)
        if (isCategory(c))
            add(info(c).styleColumn);
    if (list.empty() && fallback)
        list = "Styles.Name";
    return list;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Tempo groups are reached by reading every style column from the view that
// pairs styles with their tempo group.
void renameForTempoGroups(BoundSql& statement)
{
    // The second pass only renames dotted column names, so the table name after the opening
    // parentheses needs its own pass.
    replaceAll(statement.sql, "(((Styles", "(((StylesTempoGroups");
    replaceAll(statement.sql, "Styles.", "StylesTempoGroups.");
}

std::int32_t joinBitsOfValues(const CategoryValues& values)
{
    std::int32_t bits = 0;
    for (int c = 0; c < kCategoryCount; ++c)
        if (values[static_cast<std::size_t>(c)] != kNone)
            bits |= info(c).joinBit;
    return bits;
}

std::int32_t joinBitsOfCategories(std::span<const std::int32_t> categories)
{
    std::int32_t bits = 0;
    for (const auto c : categories)
        if (isCategory(c))
            bits |= info(c).joinBit;
    return bits;
}

// The joins a statement cannot do without. A consistent state already has
// them in its bits; a state read from elsewhere may not, and a missing join
// would make the statement fail instead of list.
std::int32_t styleJoinBits(const LibraryBrowseState& s)
{
    // kJoinBase is always included, and so are the joins of the levels, the sort-only categories
    // and, unless filters are off, the filter values; the mask drops unknown bits.
    std::int32_t bits = s.m_JoinBits | kJoinBase | joinBitsOfCategories(s.levels()) | joinBitsOfCategories(s.sortOnly());
    if (!s.m_FiltersOff)
        bits |= joinBitsOfValues(s.m_FilterValue);
    return bits & kAllJoinBits;
}

int columnCountFor(std::int32_t bits)
{
    // The count is 17 base columns plus two per extra join, so joining kinds and banks gives 21;
    // kJoinBase is excluded because selectList adds nothing for it.
    return 17 + 2 * std::popcount(static_cast<std::uint32_t>(bits & (kAllJoinBits & ~kJoinBase)));
}

struct SelectionParts {
    std::string select;
    std::string from;
    BoundSql where;
    std::string orderBy;
    std::int32_t bits = kJoinBase;
};

std::vector<std::int32_t> upperBaseLevels(const LibraryBrowseState& s)
{
    std::vector<std::int32_t> upper;
    const auto all = s.levels();
    for (std::int32_t i = 0; i < s.m_StyleLevel && i < static_cast<std::int32_t>(all.size()); ++i) {
        const auto c = all[static_cast<std::size_t>(i)];
        // Only levels above the style level whose category needs just the base join are kept, so
        // their columns exist without any extra join.
        if (isCategory(c) && info(c).joinBit == kJoinBase)
            upper.push_back(c);
    }
    return upper;
}

SelectionParts selectionParts(const LibraryBrowseState& s, bool songs)
{
    SelectionParts p;
    // A selected style is found by its identifier alone: only the base joins, no category
    // conditions and an empty sort list.
    if (s.m_SelStyleID != kNone) {
        p.select = songs ? "Songs.SongID, Songs.SongName" : selectList(kJoinBase);
        p.from = fromClause(kJoinBase, songs);
        p.where = boundFragment("Styles.StyleID=?", std::int64_t{s.m_SelStyleID});
        return p;
    }
    CategoryValues values = s.m_SelValue;
    std::int32_t bits = s.m_SelJoinBits | kJoinBase;
    if (s.m_SelLabel == 0 && values[kBank] == 0) {
        // "No bank" is a property of patterns, not styles: asking the styles
        // for no bank at all would hide the unbanked patterns of every style
        // that has one banked pattern. The pattern filter does the work.
        values[kBank] = kNone;
        bits &= ~kJoinBanks;
    }
    // The selection's own join bits are widened by every category it fixes, then masked to the
    // known joins.
    p.bits = (bits | joinBitsOfValues(values)) & kAllJoinBits;
    p.select = songs ? "Songs.SongID, Songs.SongName" : selectList(p.bits);
    p.from = fromClause(p.bits, songs);
    // The where clause uses the selected values, not the tree's filter values; the name filter
    // still applies unless filters are off.
    p.where = whereClause(values, s.m_FiltersOff ? std::string_view() : std::string_view(s.m_NameFilter), false);
    if (!s.m_SelStyleName.empty()) {
        if (!p.where.empty())
            p.where += " AND ";
        p.where += boundFragment("Styles.Name=?", s.m_SelStyleName);
    }
    // Song lists end in GROUP BY and so get no DESC; pattern lists then sort by style name, meter
    // and texture.
    p.orderBy = orderByList(upperBaseLevels(s), {}, false, !songs);
    if (!songs) {
        if (!p.orderBy.empty())
            p.orderBy += ", ";
        p.orderBy += "Styles.Name, Styles.MeterID, Styles.TextureID";
    }
    return p;
}

BoundSql assemble(const std::string& select, const std::string& from, const BoundSql& where)
{
    BoundSql sql;
    sql += "SELECT " + select + " FROM " + from;
    if (!where.empty()) {
        sql += " WHERE ";
        sql += where;
    }
    return sql;
}

} // namespace

StyleQuery BuildStyleQuery(const LibraryBrowseState& s)
{
    const std::int32_t bits = styleJoinBits(s);
    StyleQuery q;
    q.statement = assemble(selectList(bits), fromClause(bits, false),
                           whereClause(s.m_FilterValue, s.m_NameFilter, s.m_FiltersOff));
    const std::string orderBy = orderByList(s.levels(), s.sortOnly(), true, true);
    if (!orderBy.empty())
        q.statement += " ORDER BY " + orderBy;
    if (bits & kJoinTempoGroups)
        renameForTempoGroups(q.statement);
    q.columnCount = columnCountFor(bits);
    return q;
}

PatternQuery BuildPatternQuery(const LibraryBrowseState& s)
{
    SelectionParts p = selectionParts(s, false);
    // Patterns sort by number after the selection's order; a selected style gives Patterns.Number
    // alone.
    p.orderBy += (p.orderBy.empty() ? "" : ", ") + std::string("Patterns.Number");
    p.select += ", Patterns.PatternID, Patterns.Data, Patterns.PName, Patterns.Number, Patterns.Attribute AS PAttrib";
    // Each extra join wraps the previous FROM in parentheses, keeping the nested form of the join
    // fragments.
    p.from = "(" + p.from + ") INNER JOIN Patterns ON Patterns.StyleID=Styles.StyleID";
    if (s.m_SelLabel != kNone) {
        p.select += ", PatternLabel.LabelID";
        p.from = "(" + p.from + ") LEFT JOIN PatternLabel ON PatternLabel.PatternID=Patterns.PatternID";
        if (!p.where.empty())
            p.where += " AND ";
        // A label of 0 lists the patterns that have no label row, other labels match exactly, and
        // kNone adds no label join.
        if (s.m_SelLabel == 0)
            p.where += "(PatternLabel.LabelID IS NULL)";
        else
            p.where += boundFragment("PatternLabel.LabelID=?", std::int64_t{s.m_SelLabel});
    }
    PatternQuery q;
    q.statement = assemble(p.select, p.from, p.where);
    q.statement += " ORDER BY " + p.orderBy;
    if (p.bits & kJoinTempoGroups)
        renameForTempoGroups(q.statement);
    q.itemBits = s.m_SelItemBits;
    return q;
}

BoundSql BuildSongQuery(const LibraryBrowseState& s)
{
    const SelectionParts p = selectionParts(s, true);
    const std::string tail = (p.orderBy.empty() ? "" : ", ") + std::string("Songs.SongName, Songs.SongID");
    BoundSql q = assemble(p.select, p.from, p.where);
    // The grouping keys are the upper levels without DESC, then song name and identifier, so a
    // song appears once per combination of level values; a selected style groups by song alone.
    q += " GROUP BY " + p.orderBy + tail;
    // SQLite does not promise grouped rows in key order: ask for it, with the
    // directions the grouping list had to leave out.
    const std::string ordered = orderByList(upperBaseLevels(s), {}, false, true);
    if (s.m_SelStyleID == kNone)
        q += " ORDER BY " + ordered + (ordered.empty() ? "" : ", ") + "Songs.SongName, Songs.SongID";
    else
        q += " ORDER BY Songs.SongName, Songs.SongID";
    if (p.bits & kJoinTempoGroups)
        renameForTempoGroups(q);
    return q;
}

} // namespace ptx
