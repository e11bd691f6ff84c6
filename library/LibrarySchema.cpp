#include "library/LibrarySchema.h"

#include "library/LibraryError.h"
#include "library/SqliteDb.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace ptx {

namespace {

// Text columns compare without regard to case, as the library always did.
constexpr std::string_view kFactoryDdl = R"sql(
CREATE TABLE Songs (
    SongID          INTEGER PRIMARY KEY,
    SongName        TEXT COLLATE NOCASE,
    SongPath        TEXT COLLATE NOCASE,
    SongData        BLOB,
    SongData_5_all  BLOB,
    SongData_3_all  BLOB
);
CREATE TABLE Meters      (MeterID      INTEGER PRIMARY KEY, Meter      TEXT COLLATE NOCASE);
CREATE TABLE Feels       (FeelID       INTEGER PRIMARY KEY, Feel       TEXT COLLATE NOCASE);
CREATE TABLE Textures    (TextureID    INTEGER PRIMARY KEY, Texture    TEXT COLLATE NOCASE);
CREATE TABLE Volumes     (VolumeID     INTEGER PRIMARY KEY, Volume     TEXT COLLATE NOCASE);
CREATE TABLE Collections (CollectionID INTEGER PRIMARY KEY, Collection TEXT COLLATE NOCASE);
CREATE TABLE Kinds       (KindID       INTEGER PRIMARY KEY, Kind       TEXT COLLATE NOCASE);
CREATE TABLE Patches     (PatchID      INTEGER PRIMARY KEY, Patch      TEXT COLLATE NOCASE);
CREATE TABLE TempoGroups (
    TempoGroupID    INTEGER PRIMARY KEY,
    TempoGroup      TEXT COLLATE NOCASE,
    TempoFrom       INTEGER,
    TempoTo         INTEGER
);
-- A category left Null is unspecified; removing a category value leaves
-- its styles unspecified rather than pointing nowhere.
CREATE TABLE Styles (
    StyleID         INTEGER PRIMARY KEY,
    Name            TEXT COLLATE NOCASE,
    TextureID       INTEGER REFERENCES Textures    ON DELETE SET NULL,
    MeterID         INTEGER REFERENCES Meters      ON DELETE SET NULL,
    FeelID          INTEGER REFERENCES Feels       ON DELETE SET NULL,
    Tempo           INTEGER,
    Tempo1          INTEGER,
    Tempo2          INTEGER,
    VolumeID        INTEGER REFERENCES Volumes     ON DELETE SET NULL,
    CollectionID    INTEGER REFERENCES Collections ON DELETE SET NULL,
    SongID          INTEGER REFERENCES Songs       ON DELETE SET NULL,
    Comment         TEXT COLLATE NOCASE
);
CREATE TABLE Patterns (
    PatternID       INTEGER PRIMARY KEY CHECK (PatternID BETWEEN 1 AND 99999),
    StyleID         INTEGER REFERENCES Styles ON DELETE CASCADE,
    PName           TEXT COLLATE NOCASE,
    Number          INTEGER,
    Data            BLOB,
    Attribute       INTEGER
);
CREATE INDEX PatternsOfStyle ON Patterns (StyleID, Number);
CREATE TABLE StyleKind (
    StyleID         INTEGER NOT NULL REFERENCES Styles ON DELETE CASCADE,
    KindID          INTEGER NOT NULL REFERENCES Kinds  ON DELETE CASCADE,
    PRIMARY KEY (StyleID, KindID)
);
CREATE TABLE StylePatch (
    StyleID         INTEGER NOT NULL REFERENCES Styles  ON DELETE CASCADE,
    PatchID         INTEGER NOT NULL REFERENCES Patches ON DELETE CASCADE,
    PRIMARY KEY (StyleID, PatchID)
);
CREATE TABLE LastIDs (
    TableName       TEXT COLLATE NOCASE PRIMARY KEY,
    LastID          INTEGER NOT NULL
);
-- Each style with the tempo group its normal tempo falls in (both ends
-- inclusive); a style in no group keeps one row with a Null group.
CREATE VIEW StylesTempoGroups AS
    SELECT Styles.*, TempoGroups.TempoGroupID AS TempoGroupID, TempoGroups.TempoGroup AS TempoGroup
    FROM Styles LEFT JOIN TempoGroups
        ON Styles.Tempo BETWEEN TempoGroups.TempoFrom AND TempoGroups.TempoTo;

)sql";

