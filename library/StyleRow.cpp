/*
 * Reads style rows from any statement that has StyleID and Name columns. The columns for each
 * category's identifier and label are found once, by name, before stepping. Each row then fills
 * only the categories the statement provides.
 */
#include "library/StyleRow.h"

#include "library/SqliteDb.h"

namespace ptx {

namespace {

struct CategoryColumns {
    int id = -1;
    int label = -1;
};

} // namespace

std::vector<StyleRow> readStyleRows(SqliteDb& db, const BoundSql& statement)
{
    auto s = db.prepare(statement);
    const int styleIdCol = s.columnIndex("StyleID");
    const int nameCol = s.columnIndex("Name");
    if (styleIdCol < 0 || nameCol < 0)
        throw LibraryError("style statement lacks StyleID or Name");
    // A category whose column the statement lacks keeps -1, and its value stays empty.
    std::array<CategoryColumns, kCategoryCount> cols{};
    for (int c = 0; c < kCategoryCount; ++c) {
        const CategoryInfo& ci = kCategories[static_cast<std::size_t>(c)];
        cols[static_cast<std::size_t>(c)].id = s.columnIndex(columnShortName(ci.styleColumn));
        if (!ci.labelColumn.empty())
            cols[static_cast<std::size_t>(c)].label = s.columnIndex(columnShortName(ci.labelColumn));
    }
    std::vector<StyleRow> rows;
    while (s.step()) {
        StyleRow row;
        row.styleId = s.columnInt(styleIdCol);
        row.name = s.columnText(nameCol);
        for (std::size_t c = 0; c < cols.size(); ++c) {
            if (cols[c].id >= 0)
                row.value[c] = s.columnOptionalInt(cols[c].id);
            // Label text comes first. Without a label column the number is printed, so a Tempo of
            // 120 gives "120". With neither, the label stays empty.
            if (cols[c].label >= 0)
                row.label[c] = s.columnText(cols[c].label);
            else if (row.value[c])
                row.label[c] = std::to_string(*row.value[c]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace ptx
