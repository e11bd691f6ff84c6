/*
 * Carries out the frame's own commands: run dispatches a command id, often to a dialog whose
 * continuation does the work once the user answers. The file commands choose a path with a
 * FileRequest, then load through loadDocument or save through the engine, showing any failure as a
 * message; a successful load calls chartReplaced. Parameter commands ask a resource-string
 * question first and touch the KnobStore only on Yes. Web and help ids are recognised after the
 * switch by range and by FrameModel::helpContext; any other id returns false so the chart and bank
 * handlers can take it.
 */
#include "editor/model/FrameCommands.h"

#include "editor/model/CommandIds.h"
#include "editor/model/DocumentFiles.h"
#include "editor/model/DragFiles.h"
#include "editor/model/FrameModel.h"
#include "knobs/KnobStore.h"
#include "platform/AtomicFile.h"
#include "resources/StringTable.h"
#include "song/SongEngine.h"

#include <system_error>

namespace ptx::editor {

namespace {

const FileRequest kChartOpen{FileRequest::Mode::Open, "Import Chart", "Chord Chart (*.cht)", "cht"};
const FileRequest kChartSave{FileRequest::Mode::Save, "Export Chart", "Chord Chart (*.cht)", "cht"};
const FileRequest kSongOpen{FileRequest::Mode::Open, "Load Song", "Ptx Song (*.ptx)", "ptx"};
const FileRequest kSongSave{FileRequest::Mode::Save, "Save Song", "Ptx Song (*.ptx)", "ptx"};
const FileRequest kMidiSave{FileRequest::Mode::Save, "Export MIDI", "Standard MIDI File (*.mid)", "mid"};

constexpr const char* kAboutText =
    "Plektora\nRhythm guitar accompaniment for your songs.\n\n"
    "Write a chord chart, choose strumming patterns, and Plektora plays them as a guitarist would.";

} // namespace

FrameCommands::FrameCommands(FrameModel& model, FrameServices services) : model_(model), s_(std::move(services)) {}

std::filesystem::path FrameCommands::helpPage(int context) const
{
    // Context 0 is the contents page index.html; any other context gives its own number, so 65552
    // becomes <data>/help/65552.html.
    return s_.dataDir / "help" / (context == 0 ? std::string("index.html") : std::to_string(context) + ".html");
}

bool FrameCommands::run(int command)
{
    SongEngine& engine = model_.engine();
    switch (command) {
    case cmd::kAbout: s_.dialogs.about(kAboutText); return true;
    case cmd::kClearChart:
        engine.chart().clear();
        if (s_.chartReplaced)
            s_.chartReplaced();
        return true;
    case cmd::kImportChart: importChart(); return true;
    case cmd::kExportChart: exportChart(); return true;
    case cmd::kLoadSong: loadSong(); return true;
    case cmd::kSaveSong: saveSong(); return true;
    case cmd::kExportMidi: exportMidi(); return true;
    // Returning true makes it count as a frame command, though nothing is done for it here.
    case cmd::kDragMidi: return true; // comes with drag and drop
    case cmd::kResetFactory:
        askThen(27008, [this] {
            if (s_.knobStore != nullptr)
                s_.knobStore->resetToFactoryDefaults();
        });
        return true;
    case cmd::kSaveFactory:
        // Without the ShowSaveDefaults flag the command is swallowed without a question.
        if (!model_.general().showSaveDefaults)
            return true;
        askThen(27009, [this] {
            if (s_.knobStore != nullptr && !s_.knobStore->saveFactoryDefaults())
                s_.dialogs.message("File: " + s_.knobStore->userFile("Defaults.vnk").string() + "  - cannot be written.");
        });
        return true;
    case cmd::kResetUser:
        askThen(27006, [this] {
            if (s_.knobStore != nullptr)
                s_.knobStore->recallUserDefaults();
        });
        return true;
    case cmd::kSaveUser:
        askThen(27007, [this] {
            if (s_.knobStore != nullptr && !s_.knobStore->saveUserDefaults())
                s_.dialogs.message("File: " + s_.knobStore->userFile("UserDefaults.vnk").string() + "  - cannot be written.");
        });
        return true;
    case cmd::kDemoSongs: {
        const std::filesystem::path folder = s_.dataDir / "Demo songs";
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            s_.dialogs.message(notFoundMessage(folder));
        else if (!s_.launcher.open(folder.string()))
            s_.dialogs.message("The folder " + folder.string() + " could not be opened (xdg-open is missing).");
        return true;
    }
    case cmd::kAuditionMouse:
    case cmd::kAuditionArrows:
    case cmd::kAuditionPlusMinus:
    case cmd::kAuditionAuto: model_.toggleAuditionOption(command); return true;
    // toggleInstantPlayback returns the new state, so the warning appears only when instant
    // playback is switched on, and only while its "RealTime" key is not suppressed.
    case cmd::kInstantPlayback:
        if (model_.toggleInstantPlayback())
            warn(57653, "RealTime");
        return true;
    case cmd::kSourcePluginAndTrack:
    case cmd::kSourcePluginOnly:
    case cmd::kSourceTrackOnly: model_.setRhythmSource(command); return true;
    default: break;
    }
    // A web id whose string is empty opens nothing but still counts as handled.
    if (command >= cmd::kWebFirst && command <= cmd::kWebLast) {
        const std::string address = FrameModel::webAddress(command);
        if (!address.empty())
            s_.launcher.open(address);
        return true;
    }
    // A help page file that does not exist is reported as not found rather than passed to the
    // launcher.
    if (const int context = FrameModel::helpContext(command); context >= 0) {
        const std::filesystem::path page = helpPage(context);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(page, ec))
            s_.dialogs.message(notFoundMessage(page));
        else
            s_.launcher.open(page.string());
        return true;
    }
    return false;
}

