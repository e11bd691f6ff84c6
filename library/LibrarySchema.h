#pragma once
// The schema of the two library files: the factory library (styles,
// patterns, categories, demo songs) and the user library (banks, their
// members, user-stored patterns), each with its version in
// PRAGMA user_version. The same definitions create new files (the shipped
// ones, test fixtures) and check files on open: a file passes when it has
// our version and every table, view and column of a freshly made schema.
// Relations keep the data whole: deleting a style takes its patterns and
// kind/patch links with it, deleting a bank its memberships, deleting a
// user-stored pattern its memberships (the factory patterns' memberships
// live in the other file and are cleared by the connection, see
// RhythmLibrary). [ui]

#include "library/model/PatternIdRanges.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace ptx {

class SqliteDb;

inline constexpr std::int32_t kFactorySchemaVersion = 1;
inline constexpr std::int32_t kUserSchemaVersion = 1;

// Create the tables, views and version in the connection's main file. [ui]
void createFactorySchema(SqliteDb& db);
void createUserSchema(SqliteDb& db);

// Create a new, empty library file; an existing file is never touched
// (LibraryError instead). [ui]
void createFactoryFile(const std::filesystem::path& path);
void createUserTemplateFile(const std::filesystem::path& path);

// Throw LibraryError naming `fileLabel` and what is wrong when the attached
// file `schema` ("main" or "user") is not a library file of our version.
// [ui]
void checkFactorySchema(SqliteDb& db, std::string_view schema, std::string_view fileLabel);
void checkUserSchema(SqliteDb& db, std::string_view schema, std::string_view fileLabel);

} // namespace ptx
