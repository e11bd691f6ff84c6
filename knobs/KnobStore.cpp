/*
 * Ties one KnobSet to its knob files. open() loads the factory defaults, the user defaults and
 * then the last state. saveLastState() writes only the files whose change counts moved since they
 * were last loaded or saved, and close() saves and leaves. A mutex-guarded, process-wide list
 * records the user folder of each joined store, so only the last instance closing on a folder
 * deletes the last-state files. Failures are recorded as the last non-empty reason in lastError_.
 */
#include "knobs/KnobStore.h"

#include "knobs/KnobFiles.h"
#include "knobs/KnobMask.h"
#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

namespace ptx {
namespace {

// The user folders of the open instances of the process, one entry per
// instance, spelled normally so that "dir" and "dir/" are one folder.
struct InstanceList {
    std::mutex mutex;
    std::vector<std::filesystem::path> folders;
};

std::filesystem::path folderKey(const std::filesystem::path& folder)
{
    std::filesystem::path key = folder.lexically_normal();
    // lexically_normal leaves "dir/" with an empty filename, so its parent "dir" is taken instead.
    // A root such as "/" has no filename either and is kept as it is.
    return key.has_filename() || key == key.root_path() ? key : key.parent_path();
}

InstanceList& instances()
{
    // Created on the first call, thread-safely, and shared by every store of the process.
    static InstanceList list;
    return list;
}

} // namespace

KnobStore::KnobStore(KnobSet& knobs, KnobFolders folders, PresetRegistryStore* presets, LastChartFile* chart)
    : knobs_(knobs)
    , folders_(std::move(folders))
    , presets_(presets)
    , chart_(chart)
{
    // A registry already set on the KnobSet is kept; the store's presets are installed only when
    // the set has none.
    if (presets_ != nullptr && knobs_.presetRegistry() == nullptr)
        knobs_.setPresetRegistry(presets_);
}

KnobStore::~KnobStore()
{
    try {
        close();
    } catch (...) {
        // A destructor cannot report; the files keep their previous state.
    }
}

int KnobStore::openInstances(const std::filesystem::path& userDir)
{
    InstanceList& list = instances();
    const std::scoped_lock lock(list.mutex);
    return int(std::count(list.folders.begin(), list.folders.end(), folderKey(userDir)));
}

void KnobStore::join()
{
    if (joined_)
        return;
    InstanceList& list = instances();
    const std::scoped_lock lock(list.mutex);
    list.folders.push_back(folderKey(folders_.userDir));
    joined_ = true;
}

bool KnobStore::leave()
{
    InstanceList& list = instances();
    const std::scoped_lock lock(list.mutex);
    const std::filesystem::path key = folderKey(folders_.userDir);
    list.folders.erase(std::find(list.folders.begin(), list.folders.end(), key));
    joined_ = false;
    // One entry is removed for each leaving store; true means no other joined store still uses
    // this folder.
    return std::find(list.folders.begin(), list.folders.end(), key) == list.folders.end();
}

void KnobStore::note(const std::string& error)
{
    // Empty texts (a success, or a missing or empty file) never clear an earlier reason.
    if (!error.empty())
        lastError_ = error;
}

void KnobStore::load(const std::filesystem::path& path, std::uint32_t mask)
{
    std::string error;
    loadKnobFile(path, knobs_, mask, &error);
    note(error);
}

bool KnobStore::save(std::string_view name, std::uint32_t mask)
{
    std::string error;
    const bool saved = saveKnobFile(userFile(name), knobs_, mask, &error);
    note(error);
    return saved;
}

std::filesystem::path KnobStore::defaultsFile() const
{
    std::error_code ec;
    const std::filesystem::path own = userFile(kFactoryDefaultsFile);
    // A defaults file in the user folder wins over the factory copy; if its existence cannot be
    // checked, the factory file is used.
    return std::filesystem::exists(own, ec) ? own : folders_.factoryDir / kFactoryDefaultsFile;
}

void KnobStore::setLastChartFile(LastChartFile* chart)
{
    chart_ = chart;
    if (chart_ != nullptr)
        savedChartCount_ = chart_->chartChangeCount();
}

void KnobStore::open()
{
    loadDefaults();
    loadLastState();
}

void KnobStore::loadDefaults()
{
    join();
    // The presets come first: the user defaults may name a preset to apply.
    if (presets_ != nullptr && !presets_->loaded()) {
        std::string error;
        presets_->load(userFile(kPresetsFileName), &error);
        note(error);
    }
    // The set is fresh, so the preset groups already hold their defaults:
    // clearing the names must not reset them again.
    for (const KnobInfo& info : knobs_.catalog().rows()) {
        if (info.kind == KnobKind::PresetName)
            knobs_.setText(info.index, std::nullopt, false);
    }
    // The factory values become the process-wide catalogue defaults before the user defaults are
    // laid on top, so resetAll returns to the factory file's values.
    load(defaultsFile(), KnobMask::FactoryDefaults);
    knobs_.takeValuesAsDefaults();
    load(userFile(kUserDefaultsFile), KnobMask::UserDefaults);
}

void KnobStore::loadLastState()
{
    join();
    load(userFile(kLastKnobsFile), KnobMask::LastState);
    load(userFile(kGlobalsFile), KnobMask::Globals);
    std::error_code ec;
    if (chart_ != nullptr && std::filesystem::exists(userFile(kLastChartFile), ec)
        && !chart_->loadLastChart(userFile(kLastChartFile)))
        note("cannot load " + userFile(kLastChartFile).string());
    // The counts are taken after loading, so the reads themselves do not count as unsaved changes.
    remember();
}

void KnobStore::remember()
{
    savedCount_ = knobs_.changeCount();
    savedGlobalCount_ = knobs_.globalChangeCount();
    if (chart_ != nullptr)
        savedChartCount_ = chart_->chartChangeCount();
}

bool KnobStore::saveLastState()
{
    bool ok = true;
    if (presets_ != nullptr) {
        std::string error;
        // The call stands first in the && so that it runs even when ok is already false; the same
        // holds for each saved && ok below.
        ok = presets_->saveIfChanged(&error) && ok;
        note(error);
    }
    // Each count is taken before its file is written, so a change made while
    // writing moves the count again and is saved next time.
    if (const std::int32_t count = knobs_.changeCount(); count != savedCount_) {
        const bool saved = save(kLastKnobsFile, KnobMask::LastState);
        // A failed write keeps the old saved count, so the next call tries this file again.
        savedCount_ = saved ? count : savedCount_;
        ok = saved && ok;
    }
    if (const std::int32_t count = knobs_.globalChangeCount(); count != savedGlobalCount_) {
        const bool saved = save(kGlobalsFile, KnobMask::Globals);
        savedGlobalCount_ = saved ? count : savedGlobalCount_;
        ok = saved && ok;
    }
    if (chart_ != nullptr) {
        if (const std::int32_t count = chart_->chartChangeCount(); count != savedChartCount_) {
            const bool saved = chart_->saveLastChart(userFile(kLastChartFile));
            if (!saved)
                note("cannot save " + userFile(kLastChartFile).string());
            savedChartCount_ = saved ? count : savedChartCount_;
            ok = saved && ok;
        }
    }
    return ok;
}

bool KnobStore::saveUserDefaults()
{
    return save(kUserDefaultsFile, KnobMask::UserDefaults);
}

void KnobStore::recallUserDefaults()
{
    load(userFile(kUserDefaultsFile), KnobMask::UserDefaults);
    saveLastState();
}

void KnobStore::resetToFactoryDefaults()
{
    knobs_.resetAll();
    saveLastState();
}

bool KnobStore::saveFactoryDefaults()
{
    return save(kFactoryDefaultsFile, KnobMask::FactoryDefaults);
}

void KnobStore::close()
{
    if (!joined_)
        return;
    saveLastState();
    // The last-state files were just saved. Only the last store on this user folder removes the
    // last-knob and last-chart files; other stores leave them for the instances still open.
    if (!leave())
        return;
    for (std::string_view name : {kLastKnobsFile, kLastChartFile}) {
        std::error_code ec;
        std::filesystem::remove(userFile(name), ec);
        if (ec)
            note("cannot delete " + userFile(name).string() + ": " + ec.message());
    }
}

} // namespace ptx
