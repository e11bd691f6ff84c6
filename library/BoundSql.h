#pragma once
// BoundSql: one statement of the rhythm library with the values it binds, in
// the order of its "?" placeholders. Statements are assembled from fixed
// fragments (table and column names of our own schema); every value that can
// come from a user, a song, a chunk or the clipboard travels as a parameter,
// never as text inside the statement. [any]

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ptx {

using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

struct BoundSql {
    std::string sql;
    std::vector<SqlValue> params;

    bool empty() const { return sql.empty(); }
    // Appends a fixed fragment.
    BoundSql& operator+=(std::string_view fragment);
    // Appends another statement piece with its parameters.
    BoundSql& operator+=(const BoundSql& piece);
    bool operator==(const BoundSql&) const = default;
};

// A fragment with one placeholder and its value. [any]
BoundSql boundFragment(std::string_view sqlWithOnePlaceholder, SqlValue value);

// `column IN (SELECT value FROM json_each(?))` with the identifiers bound as
// one JSON array, so a list of any length is one parameter. [any]
BoundSql inIdList(std::string_view column, std::span<const std::int32_t> ids);

// The LIKE pattern that finds `text` anywhere, with %, _ and the escape
// character itself escaped; pair it with ESCAPE '\'. [any]
std::string likeContainsPattern(std::string_view text);

} // namespace ptx