void FrameCommands::askThen(int question, std::function<void()> then)
{
    // The continuation takes `then` by move and runs it only on Yes; a No drops it. The parameter
    // lambdas hold `this`, so this object must still exist when the dialog answers.
    s_.dialogs.ask(std::string(resourceString(question)), [then = std::move(then)](bool yes) {
        if (yes)
            then();
    });
}

void FrameCommands::warn(int text, const std::string& key)
{
    const FrameModel::WarningShow gate = model_.warningGate(key);
    if (!gate.show)
        return;
    // The checkbox answer goes back to FrameModel, which stores it under the same key so that the
    // next warn can skip the dialog.
    s_.dialogs.warning(std::string(resourceString(text)), gate.checkBox,
                       [this, key](bool dontShowAgain) { model_.warningClosed(key, dontShowAgain); });
}

void FrameCommands::loaded(const std::string& error)
{
    // A failed load shows its reason and does not call chartReplaced, so the views are not
    // refreshed.
    if (!error.empty())
        s_.dialogs.message(error);
    else if (s_.chartReplaced)
        s_.chartReplaced();
}

void FrameCommands::importChart()
{
    s_.dialogs.chooseFile(kChartOpen, [this](std::optional<std::filesystem::path> path) {
        if (path)
            loaded(loadDocument(model_.engine(), s_.library, *path, DocumentKind::Chart).error);
    });
}

void FrameCommands::loadSong()
{
    s_.dialogs.chooseFile(kSongOpen, [this](std::optional<std::filesystem::path> path) {
        if (path)
            loaded(loadDocument(model_.engine(), s_.library, *path, DocumentKind::Song).error);
    });
}

void FrameCommands::exportChart()
{
    s_.dialogs.chooseFile(kChartSave, [this](std::optional<std::filesystem::path> path) {
        // A cancelled chooser gives nullopt, and nothing is saved or shown.
        if (path && !model_.engine().saveChart(*path))
            s_.dialogs.message("File: " + path->string() + "  - cannot be written.");
    });
}

void FrameCommands::saveSong()
{
    s_.dialogs.chooseFile(kSongSave, [this](std::optional<std::filesystem::path> path) {
        if (path && !model_.engine().saveSong(*path))
            s_.dialogs.message("File: " + path->string() + "  - cannot be written.");
    });
}

void FrameCommands::exportMidi()
{
    s_.dialogs.chooseFile(kMidiSave, [this](std::optional<std::filesystem::path> path) {
        if (!path)
            return;
        try {
            // Any failure of the atomic write surfaces here as an exception and ends in a message
            // naming the chosen path.
            writeFileAtomically(*path, [this](ByteStream& out) { model_.engine().renderSongToMidi(out); });
        } catch (const std::exception&) {
            s_.dialogs.message(cannotWriteMessage(*path));
        }
    });
}

} // namespace ptx::editor
