#pragma once
// PresetRegistryStore: the process's preset libraries and their file.
//
// Four libraries, in this order: 'CHRT' (chord audition and chart), 'KBRD'
// (MIDI keyboard zones), 'USER' (every instance-stored Knob that is not a
// preset name) and 'MSTR' (every defaults-only Knob that is not a preset
// name). Knob sets reach them through the PresetRegistry face when a
// preset-name Knob is set.
//
// Presets file ("Presets.vnp"), little-endian: int32 version (1), then per
// library its uint32 group code and its library block (knobs/PresetStore.h),
// then an int32 0. A group no library has is skipped as a whole.
//
// Saving or deleting a preset writes the presets file at once and then tells
// every listener (the song engines) that the group's presets changed, so the
// panels refresh their lists. The file is written only when the libraries
// changed since it was last read or written; before writing, the previous
// file is copied to "Presets.bak". One registry per process, used on the UI
// thread only. [ui]

#include "knobs/KnobCatalog.h"
#include "knobs/PresetRegistry.h"
#include "knobs/PresetStore.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ptx {

inline constexpr std::int32_t kPresetsFileVersion = 1;
inline constexpr const char* kPresetsFileName = "Presets.vnp";
inline constexpr const char* kPresetsBackupName = "Presets.bak";

class PresetRegistryStore final : public PresetRegistry {
public:
    // [ui] The four libraries over `catalog`, all empty.
    explicit PresetRegistryStore(const KnobCatalog& catalog = KnobCatalog::instance());
    PresetRegistryStore(const PresetRegistryStore&) = delete;
    PresetRegistryStore& operator=(const PresetRegistryStore&) = delete;

    // [ui] The registry of the process, over the process catalogue.
    static PresetRegistryStore& process();

    // [ui] The library of a group code, or null.
    PresetLibrary* libraryForGroup(std::uint32_t code) override;
    PresetStore* find(std::uint32_t code);
    std::array<PresetStore, 4>& libraries() noexcept { return libraries_; }

    // [any] Changes of any library so far.
    std::int32_t changeCount() const noexcept;

    // [ui] Reads a presets file and remembers it as the file to save to. A
    // missing or empty file is no error (true, nothing read). False with the
    // reason in `error` for a damaged file; the libraries read completely
    // before the damage stay. Reading counts as the state of the file.
    bool load(const std::filesystem::path& path, std::string* error = nullptr);
    bool loaded() const noexcept { return !path_.empty(); }
    const std::filesystem::path& path() const noexcept { return path_; }

    // [ui] Writes the file remembered by load() when the libraries changed
    // since it was last read or written (true when nothing had to be done).
    bool saveIfChanged(std::string* error = nullptr);

    // [ui] Backs up and writes the presets file at `path` unconditionally.
    bool save(const std::filesystem::path& path, std::string* error = nullptr);

    // [ui] The whole file content, and reading one (StreamError on damage).
    void write(ByteStream& out) const;
    void read(ByteStream& in);

    // [ui] Listeners told, with the group code, after a preset was saved or
    // deleted. add returns an id for remove.
    int addAllChangedListener(std::function<void(std::uint32_t groupCode)> listener);
    void removeAllChangedListener(int id);

    // [ui] The reason of the last failed save (the library hook cannot return it).
    const std::string& lastError() const noexcept { return lastError_; }

private:
    void libraryChanged(std::uint32_t code);

    std::array<PresetStore, 4> libraries_;
    std::filesystem::path path_;
    std::int32_t savedCount_ = 0;
    std::vector<std::pair<int, std::function<void(std::uint32_t)>>> listeners_;
    int nextListenerId_ = 1;
    std::string lastError_;
};

// [any] The groups of the two storage libraries: every Knob of the catalogue
// whose storage classes contain `storage` and that is not a preset name, in
// table order.
KnobGroup storageGroup(std::uint32_t code, const KnobCatalog& catalog, std::int32_t storage);

} // namespace ptx
