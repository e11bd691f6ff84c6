#pragma once
// Profile: the application profile, an INI file at
// $XDG_CONFIG_HOME/Velmorin/Plektora/profile.ini (~/.config/... when the
// variable is unset or not absolute). Sections "General", "Layout",
// "Warnings", "ToolBars" and "Undocumented" hold integers and strings.
// Section and key names compare without regard to case, as the settings
// store they replace did.
//
// Reading treats the file as hostile: at most kMaxFileBytes are read, lines
// without "=" or outside a section are skipped, as are lines longer than
// kMaxLineBytes and entries past kMaxEntries, and a number that does not
// parse gives the default. Look-ups go through an index by lower-case name,
// so reading is linear in the file's size. Every "Undocumented" number is read through
// tunable(), which clamps it to its sane range. Writing goes to a temporary
// file in the same folder that is then renamed over the profile, so a crash
// never leaves half a profile. Comment lines (';' or '#') are not kept.
// All of it is UI-thread work. [ui]

#include "platform/TunableInt.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ptx {

class Profile {
public:
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    static constexpr std::size_t kMaxLineBytes = 1 << 16;
    static constexpr std::size_t kMaxEntries = 10'000; // a profile holds a few dozen
    static constexpr std::string_view kUndocumented = "Undocumented";

    // [ui] The profile's path from the environment.
    static std::filesystem::path defaultPath();

    // [ui] Reads a profile file; a missing file is an empty profile. Throws
    // std::runtime_error when the file exists but cannot be read.
    static Profile load(const std::filesystem::path& path);
    // [ui] The same from text in memory.
    static Profile parse(std::string_view text);

    // [ui] The INI text, and writing it atomically (creating the folders).
    // save() throws std::runtime_error naming the path and the reason.
    std::string text() const;
    void save(const std::filesystem::path& path) const;

    // [ui] Values. getInt gives the default for a missing key or a value that
    // is not a decimal int32.
    std::optional<std::string> getString(std::string_view section, std::string_view key) const;
    std::string getString(std::string_view section, std::string_view key, std::string_view fallback) const;
    std::int32_t getInt(std::string_view section, std::string_view key, std::int32_t fallback) const;
    // [ui] An "Undocumented" number, clamped to its range (the default when
    // missing or unreadable).
    std::int32_t tunable(const TunableInt& value) const;

    // [ui] Names may not contain line breaks, a key no "=", a section no
    // "]"; a value no line break. Violations throw std::invalid_argument.
    void setString(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, std::int32_t value);
    // [ui] True when the key existed.
    bool remove(std::string_view section, std::string_view key);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;                          // in file order, for writing
        std::unordered_map<std::string, std::size_t> index; // lower-case key -> entry
    };

    const Section* findSection(std::string_view name) const;
    const std::string* find(std::string_view section, std::string_view key) const;
    void put(std::string_view section, std::string_view key, std::string_view value);

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_; // lower-case name -> section
    std::size_t entryCount_ = 0;
};

} // namespace ptx