// PatternLabel.PatternID carries no REFERENCES clause because it may name a factory pattern kept
// in the other file. Memberships of user patterns are cleared by the trigger below, and those of
// factory patterns by the temporary trigger in RhythmLibrary. The seeded LastIDs row is the
// counter's starting value, which AllocateID raises further if the table already holds larger
// identifiers.
constexpr std::string_view kUserDdl = R"sql(
CREATE TABLE Labels (
    LabelID         INTEGER PRIMARY KEY,
    Label           TEXT COLLATE NOCASE
);
-- One row per member of a bank; the pair is unique so a pattern is in a
-- bank at most once. PatternID 1..99999 names a factory pattern.
CREATE TABLE PatternLabel (
    PatternID       INTEGER NOT NULL,
    LabelID         INTEGER NOT NULL REFERENCES Labels ON DELETE CASCADE,
    PRIMARY KEY (PatternID, LabelID)
);
CREATE INDEX PatternLabelByLabel ON PatternLabel (LabelID);
CREATE TABLE Patterns (
    PatternID       INTEGER PRIMARY KEY CHECK (PatternID > 99999),
    PName           TEXT COLLATE NOCASE,
    Data            BLOB
);
CREATE TABLE LastIDs (
    TableName       TEXT COLLATE NOCASE PRIMARY KEY,
    LastID          INTEGER NOT NULL
);
-- The user-stored patterns, whose names must stay unique.
CREATE VIEW LabeledPatterns AS SELECT PatternID, PName FROM Patterns;
CREATE TRIGGER UserPatternLeavesBanks AFTER DELETE ON Patterns
BEGIN
    DELETE FROM PatternLabel WHERE PatternID = old.PatternID;
END;
-- User-stored patterns never take a factory identifier.
INSERT INTO LastIDs (TableName, LastID) VALUES ('[Patterns]', 100000);

)sql";

void createSchema(SqliteDb& db, std::string_view ddl, std::int32_t version)
{
    SqliteTransaction tx(db);
    db.execute(ddl);
    db.execute("PRAGMA user_version = " + std::to_string(version));
    tx.commit();
}

void createFile(const std::filesystem::path& path, std::string_view ddl, std::int32_t version)
{
    // The error_code overload does not throw. An error while checking counts as "exists", so
    // nothing is created when the path's presence cannot be ruled out.
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec)
        throw LibraryError(path.string() + ": already exists, not replaced");
    SqliteDb db(path, SqliteDb::Mode::Create);
    createSchema(db, ddl, version);
}

// Schema names are ours ("main", "user"), never from outside; checked anyway
// because a PRAGMA cannot take one as a parameter.
std::string checkedSchemaName(std::string_view schema)
{
    const bool ok = !schema.empty() && std::all_of(schema.begin(), schema.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
    });
    if (!ok)
        throw LibraryError("bad schema name");
    return std::string(schema);
}

std::vector<std::string> columnsOf(SqliteDb& db, const std::string& table, const std::string& schema)
{
    auto s = db.prepare(BoundSql{"SELECT name FROM pragma_table_info(?, ?)", {table, schema}});
    std::vector<std::string> names;
    while (s.step())
        names.push_back(s.columnText(0));
    return names;
}

bool containsNoCase(const std::vector<std::string>& names, const std::string& name)
{
    // Compares ASCII letters without regard to case, like SQLite's column names, so "songid"
    // matches "SongID". Only names of equal length can match.
    return std::any_of(names.begin(), names.end(), [&name](const std::string& n) {
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    });
}

// The CREATE TABLE and CREATE VIEW statements of a DDL text: the object's
// name and the statement as SQLite keeps it in sqlite_schema (from CREATE
// to the end, without the semicolon).
std::vector<std::pair<std::string, std::string>> tablesAndViewsOf(std::string_view ddl)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    // start only moves past a semicolon once the text up to it forms a complete statement. A
    // trigger's inner "...old.PatternID;" fails sqlite3_complete, so the loop goes on to the
    // semicolon after END, and the whole trigger becomes one piece.
    for (std::size_t semi = ddl.find(';'); semi != std::string_view::npos; semi = ddl.find(';', semi + 1)) {
        if (!sqlite3_complete(std::string(ddl.substr(start, semi + 1 - start)).c_str()))
            continue; // a semicolon inside a trigger's body
        // The piece ends just before its semicolon, so the trailing ';' is never part of the
        // stored text compared later.
        std::string_view statement = ddl.substr(start, semi - start);
        start = semi + 1;
        // Blanks and comment lines before the statement are not kept.
        for (;;) {
            // When the rest is all blanks, npos is clamped to the size, which empties the
            // statement. A comment line is cut up to its newline, and the next pass strips that
            // newline.
            const std::size_t text = statement.find_first_not_of(" \t\r\n");
            statement.remove_prefix(std::min(text, statement.size()));
            if (!statement.starts_with("--"))
                break;
            statement.remove_prefix(std::min(statement.find('\n'), statement.size()));
        }
        // Only tables and views are collected; indexes, triggers and the INSERT are skipped. The
        // name ends at the first blank or '('. For example, "CREATE TABLE Meters      (MeterID
        // ..." gives "Meters".
        for (const std::string_view kind : {std::string_view("CREATE TABLE "), std::string_view("CREATE VIEW ")}) {
            if (!statement.starts_with(kind))
                continue;
            std::string_view name = statement.substr(kind.size());
            name = name.substr(0, name.find_first_of(" \t\r\n("));
            out.emplace_back(std::string(name), std::string(statement));
        }
    }
    return out;
}

