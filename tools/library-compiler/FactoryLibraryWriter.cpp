/*
 * Builds the shipped SQLite library files from a compiled source. writeFactoryLibrary refuses a
 * compiled library that has problems. Otherwise it creates the schema under a temporary name and
 * inserts categories, styles with their kind and patch links, patterns and counters in one
 * transaction. The result is then checked, vacuumed and renamed into place. writeUserBanksTemplate
 * follows the same temporary-then-rename path with only the template schema.
 */
#include "tools/library-compiler/FactoryLibraryWriter.h"

#include "library/LibraryError.h"
#include "library/LibrarySchema.h"
#include "library/SqliteDb.h"
#include "tools/library-compiler/LibraryIntegrity.h"
#include "tools/library-compiler/LibrarySourceCheck.h"

#include <algorithm>
#include <string>

namespace ptx {

namespace {

SqlValue optionalInt(const std::optional<std::int32_t>& v)
{
    // An absent value binds as SQL NULL, and a present one is widened to a 64-bit integer.
    return v ? SqlValue(std::int64_t{*v}) : SqlValue();
}

void insertCategories(SqliteDb& db, const LibrarySource& source)
{
    for (const SourceTableInfo& t : kSourceTables) {
        std::string sql = "INSERT INTO " + std::string(t.sqlTable) + " (" + std::string(t.idColumn) + ", "
            + std::string(t.textColumn);
        // Only tempo groups carry a range, so their statement has four placeholders and each row
        // appends TempoFrom and TempoTo after the id and text.
        sql += t.table == SourceTable::TempoGroups ? ", TempoFrom, TempoTo) VALUES (?, ?, ?, ?)" : ") VALUES (?, ?)";
        for (const CategoryRowSource& row : source.rows(t.table)) {
            BoundSql insert{sql, {std::int64_t{row.id}, row.text}};
            if (t.table == SourceTable::TempoGroups)
                insert.params.insert(insert.params.end(), {std::int64_t{row.tempoFrom}, std::int64_t{row.tempoTo}});
            db.prepare(insert).run();
        }
    }
}

void insertStyle(SqliteDb& db, const StyleSource& style, const CompiledStyle& ids)
{
    // valueIds is indexed by the SourceTable enumerator, and an unset entry writes NULL into that
    // category column.
    const auto value = [&ids](SourceTable t) { return optionalInt(ids.valueIds[static_cast<std::size_t>(t)]); };
    // SongID is always NULL, so eleven placeholders serve the twelve listed columns.
    db.prepare(BoundSql{"INSERT INTO Styles (StyleID, Name, TextureID, MeterID, FeelID, Tempo, Tempo1, Tempo2, "
                        "VolumeID, CollectionID, SongID, Comment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)",
                        {std::int64_t{style.styleId}, style.name, value(SourceTable::Textures),
                         value(SourceTable::Meters), value(SourceTable::Feels), optionalInt(style.tempo),
                         optionalInt(style.tempoLow), optionalInt(style.tempoHigh), value(SourceTable::Volumes),
                         value(SourceTable::Collections), style.comment}})
        .run();
    for (std::int32_t kind : ids.kindIds)
        db.prepare(BoundSql{"INSERT INTO StyleKind (StyleID, KindID) VALUES (?, ?)",
                            {std::int64_t{style.styleId}, std::int64_t{kind}}})
            .run();
    for (std::int32_t patch : ids.patchIds)
        db.prepare(BoundSql{"INSERT INTO StylePatch (StyleID, PatchID) VALUES (?, ?)",
                            {std::int64_t{style.styleId}, std::int64_t{patch}}})
            .run();
}

void insertPatterns(SqliteDb& db, const LibrarySource& source, const CompiledLibrary& compiled)
{
    // One statement is prepared once and reset for each row. A compiled pattern's style and
    // pattern indices point back into the source for identifiers and name, while the data blob
    // comes from compilation.
    auto insert = db.prepare("INSERT INTO Patterns (PatternID, StyleID, PName, Number, Data, Attribute) "
                             "VALUES (?, ?, ?, ?, ?, 0)");
    for (const CompiledPattern& c : compiled.patterns) {
        const StyleSource& style = source.styles[c.style];
        const PatternSource& p = style.patterns[c.pattern];
        insert.reset();
        insert.bindInt(1, p.patternId);
        insert.bindInt(2, style.styleId);
        insert.bindText(3, p.name);
        insert.bindInt(4, p.number);
        insert.bindBlob(5, c.data);
        insert.run();
    }
}

// One counter per factory table, one above its largest identifier, so the
// style editor's new rows never take a shipped identifier.
void insertCounters(SqliteDb& db)
{
    // For example, a table whose largest identifier is 120 gets LastID 121, and an empty table
    // gets 1 through coalesce.
    for (const CounterTable& c : kFactoryCounters)
        db.prepare(BoundSql{"INSERT INTO LastIDs (TableName, LastID) SELECT ?, coalesce(max(" + std::string(c.idColumn)
                                + "), 0) + 1 FROM " + std::string(c.table),
                            {std::string(c.name)}})
            .run();
}

// Makes `file` by running `make` on a temporary name beside it and renaming
// the result into place; on failure nothing is left behind.
template <typename Make>
void writeThroughPart(const std::filesystem::path& file, Make make)
{
    const auto part = file.parent_path() / (file.filename().string() + ".part");
    std::error_code ec;
    // A stale part file from an earlier failed run is removed first. The error_code overloads keep
    // these cleanups from throwing over the real error.
    std::filesystem::remove(part, ec);
    try {
        make(part);
    } catch (...) {
        std::filesystem::remove(part, ec);
        throw;
    }
    // The rename runs only after make has returned, so the target either keeps its old content or
    // receives the whole new file.
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        throw LibraryError(file.string() + ": cannot write: " + ec.message());
    }
}

void fillFactoryFile(const std::filesystem::path& part, const LibrarySource& source, const CompiledLibrary& compiled)
{
    SqliteDb db(part, SqliteDb::Mode::ReadWrite);
    // SQLite leaves foreign key checks off for each new connection, so they are switched on here
    // for the inserts below.
    db.execute("PRAGMA foreign_keys = ON");
    {
        SqliteTransaction tx(db);
        insertCategories(db, source);
        for (std::size_t s = 0; s < source.styles.size(); ++s)
            insertStyle(db, source.styles[s], compiled.styles[s]);
        insertPatterns(db, source, compiled);
        insertCounters(db);
        tx.commit();
    }
    // A failed check throws, which makes writeThroughPart delete the part file.
    const auto problems = factoryLibraryProblems(db);
    if (!problems.empty())
        throw LibraryError("the factory library fails its own check: " + problems.front());
    // VACUUM runs after the transaction scope has closed, since SQLite does not allow it inside a
    // transaction.
    db.execute("VACUUM");
}

} // namespace

void writeFactoryLibrary(const LibrarySource& source, const CompiledLibrary& compiled, const std::filesystem::path& file)
{
    if (!compiled.ok())
        throw LibraryError("the factory library source has problems; nothing written");
    writeThroughPart(file, [&](const std::filesystem::path& part) {
        createFactoryFile(part);
        fillFactoryFile(part, source, compiled);
    });
}

void writeUserBanksTemplate(const std::filesystem::path& file)
{
    writeThroughPart(file, [](const std::filesystem::path& part) { createUserTemplateFile(part); });
}

} // namespace ptx
