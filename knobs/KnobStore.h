#pragma once
// KnobStore: when one instance reads and writes its knob files.
//
// Folders. Factory data is shipped read-only; everything the program writes
// goes to the user's data folder, which also holds a "Defaults.vnk" of the
// user's own that, when present, replaces the factory one. The factory folder
// is never written.
//
// Opening an instance: the preset-name Knobs start without a preset;
// "Defaults.vnk" (mask 0x00F) is loaded and its values become the catalogue's
// defaults; "UserDefaults.vnk" (0x10F) follows. Later in the opening
// "LastKnobs.vnk" (0x101) and "Globals.vnk" (0x006) are loaded, then the last
// chart, and the change counts are remembered.
//
// Saving the last state writes only what moved since it was last read or
// written: the presets file when the registry changed, "LastKnobs.vnk" when
// the knob set's change count moved, "Globals.vnk" when its global change
// count moved, "LastChart.vnc" when the chart's change count moved. A file
// that fails to write keeps its old count, so the next save tries again.
//
// Instances share the files of one user folder (the last to save wins). The
// process keeps a list of open instances per user folder; the last one to
// close deletes "LastKnobs.vnk" and "LastChart.vnc", so those files exist
// only while an instance is open and the next start begins from the defaults
// while a new instance next to open ones starts from the state they left.
// All of it runs on the UI thread. [ui]

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ptx {

class KnobSet;
class PresetRegistryStore;

inline constexpr std::string_view kFactoryDefaultsFile = "Defaults.vnk";
inline constexpr std::string_view kUserDefaultsFile = "UserDefaults.vnk";
inline constexpr std::string_view kLastKnobsFile = "LastKnobs.vnk";
inline constexpr std::string_view kGlobalsFile = "Globals.vnk";
inline constexpr std::string_view kLastChartFile = "LastChart.vnc";

struct KnobFolders {
    std::filesystem::path factoryDir; // shipped, read-only
    std::filesystem::path userDir;    // written
};

// How the song engine's chart takes part in the last state: the store
// decides when (by the chart's change count), the chart how.
class LastChartFile {
public:
    virtual ~LastChartFile() = default;
    // [ui] Loads or saves the chart file; false on failure.
    virtual bool loadLastChart(const std::filesystem::path& path) = 0;
    virtual bool saveLastChart(const std::filesystem::path& path) = 0;
    // [ui] Counts every change of the chart.
    virtual std::int32_t chartChangeCount() const = 0;
};
using ChartSaver = LastChartFile;

class KnobStore {
public:
    // [ui] Nothing is read before open(). `presets` (the process registry in
    // the plug-in) becomes the knob set's preset registry when it has none;
    // it and `chart` may be null.
    KnobStore(KnobSet& knobs, KnobFolders folders, PresetRegistryStore* presets = nullptr,
        LastChartFile* chart = nullptr);
    // [ui] Closes the instance if it is still open; the chart must still exist.
    ~KnobStore();
    KnobStore(const KnobStore&) = delete;
    KnobStore& operator=(const KnobStore&) = delete;

    // [ui] The chart that saves with the last state; its count is taken now.
    void setLastChartFile(LastChartFile* chart);

    // [ui] The whole opening: loadDefaults(), then loadLastState().
    void open();
    // [ui] The first step of opening: joins the instance list, clears the
    // preset names, loads the factory defaults as defaults, then the user defaults.
    void loadDefaults();
    // [ui] The later step: last knobs, globals and the last chart; remembers the counts.
    void loadLastState();

    // [ui] Writes what changed (see above). True when every write that was
    // due succeeded.
    bool saveLastState();

    // [ui] "UserDefaults.vnk" with mask 0x10F.
    bool saveUserDefaults();
    // [ui] Loads "UserDefaults.vnk", then saves the last state.
    void recallUserDefaults();
    // [ui] Resets every Knob to its default, then saves the last state.
    void resetToFactoryDefaults();
    // [ui] Writes the user folder's "Defaults.vnk" with mask 0x00F.
    bool saveFactoryDefaults();

    // [ui] Saves the last state and leaves the instance list; the last open
    // instance of the user folder deletes the last-state files. Closing twice
    // does nothing more.
    void close();
    bool isOpen() const noexcept { return joined_; }

    // [ui] A file of the user folder.
    std::filesystem::path userFile(std::string_view name) const { return folders_.userDir / name; }
    const KnobFolders& folders() const noexcept { return folders_; }

    // [ui] The reason of the last failed read or write, empty when none failed.
    const std::string& lastError() const noexcept { return lastError_; }

    // [any] Open instances on a user folder (every KnobStore of the process).
    static int openInstances(const std::filesystem::path& userDir);

private:
    void join();
    bool leave(); // true when this was the last instance of the folder
    void load(const std::filesystem::path& path, std::uint32_t mask);
    bool save(std::string_view name, std::uint32_t mask);
    void remember();
    void note(const std::string& error);
    std::filesystem::path defaultsFile() const;

    KnobSet& knobs_;
    KnobFolders folders_;
    PresetRegistryStore* presets_;
    LastChartFile* chart_;
    bool joined_ = false;
    std::int32_t savedCount_ = 0;
    std::int32_t savedGlobalCount_ = 0;
    std::int32_t savedChartCount_ = 0;
    std::string lastError_;
};

} // namespace ptx
