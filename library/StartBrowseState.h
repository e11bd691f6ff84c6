#pragma once
// The browse state a plug-in instance starts its library pages with: styles
// grouped by volume, with the song's tempo group and meter waiting as
// filters (filters off), nothing expanded. [ui]

#include "library/model/LibraryBrowseState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ptx {

class SqliteDb;

struct StartBrowseState {
    LibraryBrowseState state;
    // Database errors of the two lookups; the filter in question is left out.
    std::vector<std::string> errors;
};

// `tempo` in beats per minute, the meter as numerator and denominator. [ui]
StartBrowseState startBrowseState(SqliteDb& db, std::int32_t tempo, std::int32_t numerator, std::int32_t denominator);

} // namespace ptx
