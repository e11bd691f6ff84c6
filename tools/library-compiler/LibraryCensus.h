#pragma once
// How the factory library's styles and patterns spread over the values of
// each browse category (meter, feel, texture, tempo group, volume,
// collection, kind, patch): what `plektora library check` reports and what
// the content goals of the factory library are counted on. Values without
// any style are listed with zero; styles that leave the category open are
// counted under kOpenValueText, as the style tree shows them. [ui]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

class SqliteDb;

inline constexpr const char* kOpenValueText = "<any>";

struct ValueCensus {
    std::optional<std::int32_t> id; // nothing: the styles that leave it open
    std::string text;
    int styles = 0;
    int patterns = 0;
};

struct CategoryCensus {
    std::string caption; // the category's caption, as the browser shows it
    std::vector<ValueCensus> values; // by identifier, the open ones last (when there are any)
};

struct LibraryCensus {
    int styles = 0;
    int patterns = 0;
    int songs = 0;
    std::vector<CategoryCensus> categories;
};

// Counts the factory library of the connection ("main"). [ui]
LibraryCensus takeLibraryCensus(SqliteDb& db);

} // namespace ptx
