#pragma once
// The parameterised statements of the style editor that the library keeps
// as stored queries: the kinds and the patches not yet attached to a style,
// and one style row with its demo song's name. [ui]

#include "library/BoundSql.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ptx {

class SqliteDb;

// Rows KindID, Kind: the kinds the style does not have yet. [any]
BoundSql StyleNotMyKinds(std::int32_t myStyleId);
// Rows PatchID, Patch: the patches the style does not have yet. [any]
BoundSql StyleNotMyPatches(std::int32_t myStyleId);

// One style as the style editor edits it.
struct SimpleStyleRow {
    std::int32_t styleId = 0;
    std::string name;
    std::string songName;
    std::optional<std::int32_t> volumeId;
    std::optional<std::int32_t> collectionId;
    std::optional<std::int32_t> textureId;
    std::optional<std::int32_t> meterId;
    std::optional<std::int32_t> feelId;
    std::optional<std::int32_t> tempo1;
    std::optional<std::int32_t> tempo;
    std::optional<std::int32_t> tempo2;
    std::optional<std::int32_t> songId;
    std::string comment;
    bool operator==(const SimpleStyleRow&) const = default;
};

// [ui]
std::optional<SimpleStyleRow> readSimpleStyle(SqliteDb& db, std::int32_t styleId);

} // namespace ptx
