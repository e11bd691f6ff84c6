#pragma once
// A thin RAII layer over SQLite for the rhythm library: a connection, a
// prepared statement that binds by index and reads columns, and a write
// transaction guard. Every engine error becomes a LibraryError carrying the
// engine's message. There is deliberately no way to splice a value into a
// statement: text goes in through bind(). All of it runs on the UI thread
// that owns the library connection. [ui]

#include "library/BoundSql.h"
#include "library/LibraryError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ptx {

// A prepared statement of one connection; lives no longer than it. [ui]
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQL.
    void bindInt(int index, std::int32_t value);
    void bindInt64(int index, std::int64_t value);
    void bindText(int index, std::string_view value);
    void bindBlob(int index, std::span<const std::uint8_t> value);
    void bindNull(int index);
    void bind(int index, const SqlValue& value);
    void bindAll(std::span<const SqlValue> values); // from index 1

    // True while a row is available; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows (or ignores them).
    void run();
    void reset();

    // Columns count from 0. A Null reads as 0, "" or no bytes.
    int columnCount() const;
    std::string columnName(int column) const;
    int columnIndex(std::string_view name) const; // -1 when absent
    bool isNull(int column) const;
    std::int32_t columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    std::optional<std::int32_t> columnOptionalInt(int column) const;
    std::string columnText(int column) const;
    std::vector<std::uint8_t> columnBlob(int column, std::size_t maxBytes) const;

private:
    [[noreturn]] void fail(int code, std::string_view what) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// One connection; move-only, closed with its owner. [ui]
class SqliteDb {
public:
    enum class Mode { ReadWrite, Create };

    // Opens (or, with Create, creates) the database file. No shared cache,
    // extended result codes on.
    SqliteDb(const std::filesystem::path& path, Mode mode);
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Runs fixed statement text (schema, pragmas), possibly several at once.
    // Never for text that holds a value from outside.
    void execute(std::string_view fixedSql);
    SqliteStatement prepare(std::string_view sql);
    SqliteStatement prepare(const BoundSql& statement); // prepared and bound

    // The single value of the first row of a query, or nothing for no row or
    // a Null.
    std::optional<std::int64_t> queryInt(const BoundSql& statement);
    std::optional<std::string> queryText(const BoundSql& statement);

    void setBusyTimeout(int milliseconds);
    int changes() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// [ui] BEGIN IMMEDIATE ... COMMIT; rolls back when left without commit(), so an
// error in the middle leaves nothing half-written.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDb& db_;
    bool open_ = true;
};

} // namespace ptx
