#pragma once
// InstrumentScanner: the list of installed VST instruments a user can pick
// as output — every shared object found in VST_PATH (colon-separated) and
// the usual folders (~/.vst, /usr/local/lib/vst, /usr/lib/vst,
// /usr/lib/x86_64-linux-gnu/vst), subfolders included.
//
// An instrument's name is its file stem ("Foo.so" lists as "Foo"). Reading
// the name an instrument registers would mean loading every plug-in in the
// folders: their static constructors run inside the host, some take
// seconds, some crash. The scan never loads anything; whether a file really
// is an instrument is found out when the user picks it (the hosted
// instrument refuses an effect).
//
// The scan is safe against what folders contain: a directory is entered
// once even when symbolic links lead to it again (loops), the depth is
// bounded, unreadable entries are skipped, and our own library (found by
// device and inode, so through any link to it) is left out. When two
// folders hold the same name the first one found wins (VST_PATH first).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace ptx {

struct InstalledInstrument {
    std::string name;
    std::filesystem::path path;
};

// Sorted by name without regard to case; looked up the same way.
class InstrumentList {
public:
    InstrumentList() = default;
    explicit InstrumentList(std::vector<InstalledInstrument> instruments);

    // [any]
    const std::vector<InstalledInstrument>& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }
    const InstalledInstrument* find(std::string_view name) const noexcept;

private:
    std::vector<InstalledInstrument> entries_;
};

// Folders below a scanned folder entered at most this deep.
inline constexpr int kMaxScanDepth = 16;
// Directory entries looked at in one scan: a folder tree of this size is
// not a plug-in folder.
inline constexpr std::size_t kMaxScanEntries = 100000;

// [ui] VST_PATH's folders, then the usual ones ($HOME/.vst first).
std::vector<std::filesystem::path> instrumentFolders();

// [ui] Scans the folders in order; `ownLibrary` (may be empty) is excluded.
InstrumentList scanInstruments(const std::vector<std::filesystem::path>& folders,
                               const std::filesystem::path& ownLibrary);

// [any] The file of the shared object this code is linked into (the
// plug-in library inside a host), empty when unknown.
std::filesystem::path ownLibraryPath();

} // namespace ptx
