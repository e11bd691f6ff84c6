/*
 * Owns the library connection: the factory file opened as main, with the user file attached as
 * "user" after both schemas pass their checks. The connection is stored in db_ only when every
 * step succeeded, and each later call reaches it through db(), which throws while the library is
 * closed. AllocateID hands out identifiers from the LastIDs counters, bounded by each table's
 * largest identifier and its allowed range. ReadPatternRow picks the file, and so the statement,
 * by the pattern identifier's range. The temporary view and trigger that span both files are
 * recreated on each attach.
 */
#include "library/RhythmLibrary.h"

#include "library/LibrarySchema.h"
#include "library/PatternRowQuery.h"
#include "library/UserBanksFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

namespace ptx {

namespace {

// The tables that hand out identifiers, by the name the program asks with.
struct CounterTable {
    std::string_view name;
    std::string_view table;
    std::string_view idColumn;
    bool inFactory;
    bool inUser;
};

// clang-format off
constexpr std::array<CounterTable, 12> kCounterTables = {{
    // name            table          identifier      factory user
    {"[Patterns]",    "Patterns",    "PatternID",    true,   true},
    {"[Styles]",      "Styles",      "StyleID",      true,   false},
    {"[Songs]",       "Songs",       "SongID",       true,   false},
    {"[Meters]",      "Meters",      "MeterID",      true,   false},
    {"[Feels]",       "Feels",       "FeelID",       true,   false},
    {"[Textures]",    "Textures",    "TextureID",    true,   false},
    {"[TempoGroups]", "TempoGroups", "TempoGroupID", true,   false},
    {"[Volumes]",     "Volumes",     "VolumeID",     true,   false},
    {"[Collections]", "Collections", "CollectionID", true,   false},
    {"[Kinds]",       "Kinds",       "KindID",       true,   false},
    {"[Labels]",      "Labels",      "LabelID",      false,  true},
    {"[Patches]",     "Patches",     "PatchID",      true,   false},
}};
// clang-format on

const CounterTable& counterTable(std::string_view name, bool userLibrary)
{
    // A name must exist and belong to the requested library, so "[Labels]" asked of the factory
    // library throws.
    for (const auto& t : kCounterTables)
        if (t.name == name && (userLibrary ? t.inUser : t.inFactory))
            return t;
    throw LibraryError("no identifier counter " + std::string(name) + " in the "
                       + (userLibrary ? "user" : "factory") + " library");
}

// The range a table's identifiers must stay in.
std::pair<std::int64_t, std::int64_t> idRange(const CounterTable& t, bool userLibrary)
{
    // Patterns split their identifiers between the two files. Every other table runs from 1 to
    // INT32_MAX, so whatever AllocateID returns fits in 32 bits.
    if (t.table == "Patterns")
        return userLibrary ? std::pair<std::int64_t, std::int64_t>{kFirstUserPatternID, INT32_MAX}
                           : std::pair<std::int64_t, std::int64_t>{1, kLastFactoryPatternID};
    return {1, INT32_MAX};
}

// Recreated after every attach: these live in the connection's temporary
// schema because they join the two files.
constexpr std::string_view kConnectionObjects = R"sql(
DROP VIEW IF EXISTS temp.StyleLabel;
CREATE TEMP VIEW StyleLabel AS
    SELECT DISTINCT Patterns.StyleID AS StyleID, PatternLabel.LabelID AS LabelID
    FROM main.Patterns INNER JOIN user.PatternLabel ON PatternLabel.PatternID = Patterns.PatternID;
DROP TRIGGER IF EXISTS temp.FactoryPatternLeavesBanks;
CREATE TEMP TRIGGER FactoryPatternLeavesBanks AFTER DELETE ON main.Patterns
BEGIN
    DELETE FROM PatternLabel WHERE PatternID = old.PatternID;
END;
)sql";

} // namespace

void RhythmLibrary::OpenLibrary(const LibraryPaths& paths)
{
    // A second call while open does nothing, and the stored paths are not replaced.
    if (db_)
        return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(paths.factoryFile(), ec))
        throw LibraryError(paths.factoryFile().string() + ": factory rhythm library not found");
    createUserFileFromTemplate(paths.templateFile(), paths.userFile);

    SqliteDb db(paths.factoryFile(), SqliteDb::Mode::ReadWrite);
    db.setBusyTimeout(kLibraryBusyTimeoutMs);
    // With foreign keys on, the ON DELETE CASCADE and SET NULL clauses of the schema take effect
    // on this connection.
    db.execute("PRAGMA foreign_keys = ON");
    checkFactorySchema(db, "main", paths.factoryFile().string());
    attachUserFile(db, paths.userFile);
    // db_ and paths_ are set only after the checks and the attach succeed. A throw before this
    // point leaves the library closed, and the local connection goes away with the scope.
    db_ = std::move(db);
    paths_ = paths;
}

