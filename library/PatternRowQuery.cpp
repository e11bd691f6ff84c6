/*
 * Reads pattern rows by column name, so one reader serves both the factory join of styles with
 * their categories and patterns and the shorter select of user-stored patterns. Columns missing
 * from the statement read as 0 or as empty text. patternJoinChain supplies the joins that the
 * factory statements pair with kPatternSelectList.
 */
#include "library/PatternRowQuery.h"

#include "library/model/CategoryTable.h"
#include "library/SqliteDb.h"

namespace ptx {

namespace {

std::int32_t intColumn(const SqliteStatement& row, std::string_view name)
{
    const int c = row.columnIndex(name);
    return c >= 0 ? row.columnInt(c) : 0;
}

std::string textColumn(const SqliteStatement& row, std::string_view name)
{
    const int c = row.columnIndex(name);
    return c >= 0 ? row.columnText(c) : std::string();
}

} // namespace

std::string patternJoinChain()
{
    // The LEFT JOIN keeps a style that has no patterns as one row, with its pattern columns Null.
    return std::string(kJoinFragments[0].fragment) + "LEFT JOIN Patterns ON Patterns.StyleID=Styles.StyleID";
}

PatternRow patternRowFrom(const SqliteStatement& row)
{
    PatternRow p;
    p.patternId = intColumn(row, "PatternID");
    // The attribute is read through the alias PAttrib given in kPatternSelectList, not through the
    // table's column name Attribute.
    p.attribute = intColumn(row, "PAttrib");
    p.styleId = intColumn(row, "StyleID");
    p.number = intColumn(row, "Number");
    p.volumeId = intColumn(row, "VolumeID");
    p.name = textColumn(row, "PName");
    // The blob is read with kMaxPatternDataBytes as the limit passed to columnBlob; without a Data
    // column, data is left as it was built.
    if (const int c = row.columnIndex("Data"); c >= 0)
        p.data = row.columnBlob(c, kMaxPatternDataBytes);
    p.styleName = textColumn(row, "Name");
    p.meter = textColumn(row, "Meter");
    p.feel = textColumn(row, "Feel");
    p.texture = textColumn(row, "Texture");
    p.tempo = intColumn(row, "Tempo");
    p.volume = textColumn(row, "Volume");
    p.collection = textColumn(row, "Collection");
    return p;
}

} // namespace ptx
