#pragma once
// The statements that read pattern rows: the select list and join chain are
// kept apart so other statements (the bank lists) can be assembled from
// them and read with patternRowFrom. [ui]

#include "library/model/PatternRow.h"

#include <string>
#include <string_view>

namespace ptx {

class SqliteStatement;

inline constexpr std::string_view kPatternSelectList =
    "Styles.*, Patterns.PName, Patterns.Number, Patterns.Data, Patterns.PatternID, Patterns.Attribute AS PAttrib, "
    "Textures.Texture, Meters.Meter, Feels.Feel, Volumes.Volume, Collections.Collection";

// The style joins of the browser followed by the style's patterns. [any]
std::string patternJoinChain();

// Reads the current row of a statement by column name; columns the
// statement lacks stay empty (a user-stored pattern has no style). [ui]
PatternRow patternRowFrom(const SqliteStatement& row);

} // namespace ptx
