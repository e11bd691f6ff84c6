#pragma once
// OutputPanelModel: the output panel's own controls besides its Knobs — the
// output combo box (control 1000) with every host port, the host MIDI
// output where the host offers it, the separator "---VST Instruments---"
// and the installed instruments, in the output list's order; the program
// combo (1001), the "File" button (1002) with the "VSTi Menu", the "Edit"
// check box (253) and the instrument's area (254), which stay disabled until
// a hosted instrument is ready.
//
// The list is read anew whenever the panel opens (JACK ports come and go)
// and the entry whose text begins with the output's name is selected.
// Choosing the separator chooses the entry after it (or the first). An
// instrument that is not installed is looked for with a file chooser
// (shared objects); when none is given the user is told, and the output
// keeps the name with no instrument. [ui]

#include "plugin/outputs/OutputChooser.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ptx::editor {

class Dialogs;

inline constexpr int kOutputCombo = 1000;
inline constexpr int kProgramCombo = 1001;
inline constexpr int kInstrumentFileButton = 1002;
inline constexpr int kInstrumentEditCheck = 253;
inline constexpr int kInstrumentArea = 254;

// The popup of the "File" button.
inline constexpr const char* kInstrumentMenuName = "VSTi Menu";
inline constexpr const char* kInstrumentMenuItems[] = {"Load Bank", "Save Bank", "Load Instrument", "Save Instrument"};

class OutputPanelModel {
public:
    // `chooser` may be null: the list stays empty.
    OutputPanelModel(OutputChooser* chooser, Dialogs& dialogs);

    // Reads the list and finds the output in use.
    void refresh();
    const std::vector<OutputEntry>& entries() const noexcept { return entries_; }
    // The entry shown (-1: none begins with the output's name).
    int selected() const noexcept { return selected_; }

    // The user chose entry `index`. `busy(true)` and `busy(false)` bracket
    // the selection itself (the wait cursor); `done` runs when the output
    // was selected, which may be after a file chooser was answered.
    void choose(int index, std::function<void(bool)> busy = {}, std::function<void()> done = {});

    // The instrument's controls are usable.
    bool instrumentReady() const;

private:
    void select(const OutputChoice& choice, const std::filesystem::path& file, const std::function<void(bool)>& busy,
                const std::function<void()>& done);

    OutputChooser* chooser_;
    Dialogs& dialogs_;
    std::vector<OutputEntry> entries_;
    int selected_ = -1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace ptx::editor
