#pragma once
// FrameCommands: the editor frame's own commands — files, parameters, help,
// web pages, the audition, playback and rhythm source switches — carried
// out through the Dialogs (answers by continuation, never a nested loop)
// and the Launcher. The chart view's and the chord bank's commands are not
// handled here (run() answers false), nor are the bars' (the Qt frame
// shows and hides them). [ui]

#include "editor/model/Dialogs.h"
#include "editor/model/Geometry.h"

#include <filesystem>
#include <functional>
#include <string>

namespace ptx {
class KnobStore;
class RhythmLibrary;
} // namespace ptx

namespace ptx::editor {

class FrameModel;

struct FrameServices {
    Dialogs& dialogs;
    Launcher& launcher;
    KnobStore* knobStore = nullptr;     // null: the parameter commands do nothing
    RhythmLibrary* library = nullptr;
    std::filesystem::path dataDir;      // the factory data folder ("Demo songs", help)
    std::function<void()> chartReplaced; // the chart or song was read or cleared: refresh the views
    std::function<void(const std::string&)> status; // a line for the status strip
};

class FrameCommands {
public:
    FrameCommands(FrameModel& model, FrameServices services);

    // [ui] Runs a frame command; false when it is not one of the frame's.
    // `shift`: Shift was held (40024 then opens its menu instead).
    bool run(int command);

    // The help page of a topic (0 the contents): <data>/help/<topic>.html.
    std::filesystem::path helpPage(int context) const;

private:
    void importChart();
    void exportChart();
    void loadSong();
    void saveSong();
    void exportMidi();
    void askThen(int question, std::function<void()> then);
    void warn(int text, const std::string& key);
    void loaded(const std::string& error);

    FrameModel& model_;
    FrameServices s_;
};

} // namespace ptx::editor
