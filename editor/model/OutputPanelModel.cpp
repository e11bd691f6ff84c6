/*
 * Keeps a copy of the chooser's output list and the index of the output in use, and turns a click
 * on an entry into a selection. A plain output or an installed instrument is selected at once. An
 * instrument with no installed file first asks the dialogs for one, and the selection then happens
 * in that answer's callback. Each selection is bracketed by busy and followed by a refresh, then
 * done.
 */
#include "editor/model/OutputPanelModel.h"

#include "editor/model/Dialogs.h"

namespace ptx::editor {

OutputPanelModel::OutputPanelModel(OutputChooser* chooser, Dialogs& dialogs) : chooser_(chooser), dialogs_(dialogs) {}

void OutputPanelModel::refresh()
{
    // Without a chooser the list empties and nothing is selected.
    entries_ = chooser_ != nullptr ? chooser_->outputEntries() : std::vector<OutputEntry>{};
    selected_ = -1;
    if (chooser_ == nullptr)
        return;
    // Nothing stays selected when no entry matches the current output's name.
    if (const auto at = findOutputEntry(entries_, chooser_->currentOutput().name))
        selected_ = static_cast<int>(*at);
}

bool OutputPanelModel::instrumentReady() const { return chooser_ != nullptr && chooser_->instrumentReady(); }

void OutputPanelModel::choose(int index, std::function<void(bool)> busy, std::function<void()> done)
{
    if (chooser_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return;
    // The entry is copied by value because the refresh in select replaces entries_ while the
    // choice is still in use.
    const OutputEntry entry = entries_[chosenOutputEntry(entries_, static_cast<std::size_t>(index))];
    if (entry.item == kOutputSeparatorItem)
        return; // a list of the separator alone
    const OutputChoice choice{entry.text, entry.item};
    if (!choice.isInstrument()) {
        select(choice, {}, busy, done);
        return;
    }
    const std::filesystem::path installed = chooser_->installedInstrument(choice.name);
    if (!installed.empty()) {
        select(choice, installed, busy, done);
        return;
    }
    FileRequest request;
    request.title = "Where is the VST Instrument '" + choice.name + "'?";
    request.filter = "VST Instruments (*.so)";
    request.suffix = "so";
    // The answer comes later; a panel closed meanwhile takes no choice.
    dialogs_.chooseFile(request, [this, alive = std::weak_ptr<int>(alive_), choice, busy,
                                  done](std::optional<std::filesystem::path> file) {
        if (alive.expired())
            return;
        // With no file given, the user is told and the instrument's name is selected with an empty
        // path.
        if (!file) {
            dialogs_.message(instrumentNotFoundMessage(choice.name));
            select(choice, {}, busy, done);
            return;
        }
        select(choice, *file, busy, done);
    });
}

void OutputPanelModel::select(const OutputChoice& choice, const std::filesystem::path& file,
                              const std::function<void(bool)>& busy, const std::function<void()>& done)
{
    if (busy)
        busy(true);
    chooser_->selectOutput(choice, file);
    if (busy)
        busy(false);
    // Re-reading the list after the selection keeps selected_ on the output now in use.
    refresh();
    if (done)
        done();
}

} // namespace ptx::editor
