#pragma once
// LibrarySource: the authored form of the factory rhythm library, as read
// from data/library/ (docs/library-source.md): the category tables, and the
// styles with their descriptions and patterns, each remembering where in
// which file it was written so a problem can be named by file and line.
// Plain data; read by LibrarySourceReader, checked and compiled by
// FactoryLibraryCompiler. [ui]

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

struct SourceLocation {
    std::string file; // relative to the source folder
    int line = 0;
    int column = 0; // 0: the whole line

    std::string text() const; // "file:line:" or "file:line:column:"
};

struct SourceProblem {
    SourceLocation where;
    std::string what;

    std::string text() const { return where.text() + " " + what; }
};

// The category tables of the source, in the order the file lists them.
enum class SourceTable : int {
    Meters,
    Feels,
    Textures,
    TempoGroups,
    Volumes,
    Collections,
    Kinds,
    Patches,
};
inline constexpr int kSourceTableCount = 8;

struct SourceTableInfo {
    SourceTable table;
    std::string_view heading;   // "[Meters]": also the table's LastIDs name
    std::string_view sqlTable;  // "Meters"
    std::string_view idColumn;  // "MeterID"
    std::string_view textColumn; // "Meter"
    std::string_view styleKey;  // the style line that names a value: "meter"
};

// clang-format off
inline constexpr std::array<SourceTableInfo, kSourceTableCount> kSourceTables = {{
    // table                     heading          SQL table      identifier      text           style key
    {SourceTable::Meters,      "[Meters]",      "Meters",      "MeterID",      "Meter",       "meter"},
    {SourceTable::Feels,       "[Feels]",       "Feels",       "FeelID",       "Feel",        "feel"},
    {SourceTable::Textures,    "[Textures]",    "Textures",    "TextureID",    "Texture",     "texture"},
    {SourceTable::TempoGroups, "[TempoGroups]", "TempoGroups", "TempoGroupID", "TempoGroup",  ""},
    {SourceTable::Volumes,     "[Volumes]",     "Volumes",     "VolumeID",     "Volume",      "volume"},
    {SourceTable::Collections, "[Collections]", "Collections", "CollectionID", "Collection",  "collection"},
    {SourceTable::Kinds,       "[Kinds]",       "Kinds",       "KindID",       "Kind",        "kinds"},
    {SourceTable::Patches,     "[Patches]",     "Patches",     "PatchID",      "Patch",       "patches"},
}};
// clang-format on

constexpr const SourceTableInfo& sourceTableInfo(SourceTable t)
{
    return kSourceTables[static_cast<std::size_t>(t)];
}

struct CategoryRowSource {
    std::int32_t id = 0;
    std::string text;
    std::int32_t tempoFrom = 0; // tempo groups only, both ends inclusive
    std::int32_t tempoTo = 0;
    SourceLocation where;
};

struct PatternSource {
    std::int32_t patternId = 0;
    std::int32_t number = 0;
    std::string name;     // PName
    std::string meter;    // "4/4"
    std::string division; // "8", "16", "8t", ...
    std::string grid;
    std::string comment;  // the lyric's comment; usually empty
    SourceLocation where;
    int gridColumn = 0;   // where the grid starts in its line (1-based)
};

// A category value a style names, with the line that names it.
struct ValueReference {
    std::string text;
    SourceLocation where;
};

struct StyleSource {
    std::int32_t styleId = 0;
    std::string name;
    // One per single-valued table (Meters, Feels, Textures, Volumes,
    // Collections); nothing: the style leaves the category open (Null).
    std::array<std::optional<ValueReference>, kSourceTableCount> values{};
    std::vector<ValueReference> kinds;
    std::vector<ValueReference> patches;
    std::optional<std::int32_t> tempo;
    std::optional<std::int32_t> tempoLow;
    std::optional<std::int32_t> tempoHigh;
    std::string comment;
    std::vector<PatternSource> patterns;
    SourceLocation where;
};

struct LibrarySource {
    std::array<std::vector<CategoryRowSource>, kSourceTableCount> tables{};
    std::vector<StyleSource> styles;

    const std::vector<CategoryRowSource>& rows(SourceTable t) const { return tables[static_cast<std::size_t>(t)]; }
};

} // namespace ptx
