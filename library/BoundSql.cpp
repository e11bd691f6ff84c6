/*
 * Builds parameterized statements: text pieces are joined while their bound values stay in
 * placeholder order, and the helpers turn an id list or a search text into a single bound value.
 */
#include "library/BoundSql.h"

namespace ptx {

BoundSql& BoundSql::operator+=(std::string_view fragment)
{
    sql += fragment;
    return *this;
}

BoundSql& BoundSql::operator+=(const BoundSql& piece)
{
    sql += piece.sql;
    params.insert(params.end(), piece.params.begin(), piece.params.end());
    return *this;
}

BoundSql boundFragment(std::string_view sqlWithOnePlaceholder, SqlValue value)
{
    return BoundSql{std::string(sqlWithOnePlaceholder), {std::move(value)}};
}

BoundSql inIdList(std::string_view column, std::span<const std::int32_t> ids)
{
    std::string json = "[";
    // For ids {3, 7} the parameter is the text [3,7]; an empty span gives [], for which json_each
    // yields no rows.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            json += ',';
        json += std::to_string(ids[i]);
    }
    json += ']';
    return BoundSql{std::string(column) + " IN (SELECT value FROM json_each(?))", {std::move(json)}};
}

std::string likeContainsPattern(std::string_view text)
{
    std::string pattern = "%";
    for (const char ch : text) {
        // Each of %, _ and backslash gets a backslash in front, so a search for 50% becomes
        // %50\%%.
        if (ch == '%' || ch == '_' || ch == '\\')
            pattern += '\\';
        pattern += ch;
    }
    pattern += '%';
    return pattern;
}

} // namespace ptx
