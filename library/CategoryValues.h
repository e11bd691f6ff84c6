#pragma once
// The values of one category read from its value source in the factory
// library: the lists of the filter boxes and the label editor, and the text
// of one value for captions. [ui]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

class SqliteDb;

struct CategoryValue {
    std::int32_t id = 0;
    std::string text;
    bool operator==(const CategoryValue&) const = default;
};

// Every value of the category, sorted by text. [ui]
std::vector<CategoryValue> categoryValues(SqliteDb& db, int category);

// The text of a value as a selection holds it: a negative value names the
// same identifier as its negation, 0 looks for a Null identifier. Nothing
// when no row has it. [ui]
std::optional<std::string> categoryValueText(SqliteDb& db, int category, std::int32_t value);

} // namespace ptx
