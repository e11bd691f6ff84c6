/*
 * Wraps the SQLite C API for the library. SqliteDb owns a connection handle, and prepare() hands
 * out SqliteStatement objects that borrow that handle. SqliteTransaction brackets a run of
 * statements with BEGIN IMMEDIATE and COMMIT or ROLLBACK. Every result other than OK, ROW or DONE
 * becomes a LibraryError whose text comes from the engine. Values reach a statement only through
 * the bind calls, and the engine copies text and blobs as they are bound.
 */
#include "library/SqliteDb.h"

#include <sqlite3.h>

#include <climits>
#include <utility>

namespace ptx {

namespace {

// Prefers the connection's last error text, which carries detail such as a table or column name.
// Without a connection, or when that text is null, it falls back to the generic text of the result
// code.
std::string engineMessage(sqlite3* db, int code)
{
    const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return text != nullptr ? std::string(text) : std::string(sqlite3_errstr(code));
}

// SQLite takes lengths as int, so a size above INT_MAX is refused here instead of being cut to a
// wrong length. For example, a 3 GB blob throws before anything is bound.
int toSqliteLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        throw LibraryError("value too large for the database");
    return static_cast<int>(size);
}

} // namespace

// ---- statement -------------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db)
{
    const char* tail = nullptr;
    // The text goes in with its length, so it needs no terminating NUL. The failing SQL is
    // appended to the error so the statement can be identified.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), toSqliteLength(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK)
        throw LibraryError(engineMessage(db_, rc) + " (in: " + std::string(sql) + ")");
    // Text holding only whitespace or comments compiles to no statement while still returning
    // SQLITE_OK. Refusing it here means every later call works on a real handle.
    if (stmt_ == nullptr)
        throw LibraryError("empty statement");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

// Nulls the source's handles, so only this object finalizes the statement; finalizing a null
// handle in the moved-from destructor does nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr))
{
}

void SqliteStatement::fail(int code, std::string_view what) const
{
    throw LibraryError(std::string(what) + ": " + engineMessage(db_, code));
}

void SqliteStatement::bindInt(int index, std::int32_t value)
{
    if (const int rc = sqlite3_bind_int(stmt_, index, value); rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindInt64(int index, std::int64_t value)
{
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindText(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes the engine copy the bytes at once, so the caller's view may end
    // before step().
    const int rc = sqlite3_bind_text(stmt_, index, value.data(), toSqliteLength(value.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindBlob(int index, std::span<const std::uint8_t> value)
{
    // A zero-length blob must stay a blob, not become Null.
    const int rc = value.empty()
        ? sqlite3_bind_zeroblob(stmt_, index, 0)
        : sqlite3_bind_blob(stmt_, index, value.data(), toSqliteLength(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bind(int index, const SqlValue& value)
{
    // An int64 binds as an integer, a string as text, and any other SqlValue alternative as Null.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        bindInt64(index, *i);
    else if (const auto* s = std::get_if<std::string>(&value))
        bindText(index, *s);
    else
        bindNull(index);
}

void SqliteStatement::bindAll(std::span<const SqlValue> values)
{
    // The engine counts parameters up to their highest index, so "?1 ... ?1" needs one value. A
    // mismatch throws before anything is bound.
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt_))
        throw LibraryError("statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt_))
                           + " values, got " + std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i) + 1, values[i]);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, such as busy, a constraint failure or an I/O error, throws through fail(),
    // which never returns.
    fail(rc, "database");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    // Rewinds so the statement can run again. The result code is ignored, and the bindings stay as
    // they were.
    sqlite3_reset(stmt_);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string SqliteStatement::columnName(int column) const
{
    const char* name = sqlite3_column_name(stmt_, column);
    return name != nullptr ? std::string(name) : std::string();
}

int SqliteStatement::columnIndex(std::string_view name) const
{
    for (int c = 0; c < columnCount(); ++c) {
        // Compares case-insensitively with SQLite's own comparison and returns the first match, so
        // with duplicate names the leftmost column wins.
        if (sqlite3_stricmp(columnName(c).c_str(), std::string(name).c_str()) == 0)
            return c;
    }
    return -1;
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int32_t SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int(stmt_, column);
}

std::int64_t SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int32_t> SqliteStatement::columnOptionalInt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnInt(column);
}

std::string SqliteStatement::columnText(int column) const
{
    // The text is fetched before its byte count, the order in which the count describes the text
    // returned. A Null gives a null pointer and reads as "".
    const auto* text = sqlite3_column_text(stmt_, column);
    const int bytes = sqlite3_column_bytes(stmt_, column);
    if (text == nullptr || bytes <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

std::vector<std::uint8_t> SqliteStatement::columnBlob(int column, std::size_t maxBytes) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || bytes <= 0)
        return {};
    // The limit is checked before copying. With maxBytes 1024, a 2000-byte value throws, naming
    // the column, instead of being copied.
    if (static_cast<std::size_t>(bytes) > maxBytes)
        throw LibraryError("column " + columnName(column) + " holds " + std::to_string(bytes)
                           + " bytes, more than the " + std::to_string(maxBytes) + " allowed");
    return std::vector<std::uint8_t>(data, data + bytes);
}

// ---- connection ------------------------------------------------------------

SqliteDb::SqliteDb(const std::filesystem::path& path, Mode mode)
{
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine usually allocates a handle even when opening fails. The message is read
        // first, then the handle is closed, leaving db_ null.
        const std::string message = engineMessage(db_, rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw LibraryError(path.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDb::~SqliteDb()
{
    sqlite3_close_v2(db_);
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept
{
    if (this != &other) {
        // Closes the connection this object held before taking over the other one, so that handle
        // is not leaked.
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void SqliteDb::execute(std::string_view fixedSql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, std::string(fixedSql).c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // sqlite3_exec's own message is preferred; it is copied and then released with
        // sqlite3_free.
        std::string message = error != nullptr ? error : engineMessage(db_, rc);
        sqlite3_free(error);
        throw LibraryError(message);
    }
}

SqliteStatement SqliteDb::prepare(std::string_view sql)
{
    return SqliteStatement(db_, sql);
}

SqliteStatement SqliteDb::prepare(const BoundSql& statement)
{
    SqliteStatement s(db_, statement.sql);
    s.bindAll(statement.params);
    return s;
}

std::optional<std::int64_t> SqliteDb::queryInt(const BoundSql& statement)
{
    auto s = prepare(statement);
    // Only the first row is read. No row and a Null first value both give nothing.
    if (!s.step() || s.isNull(0))
        return std::nullopt;
    return s.columnInt64(0);
}

std::optional<std::string> SqliteDb::queryText(const BoundSql& statement)
{
    auto s = prepare(statement);
    if (!s.step() || s.isNull(0))
        return std::nullopt;
    return s.columnText(0);
}

void SqliteDb::setBusyTimeout(int milliseconds)
{
    // The engine retries a locked database for this long before a statement reports busy.
    sqlite3_busy_timeout(db_, milliseconds);
}

int SqliteDb::changes() const
{
    return sqlite3_changes(db_);
}

// ---- transaction -----------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db)
{
    // IMMEDIATE takes the write lock at the start. A conflict with another writer therefore
    // appears here, after the busy timeout, not halfway through the writes.
    db_.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (open_) {
        try {
            db_.execute("ROLLBACK");
        } catch (const LibraryError&) {
            // The engine may already have rolled back after the error that
            // brought us here; nothing is left to undo.
        }
    }
}

void SqliteTransaction::commit()
{
    db_.execute("COMMIT");
    // Cleared only after COMMIT returns. If COMMIT throws, open_ stays true and the destructor
    // still rolls back.
    open_ = false;
}

} // namespace ptx