// A file made from this very DDL keeps its statements word for word: then
// every table and view has the columns asked for, and the comparison with
// a schema built in memory (below) can be spared.
bool storedAsWritten(SqliteDb& db, const std::string& schema, std::string_view ddl)
{
    std::vector<std::pair<std::string, std::string>> stored;
    // schema has passed checkedSchemaName before it is spliced in here.
    auto s = db.prepare("SELECT name, sql FROM " + schema + ".sqlite_schema WHERE type IN ('table', 'view')");
    while (s.step())
        stored.emplace_back(s.columnText(0), s.columnText(1));
    // Extra objects in the file do not matter. A missing object, or any difference in text, even
    // whitespace alone, only means the slower column check runs; it never rejects the file on its
    // own.
    for (const auto& [name, statement] : tablesAndViewsOf(ddl)) {
        const auto found = std::find_if(stored.begin(), stored.end(),
                                        [&name = name](const auto& row) { return row.first == name; });
        if (found == stored.end() || found->second != statement)
            return false;
    }
    return true;
}

void checkSchema(SqliteDb& db, std::string_view schemaView, std::string_view fileLabel, std::string_view ddl,
                 std::int32_t version, std::string_view kind)
{
    const std::string schema = checkedSchemaName(schemaView);
    const std::string label(fileLabel);
    const auto reject = [&](const std::string& why) {
        throw LibraryError(label + ": not a " + std::string(kind) + " of this version (" + why + ")");
    };
    try {
        // A file without a version reads as 0, as does a new empty SQLite file, so both fail
        // against version 1.
        const auto found = db.queryInt(BoundSql{"PRAGMA " + schema + ".user_version", {}}).value_or(0);
        if (found != version)
            reject("schema version " + std::to_string(found) + ", expected " + std::to_string(version));
        if (storedAsWritten(db, schema, ddl))
            return;

        // The reference schema is built from the same text in memory, so its column lists are
        // exactly those the code expects.
        SqliteDb reference(":memory:", SqliteDb::Mode::Create);
        createSchema(reference, ddl, version);
        auto objects = reference.prepare(
            "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (objects.step()) {
            const std::string table = objects.columnText(0);
            const auto have = columnsOf(db, table, schema);
            if (have.empty())
                reject("no table " + table);
            // Only missing columns are rejected. Extra columns, column types and constraints are
            // not compared.
            for (const auto& column : columnsOf(reference, table, "main"))
                if (!containsNoCase(have, column))
                    reject("table " + table + " has no column " + column);
        }
    } catch (const LibraryError& e) {
        // reject's messages already start with the label and are rethrown unchanged. Other errors,
        // such as a failing statement from SqliteDb, get "label: " in front, so "no such table"
        // becomes "label: no such table".
        const std::string what = e.what();
        if (what.rfind(label, 0) == 0)
            throw;
        throw LibraryError(label + ": " + what);
    }
}

} // namespace

void createFactorySchema(SqliteDb& db)
{
    createSchema(db, kFactoryDdl, kFactorySchemaVersion);
}

void createUserSchema(SqliteDb& db)
{
    createSchema(db, kUserDdl, kUserSchemaVersion);
}

void createFactoryFile(const std::filesystem::path& path)
{
    createFile(path, kFactoryDdl, kFactorySchemaVersion);
}

void createUserTemplateFile(const std::filesystem::path& path)
{
    createFile(path, kUserDdl, kUserSchemaVersion);
}

// The kind text appears in the rejection message, as in "...: not a factory rhythm library of this
// version (...)".
void checkFactorySchema(SqliteDb& db, std::string_view schema, std::string_view fileLabel)
{
    checkSchema(db, schema, fileLabel, kFactoryDdl, kFactorySchemaVersion, "factory rhythm library");
}

void checkUserSchema(SqliteDb& db, std::string_view schema, std::string_view fileLabel)
{
    checkSchema(db, schema, fileLabel, kUserDdl, kUserSchemaVersion, "user bank library");
}

} // namespace ptx
