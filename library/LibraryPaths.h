#pragma once
// Where the library files are: the factory folder (shipped, read-only data:
// StylesNormal.db and UserBanksTemplate.db) and the user's UserBanks.db in
// the user data folder. Fixed once when the plug-in or program starts. [ui]

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ptx {

inline constexpr const char* kFactoryFileName = "StylesNormal.db";
inline constexpr const char* kUserTemplateFileName = "UserBanksTemplate.db";
inline constexpr const char* kUserFileName = "UserBanks.db";
// Points the factory folder elsewhere (tests, a development tree).
inline constexpr const char* kDataDirVariable = "PLEKTORA_DATA_DIR";
// The user data folder below $XDG_DATA_HOME.
inline constexpr const char* kUserDataFolderName = "Plektora";

struct LibraryPaths {
    std::filesystem::path factoryDir;
    std::filesystem::path userFile;

    std::filesystem::path factoryFile() const { return factoryDir / kFactoryFileName; }
    std::filesystem::path templateFile() const { return factoryDir / kUserTemplateFileName; }
};

// Reads one environment variable; nothing when unset. Injected by tests.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> processEnvironment(const char* name);

struct LibraryPathOptions {
    std::filesystem::path factoryDir; // given explicitly: wins over everything
    std::filesystem::path userFile;   // given explicitly (the profile's "UserBanksDB")
    std::filesystem::path anchor;     // the plug-in or program file; empty: this executable
    EnvLookup env = processEnvironment;
};

// The factory folder: the explicit one, else $PLEKTORA_DATA_DIR, else
// share/plektora/ of the installation the anchor belongs to, else the
// build tree's data/. Throws LibraryError when none exists. [ui]
std::filesystem::path findFactoryDir(const LibraryPathOptions& options);

// $XDG_DATA_HOME/Plektora, or ~/.local/share/Plektora when XDG_DATA_HOME is
// unset or not absolute. Throws LibraryError without HOME. [any]
std::filesystem::path userDataDir(const EnvLookup& env);

// Both paths; creates the default user data folder if missing. [ui]
LibraryPaths resolveLibraryPaths(const LibraryPathOptions& options);

// The running executable, from /proc/self/exe; empty if unknown. [any]
std::filesystem::path currentExecutable();

} // namespace ptx
