#pragma once
// The integrity check of the library files, beyond their schema (which the
// library checks on open): the engine's own consistency and reference
// checks, pattern data that decodes and agrees with its style's meter,
// stroke codes 0..22 that all end, unique style names and pattern numbers,
// bank members that exist, and identifier counters above every identifier
// in use. Run by `plektora library check` on both files and by the
// factory-library compiler on what it has just written. Each problem is
// one line of text. [ui]

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class SqliteDb;

// The identifier counters of the factory library, one per table that hands
// out identifiers (the user library keeps "[Labels]" and its own
// "[Patterns]").
struct CounterTable {
    std::string_view name; // as LastIDs.TableName holds it
    std::string_view table;
    std::string_view idColumn;
};

// clang-format off
inline constexpr std::array<CounterTable, 11> kFactoryCounters = {{
    {"[Patterns]",    "Patterns",    "PatternID"},
    {"[Styles]",      "Styles",      "StyleID"},
    {"[Songs]",       "Songs",       "SongID"},
    {"[Meters]",      "Meters",      "MeterID"},
    {"[Feels]",       "Feels",       "FeelID"},
    {"[Textures]",    "Textures",    "TextureID"},
    {"[TempoGroups]", "TempoGroups", "TempoGroupID"},
    {"[Volumes]",     "Volumes",     "VolumeID"},
    {"[Collections]", "Collections", "CollectionID"},
    {"[Kinds]",       "Kinds",       "KindID"},
    {"[Patches]",     "Patches",     "PatchID"},
}};
// clang-format on

// Problems are listed up to this many per kind of check; a damaged file
// would otherwise list every row.
inline constexpr int kMaxProblemsPerCheck = 20;

// The factory library, the connection's "main" file. [ui]
std::vector<std::string> factoryLibraryProblems(SqliteDb& db);
// The user library attached as "user" to a connection whose "main" file is
// the factory library (bank members are looked up in both). [ui]
std::vector<std::string> userLibraryProblems(SqliteDb& db);

} // namespace ptx
