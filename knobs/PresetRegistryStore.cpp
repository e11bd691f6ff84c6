/*
 * Holds the process's four preset libraries and reads and writes them as a single presets file.
 * Each library reports its saves and deletes through libraryChanged. libraryChanged writes the
 * file when the summed change count has moved since the last read or write, then tells the
 * listeners. load() remembers the path that saveIfChanged() writes to later. save() copies the old
 * file to the backup name before writing the new file atomically.
 */
#include "knobs/PresetRegistryStore.h"

#include "knobs/FourCC.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"

#include <algorithm>
#include <system_error>

namespace ptx {
namespace {

KnobGroup builtInGroup(const char (&code)[5], const KnobCatalog& catalog)
{
    // The built-in group for the code must exist, because the result of find is dereferenced
    // without a check. Its member indexes are reused over `catalog`.
    return KnobGroup(fourCC(code), catalog, KnobGroup::find(fourCC(code))->indexes());
}

// The previous file becomes the backup; when that fails the old backup stays
// as it is. Copied, not renamed, so a presets file exists at every moment.
void backUp(const std::filesystem::path& path)
{
    // The error_code overloads keep a failed existence check or a failed copy from throwing, so
    // the save goes ahead either way.
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        std::filesystem::copy_file(path, path.parent_path() / kPresetsBackupName,
            std::filesystem::copy_options::overwrite_existing, ec);
}

} // namespace

KnobGroup storageGroup(std::uint32_t code, const KnobCatalog& catalog, std::int32_t storage)
{
    std::vector<int> indexes;
    for (const KnobInfo& info : catalog.rows()) {
        // A row joins the group when any of its storage bits is among `storage`. Preset-name Knobs
        // are always left out.
        if ((info.storage & storage) != 0 && info.kind != KnobKind::PresetName)
            indexes.push_back(info.index);
    }
    return KnobGroup(code, catalog, indexes);
}

// Every library's hook captures `this`, which is one reason copying the registry is deleted.
PresetRegistryStore::PresetRegistryStore(const KnobCatalog& catalog)
    : libraries_{
        PresetStore(builtInGroup("CHRT", catalog), [this](std::uint32_t code) { libraryChanged(code); }),
        PresetStore(builtInGroup("KBRD", catalog), [this](std::uint32_t code) { libraryChanged(code); }),
        PresetStore(storageGroup(fourCC("USER"), catalog, kStoreInstance), [this](std::uint32_t code) { libraryChanged(code); }),
        PresetStore(storageGroup(fourCC("MSTR"), catalog, kStoreDefaultsOnly), [this](std::uint32_t code) { libraryChanged(code); }),
    }
{
}

PresetRegistryStore& PresetRegistryStore::process()
{
    // Built on the first call, over KnobCatalog::instance() through the constructor's default
    // argument.
    static PresetRegistryStore registry;
    return registry;
}

PresetStore* PresetRegistryStore::find(std::uint32_t code)
{
    for (PresetStore& library : libraries_) {
        if (library.code() == code)
            return &library;
    }
    return nullptr;
}

PresetLibrary* PresetRegistryStore::libraryForGroup(std::uint32_t code)
{
    return find(code);
}

std::int32_t PresetRegistryStore::changeCount() const noexcept
{
    // The sum is only compared for equality with savedCount_. Each change adds one to a single
    // library's count, so any change moves the sum, and the wrap does no harm.
    std::uint32_t sum = 0; // wraps like every change count
    for (const PresetStore& library : libraries_)
        sum += std::uint32_t(library.changeCount());
    return std::int32_t(sum);
}

void PresetRegistryStore::write(ByteStream& out) const
{
    out.writeInt32(kPresetsFileVersion);
    for (const PresetStore& library : libraries_) {
        out.writeUInt32(library.code());
        library.writeBlock(out);
    }
    // The trailing 0 ends the group list, so read() treats code 0 as the end and never as a group.
    out.writeInt32(0);
}

void PresetRegistryStore::read(ByteStream& in)
{
    if (const std::int32_t version = in.readInt32(); version != kPresetsFileVersion)
        throw StreamError("presets file: unknown version " + std::to_string(version));
    // Every group consumes bytes, so the stream's end bounds this loop. The
    // whole file is read before any library changes.
    std::vector<std::pair<PresetStore*, std::vector<Preset>>> read;
    for (std::uint32_t code = in.readUInt32(); code != 0; code = in.readUInt32()) {
        if (PresetStore* library = find(code))
            read.emplace_back(library, library->parseBlock(in));
        else
            PresetStore::skipBlock(in);
    }
    // Presets join their libraries only after the whole file has parsed. If anything throws while
    // parsing, every library stays as it was. addPresets does not count as a change.
    for (auto& [library, presets] : read)
        library->addPresets(std::move(presets));
}

bool PresetRegistryStore::load(const std::filesystem::path& path, std::string* error)
{
    if (error != nullptr)
        error->clear();
    // The path is remembered before reading, so saveIfChanged targets this file even after a
    // failed read.
    path_ = path;
    bool ok = true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file (ec set) and an empty file both skip reading, and the call returns true.
    if (!ec && size > 0) {
        try {
            FileByteStream in(path, FileByteStream::Mode::Read);
            read(in);
        } catch (const std::exception& e) {
            if (error != nullptr)
                *error = path.string() + ": " + e.what();
            ok = false;
        }
    }
    // The count is taken after reading, so a load alone never makes saveIfChanged write.
    savedCount_ = changeCount();
    return ok;
}

bool PresetRegistryStore::save(const std::filesystem::path& path, std::string* error)
{
    try {
        backUp(path);
        // savedCount_ moves only after a successful write, so after a failed write the next
        // saveIfChanged tries again.
        writeFileAtomically(path, [this](ByteStream& out) { write(out); });
        savedCount_ = changeCount();
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        if (error != nullptr)
            *error = lastError_;
        return false;
    }
}

bool PresetRegistryStore::saveIfChanged(std::string* error)
{
    // Before any load there is no file to write, and the call reports success.
    if (path_.empty() || changeCount() == savedCount_)
        return true;
    return save(path_, error);
}

int PresetRegistryStore::addAllChangedListener(std::function<void(std::uint32_t)> listener)
{
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    // Ids start at 1 and each call takes the next one.
    return nextListenerId_++;
}

void PresetRegistryStore::removeAllChangedListener(int id)
{
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void PresetRegistryStore::libraryChanged(std::uint32_t code)
{
    // The file is written before listeners hear of the change. A failed write is kept only in
    // lastError_.
    saveIfChanged();
    // Copied: a listener may add or remove listeners.
    const auto listeners = listeners_;
    for (const auto& entry : listeners)
        entry.second(code);
}

} // namespace ptx
