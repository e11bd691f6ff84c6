#pragma once
// PatternRowSource: where a pattern known by its identifier is read from.
// The SQLite library (RhythmLibrary) is the one source of the program;
// the pattern object reads through this, so the strum generator's layer
// never reaches the database itself.

#include "library/model/PatternRow.h"

#include <cstdint>
#include <optional>

namespace ptx {

class PatternRowSource {
public:
    // The stored pattern with that identifier; nothing when no row has it.
    // Throws LibraryError when the source fails. [ui]
    virtual std::optional<PatternRow> ReadPatternRow(std::int32_t patternId) = 0;

protected:
    ~PatternRowSource() = default;
};

} // namespace ptx
