#pragma once
// RhythmLibrary: the process-wide connection to the rhythm library. One
// SQLite connection holds the factory file as "main" and the user's bank
// file attached as "user", so one statement can join factory styles and
// patterns with the user's banks (Labels and PatternLabel are found in the
// user file by their plain names). Owned by the application object, opened
// by the first plug-in instance, used only on the UI thread; the real-time
// side never reads it — patterns are read into pattern objects first.
//
// Every operation throws LibraryError with the engine's message; the caller
// shows it and ends the operation. [ui]

#include "library/LibraryPaths.h"
#include "library/model/PatternRowSource.h"
#include "library/SqliteDb.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ptx {

// The schema name of the attached user file.
inline constexpr const char* kUserSchemaName = "user";
// Another process may be writing the user file for a moment (two hosts
// open at once): wait that long for its lock before reporting "busy".
inline constexpr int kLibraryBusyTimeoutMs = 5000;

class RhythmLibrary : public PatternRowSource {
public:
    RhythmLibrary() = default;
    ~RhythmLibrary() { CloseLibrary(); }
    RhythmLibrary(const RhythmLibrary&) = delete;
    RhythmLibrary& operator=(const RhythmLibrary&) = delete;

    // Opens the factory file, makes the user file from the template if it
    // does not exist, checks both schemas, attaches the user file (write-
    // ahead log), switches foreign keys on and sets up the per-connection
    // view StyleLabel. Does nothing when already open. A user file of the
    // wrong schema is rejected, never replaced. [ui]
    void OpenLibrary(const LibraryPaths& paths);
    // [ui]
    void CloseLibrary() noexcept;
    bool isOpen() const { return db_.has_value(); }          // [ui]
    const LibraryPaths& paths() const { return paths_; }     // [ui]
    // The connection for the statements of the library pages. [ui]
    SqliteDb& db();

    // The next identifier for the table named as "[Patterns]", "[Styles]",
    // ... from the counter of the chosen file. Never one that is in use: at
    // least one above the table's largest; user patterns start at 100000,
    // factory patterns stop at 99999. [ui]
    std::int32_t AllocateID(std::string_view tableName, bool userLibrary);

    // One more than the highest pattern number of the style; 1 for a style
    // without patterns. [ui]
    std::int32_t NextPatternNumber(std::int32_t styleId);

    // The stored pattern with that identifier: a factory pattern with its
    // style's descriptions, or a user-stored one (name and data only).
    // Nothing when no row has it, or for 0 and temporary identifiers. [ui]
    std::optional<PatternRow> ReadPatternRow(std::int32_t patternId) override;

    // The user-stored pattern of that exact name (case aside), if any. [ui]
    std::optional<std::int32_t> findUserPatternByName(std::string_view name);

private:
    void attachUserFile(SqliteDb& db, const std::filesystem::path& userFile);

    std::optional<SqliteDb> db_;
    LibraryPaths paths_;
};

} // namespace ptx
