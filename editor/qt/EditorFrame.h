#pragma once
// EditorFrame: the editor's frame, a QMainWindow used as a child widget.
// Menu bar (menu 141 from the CommandCatalog), the main toolbar of check
// buttons, a splitter with the parameter container above (the empty page
// until the panels come) and the chart view below, dock areas with the
// keyboard bar (bottom), the chord bank and the pattern bank (right,
// hidden), and the bar menu on the bars that offer it. Commands go where
// the catalog routes them; registered messages arrive through the mailbox
// and are drained on the UI thread.
//
// EditorRoot is what the host's window holds: the frame with the 20-pixel
// status strip below it. Keys nobody in it takes go on to the host. [ui]

#include "editor/model/AuditionPlayer.h"
#include "editor/model/ChartCommands.h"
#include "editor/model/ChartViewModel.h"
#include "editor/model/CommandCatalog.h"
#include "editor/model/FrameCommands.h"
#include "editor/model/FrameModel.h"
#include "editor/model/Mailbox.h"
#include "editor/qt/QtDialogs.h"
#include "editor/qt/QtTextMetrics.h"
#include "song/ChartData.h"
#include "song/SongEngine.h"
#include "song/SongKnobSet.h"

#include <QMainWindow>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QKeyEvent;

namespace ptx {
class KnobStore;
class OutputChooser;
class PresetRegistryStore;
class Profile;
class RhythmLibrary;
} // namespace ptx

namespace ptx::editor {

class ChartEditing;
class ChartWidget;
class ParametersContainer;

struct EditorSetup {
    SongEngine& engine;
    Profile& profile;
    KnobStore* knobStore = nullptr;
    RhythmLibrary* library = nullptr;
    std::filesystem::path dataDir;
    Dialogs* dialogs = nullptr;   // null: Qt's dialogs
    Launcher* launcher = nullptr; // null: xdg-open
    std::function<void(std::int32_t chartTick)> locate;
    OutputChooser* outputs = nullptr; // the output panel's list; null: empty
};

class EditorFrame final : public QMainWindow, private ChartListener, private KnobListener, private SongDisplayListener {
public:
    EditorFrame(EditorSetup setup, QWidget* parent = nullptr);
    ~EditorFrame() override;

    // [ui] Runs a command as the menus do (routing included).
    void command(int id);
    // [ui] Hands the waiting registered messages to their receivers.
    void drainMail();
    // [any] Where the real-time side and the bars post.
    Mailbox& mailbox() noexcept { return mailbox_; }
    // [ui] The enabled and checked states of every action, as the idle update does.
    void updateCommandStates();
    // [ui] Splitter heights and bar state into the engine's layout and the profile.
    void storeLayout();

    FrameModel& model() noexcept { return model_; }
    // The dialogs the frame's commands use.
    Dialogs& dialogs() noexcept { return setup_.dialogs != nullptr ? *setup_.dialogs : *ownDialogs_; }
    ChartWidget* chartView() noexcept { return chartWidget_; }
    ParametersContainer* parameters() noexcept { return parameters_; }
    // [ui] Fits the splitter's parameter row around the panel shown.
    void fitParameterRow();
    ChartEditing* editing() noexcept { return editing_; }
    ChartCommands& chartCommands() noexcept { return chartCommands_; }
    // [ui] Shows a parameter panel by its dialog identifier, as a click on
    // its tab does (407: the Rhythm Library's tab).
    void showPanel(int dialogId);
    QSplitter* splitter() noexcept { return splitter_; }
    QToolBar* toolbar() noexcept { return toolbar_; }
    QAction* action(int id) const;
    QDockWidget* dock(int barId) const;
    std::function<void(const std::string&)> showStatus;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void currentPositionChanged(ChartPosition) noexcept override;
    void knobChanged(int index) noexcept override;            // [any] posts PXCW_KNOB_CHANGED
    void displayEvent(std::uint32_t item) noexcept override;  // [rt] posts the touch view's lamps
    void buildParameters();
    void buildMenus();
    QMenu* buildMenu(const std::vector<MenuItem>& items, QWidget* parent);
    QAction* actionFor(int id, const QString& text);
    void buildToolbar();
    void buildDocks();
    void restoreLayout();
    void routeCommand(const CommandRequest& request);
    void toggleBar(int id);
    void auditionButton();
    void popupBarMenu(QPoint global);
    void saveBars();
    void status(const std::string& text);
    void chartReplaced();
    BarVisibility bars() const;

    EditorSetup setup_;
    FrameModel model_;
    CommandCatalog catalog_;
    QtTextMetrics fonts_;
    ChartViewModel chart_;
    Mailbox mailbox_;
    std::unique_ptr<QtDialogs> ownDialogs_;
    XdgLauncher ownLauncher_;
    FrameCommands commands_;
    AuditionPlayer audition_;
    UndoHistory history_;
    ChartCommands chartCommands_;
    ChartWidget* chartWidget_ = nullptr;
    ChartEditing* editing_ = nullptr;
    QSplitter* splitter_ = nullptr;
    ParametersContainer* parameters_ = nullptr;
    PresetRegistryStore* presets_ = nullptr;
    int presetListener_ = 0;
    std::vector<std::uint8_t> knobsOnPanels_; // by knob index; built once, then only read (any thread)
    QToolBar* toolbar_ = nullptr;
    std::map<int, QDockWidget*> docks_;
    std::map<int, QAction*> actions_;
    QTimer mailTimer_;
    QTimer idleTimer_;
    QTimer playbackTimer_;
    bool sizesApplied_ = false;
    bool wasPlaying_ = false;
};

class EditorRoot final : public QWidget {
public:
    EditorRoot(EditorSetup setup, QWidget* parent = nullptr);
    EditorFrame* frame() noexcept { return frame_; }
    QLabel* strip() noexcept { return strip_; }
    // Keys nobody took: the embedding sends them to the host's window.
    std::function<void(QKeyEvent*)> passKeyOn;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    EditorFrame* frame_;
    QLabel* strip_;
};

} // namespace ptx::editor
