/*
 * Builds the style editor's bound statements and reads one style by its identifier. Each column is
 * located by name, so the order of Styles' columns does not matter.
 */
#include "library/StyleQueries.h"

#include "library/SqliteDb.h"

namespace ptx {

// NOT EXISTS rather than NOT IN: a Null link row must not hide every value.
BoundSql StyleNotMyKinds(std::int32_t myStyleId)
{
    return boundFragment("SELECT KindID, Kind FROM Kinds WHERE NOT EXISTS (SELECT 1 FROM StyleKind WHERE "
                         "StyleKind.StyleID=? AND StyleKind.KindID=Kinds.KindID) ORDER BY Kind",
                         std::int64_t{myStyleId});
}

BoundSql StyleNotMyPatches(std::int32_t myStyleId)
{
    return boundFragment("SELECT PatchID, Patch FROM Patches WHERE NOT EXISTS (SELECT 1 FROM StylePatch WHERE "
                         "StylePatch.StyleID=? AND StylePatch.PatchID=Patches.PatchID) ORDER BY Patch",
                         std::int64_t{myStyleId});
}

std::optional<SimpleStyleRow> readSimpleStyle(SqliteDb& db, std::int32_t styleId)
{
    // The LEFT JOIN keeps a style whose SongID is Null or matches no song. SongName is then Null
    // and reads as "".
    auto s = db.prepare(boundFragment(
        "SELECT Styles.*, Songs.SongName FROM Styles LEFT JOIN Songs ON Styles.SongID=Songs.SongID WHERE "
        "Styles.StyleID=?",
        std::int64_t{styleId}));
    // Only the first row is read; when no row matches, the result is nothing.
    if (!s.step())
        return std::nullopt;
    // A Null column becomes an empty optional instead of 0, so an open category stays distinct
    // from identifier 0.
    const auto opt = [&s](const char* name) { return s.columnOptionalInt(s.columnIndex(name)); };
    const auto text = [&s](const char* name) { return s.columnText(s.columnIndex(name)); };
    SimpleStyleRow r;
    r.styleId = s.columnInt(s.columnIndex("StyleID"));
    r.name = text("Name");
    r.songName = text("SongName");
    r.volumeId = opt("VolumeID");
    r.collectionId = opt("CollectionID");
    r.textureId = opt("TextureID");
    r.meterId = opt("MeterID");
    r.feelId = opt("FeelID");
    r.tempo1 = opt("Tempo1");
    r.tempo = opt("Tempo");
    r.tempo2 = opt("Tempo2");
    r.songId = opt("SongID");
    r.comment = text("Comment");
    return r;
}

} // namespace ptx
