/*
 * Finds candidate instrument files without loading them. Scan walks each folder depth-first and
 * remembers every directory by device and inode, so links cannot lead into one twice. It keeps
 * each readable regular .so file whose stem is new, ignoring case, and which is not the plug-in's
 * own library. One Scan serves all folders, so the visited set, the name set and the entry count
 * are shared across them. InstrumentList then sorts the result by name, ignoring case.
 */
#include "plugin/outputs/InstrumentScanner.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

namespace ptx {

namespace fs = std::filesystem;

namespace {

bool lessNoCase(const std::string& a, const std::string& b) noexcept
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

using FileId = std::pair<dev_t, ino_t>;

// Device and inode of what a path leads to, links followed.
bool fileId(const fs::path& path, FileId& id) noexcept
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

class Scan {
public:
    explicit Scan(const fs::path& ownLibrary)
    {
        // An empty or unreadable own path leaves haveOwn_ false, and then no file is excluded as
        // our own.
        haveOwn_ = !ownLibrary.empty() && fileId(ownLibrary, own_);
    }

    void folder(const fs::path& dir, int depth)
    {
        FileId id;
        if (depth > kMaxScanDepth || !fileId(dir, id) || !visited_.insert(id).second)
            return; // too deep, gone, or entered before (a link loop)
        std::error_code ec;
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // The count spans the whole scan; once it is past the limit, each later directory
            // returns at its first entry.
            if (++seen_ > kMaxScanEntries)
                return;
            entry(*it, depth);
        }
    }

    std::vector<InstalledInstrument> take() { return std::move(found_); }

private:
    void entry(const fs::directory_entry& e, int depth)
    {
        std::error_code ec;
        if (e.is_directory(ec)) // follows links: loops end at visited_
            folder(e.path(), depth + 1);
        else if (e.is_regular_file(ec) && e.path().extension() == ".so")
            candidate(e.path());
    }

    void candidate(const fs::path& path)
    {
        FileId id;
        if (!fileId(path, id) || (haveOwn_ && id == own_) || ::access(path.c_str(), R_OK) != 0)
            return;
        std::string name = path.stem().string();
        // Names compare without case, so Foo.so and foo.so collide; within one folder, the order
        // the iterator yields decides which one is kept.
        if (!names_.insert(name).second)
            return; // the first folder holding a name wins
        found_.push_back({std::move(name), path});
    }

    FileId own_{};
    bool haveOwn_ = false;
    std::set<FileId> visited_;
    std::set<std::string, decltype(&lessNoCase)> names_{&lessNoCase};
    std::vector<InstalledInstrument> found_;
    std::size_t seen_ = 0;
};

} // namespace

InstrumentList::InstrumentList(std::vector<InstalledInstrument> instruments) : entries_(std::move(instruments))
{
    // The sort is stable, so entries with equal names keep their given order and find returns the
    // first of them.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return lessNoCase(a.name, b.name); });
}

const InstalledInstrument* InstrumentList::find(std::string_view name) const noexcept
{
    for (const InstalledInstrument& i : entries_)
        if (i.name.size() == name.size() && strncasecmp(i.name.data(), name.data(), name.size()) == 0)
            return &i;
    return nullptr;
}

std::vector<fs::path> instrumentFolders()
{
    std::vector<fs::path> folders;
    if (const char* vstPath = std::getenv("VST_PATH")) {
        std::string_view rest(vstPath);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view one = rest.substr(0, colon);
            // Empty pieces are skipped: "a::b:" yields a and b.
            if (!one.empty())
                folders.emplace_back(one);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.push_back(fs::path(home) / ".vst");
    // Folders that do not exist stay in the list; folder() drops them when stat fails.
    for (const char* usual : {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/x86_64-linux-gnu/vst"})
        folders.emplace_back(usual);
    return folders;
}

InstrumentList scanInstruments(const std::vector<fs::path>& folders, const fs::path& ownLibrary)
{
    Scan scan(ownLibrary);
    for (const fs::path& folder : folders)
        scan.folder(folder, 0);
    return InstrumentList(scan.take());
}

fs::path ownLibraryPath()
{
    Dl_info info{};
    // dladdr on a function defined here names the shared object that contains it.
    if (dladdr(reinterpret_cast<void*>(&ownLibraryPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return fs::path(info.dli_fname);
}

} // namespace ptx
