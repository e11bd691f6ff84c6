/*
 * Reads category values from the factory library. Each category's id column, value column and
 * source come from the category table, and an unknown category number throws LibraryError before
 * any statement is built.
 */
#include "library/CategoryValues.h"

#include "library/model/CategoryTable.h"
#include "library/LibraryError.h"
#include "library/SqliteDb.h"

namespace ptx {

namespace {

const CategoryInfo& infoOf(int category)
{
    if (!isCategory(category))
        throw LibraryError("no category " + std::to_string(category));
    return kCategories[static_cast<std::size_t>(category)];
}

// "[Meters]" names a table; anything else is a statement to read from.
std::string sourceOf(const CategoryInfo& info)
{
    const std::string_view src = info.valueSource;
    // A source written [Meters] is read as the table Meters; any other text is wrapped in
    // parentheses as a subquery.
    if (src.size() > 2 && src.front() == '[' && src.back() == ']')
        return std::string(src.substr(1, src.size() - 2));
    return "(" + std::string(src) + ")";
}

} // namespace

std::vector<CategoryValue> categoryValues(SqliteDb& db, int category)
{
    const CategoryInfo& info = infoOf(category);
    // Rows with a Null identifier are left out, and nothing is bound: every part of the text comes
    // from the category table.
    const std::string sql = "SELECT " + std::string(info.idColumn) + ", " + std::string(info.valueColumn) + " FROM "
        + sourceOf(info) + " WHERE " + std::string(info.idColumn) + " IS NOT NULL ORDER BY "
        + std::string(info.valueColumn);
    auto s = db.prepare(sql);
    std::vector<CategoryValue> values;
    while (s.step())
        values.push_back({s.columnInt(0), s.columnText(1)});
    return values;
}

std::optional<std::string> categoryValueText(SqliteDb& db, int category, std::int32_t value)
{
    const CategoryInfo& info = infoOf(category);
    BoundSql q;
    q += "SELECT " + std::string(info.valueColumn) + " FROM " + sourceOf(info) + " WHERE ";
    // A value of -5 looks up identifier 5, and 0 the row whose identifier is Null; LIMIT 1 keeps
    // the first match.
    if (value == 0)
        q += std::string(info.idColumn) + " IS NULL";
    else
        q += boundFragment(std::string(info.idColumn) + "=?", value < 0 ? -std::int64_t{value} : std::int64_t{value});
    q += " LIMIT 1";
    auto s = db.prepare(q);
    if (!s.step())
        return std::nullopt;
    return s.columnText(0);
}

} // namespace ptx
