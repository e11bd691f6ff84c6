#pragma once
// StyleRow: one row of the style tree statement as the tree reads it — the
// style, and per category its identifier (Null when the style leaves it
// open or the statement does not join it) and its text. [ui]

#include "library/BoundSql.h"
#include "library/model/CategoryTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

class SqliteDb;

struct StyleRow {
    std::int32_t styleId = 0;
    std::string name;
    std::array<std::optional<std::int32_t>, kCategoryCount> value{};
    std::array<std::string, kCategoryCount> label{}; // Tempo (DS): the decimal tempo

    bool operator==(const StyleRow&) const = default;
};

// Runs a style statement and reads its rows by column name. [ui]
std::vector<StyleRow> readStyleRows(SqliteDb& db, const BoundSql& statement);

} // namespace ptx