void RhythmLibrary::attachUserFile(SqliteDb& db, const std::filesystem::path& userFile)
{
    try {
        // The path is bound as a parameter; an attach failure is rethrown with the path in front.
        auto attach = db.prepare("ATTACH DATABASE ? AS user");
        attach.bindText(1, userFile.string());
        attach.run();
    } catch (const LibraryError& e) {
        throw LibraryError(userFile.string() + ": " + e.what());
    }
    // Checked before anything is written to it: a foreign file stays as it was.
    checkUserSchema(db, kUserSchemaName, userFile.string());
    db.prepare("PRAGMA user.journal_mode = WAL").run();
    // The temporary objects name user.PatternLabel, so they can only be created after the attach.
    db.execute(kConnectionObjects);
}

void RhythmLibrary::CloseLibrary() noexcept
{
    db_.reset();
}

SqliteDb& RhythmLibrary::db()
{
    if (!db_)
        throw LibraryError("the rhythm library is not open");
    return *db_;
}

std::int32_t RhythmLibrary::AllocateID(std::string_view tableName, bool userLibrary)
{
    const CounterTable& t = counterTable(tableName, userLibrary);
    const std::string schema = userLibrary ? kUserSchemaName : "main";
    const auto [lowest, highest] = idRange(t, userLibrary);
    SqliteDb& conn = db();

    // Both reads and the update happen in one transaction. Example: counter 5, largest identifier
    // 9 and lowest 1 give next 10, and the counter is stored as 11.
    SqliteTransaction tx(conn);
    const auto counter = conn.queryInt(
        BoundSql{"SELECT LastID FROM " + schema + ".LastIDs WHERE TableName=?", {std::string(t.name)}});
    const auto largest = conn.queryInt(
        BoundSql{"SELECT max(" + std::string(t.idColumn) + ") FROM " + schema + "." + std::string(t.table), {}});
    // The counter alone could hand out an identifier already taken (a row
    // added by hand, a counter reset); the table's largest decides too.
    const std::int64_t next = std::max({counter.value_or(1), largest ? *largest + 1 : std::int64_t{1}, lowest});
    if (next > highest)
        throw LibraryError("no free identifier left for " + std::string(t.name));

    auto update = conn.prepare(BoundSql{"UPDATE " + schema + ".LastIDs SET LastID=? WHERE TableName=?",
                                        {next + 1, std::string(t.name)}});
    update.run();
    // No changed row means the file had no counter for this table yet, so the row is inserted.
    if (conn.changes() == 0)
        conn.prepare(BoundSql{"INSERT INTO " + schema + ".LastIDs (TableName, LastID) VALUES (?, ?)",
                              {std::string(t.name), next + 1}})
            .run();
    tx.commit();
    return static_cast<std::int32_t>(next);
}

std::int32_t RhythmLibrary::NextPatternNumber(std::int32_t styleId)
{
    // A style without patterns gets number 1. The result is clamped into 32 bits.
    const auto highest = db().queryInt(
        BoundSql{"SELECT max(Number) FROM main.Patterns WHERE StyleID=?", {std::int64_t{styleId}}});
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(highest.value_or(0) + 1, INT32_MIN, INT32_MAX));
}

std::optional<PatternRow> RhythmLibrary::ReadPatternRow(std::int32_t patternId)
{
    BoundSql q;
    // Factory identifiers are read through the full join. User identifiers are read from
    // user.Patterns alone, so the style fields stay empty. Identifiers in neither range return
    // nullopt without a query.
    if (isFactoryPatternID(patternId))
        q.sql = "SELECT " + std::string(kPatternSelectList) + " FROM " + patternJoinChain()
            + " WHERE Patterns.PatternID=?";
    else if (isUserPatternID(patternId))
        q.sql = "SELECT PatternID, PName, Data FROM user.Patterns WHERE PatternID=?";
    else
        return std::nullopt;
    q.params.emplace_back(std::int64_t{patternId});
    auto row = db().prepare(q);
    if (!row.step())
        return std::nullopt;
    return patternRowFrom(row);
}

std::optional<std::int32_t> RhythmLibrary::findUserPatternByName(std::string_view name)
{
    // PName is COLLATE NOCASE, so the name matches without regard to case. If several patterns
    // share a name, the lowest identifier wins.
    const auto id = db().queryInt(
        BoundSql{"SELECT PatternID FROM user.LabeledPatterns WHERE PName=? ORDER BY PatternID", {std::string(name)}});
    if (!id)
        return std::nullopt;
    return static_cast<std::int32_t>(*id);
}

} // namespace ptx
