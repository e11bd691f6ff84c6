/*
 * Builds the editor's main window as a child widget. A vertical splitter holds the parameter
 * panels above the chart view, with a menu bar, a checkable toolbar and three dock bars around
 * them, all driven by command ids. Commands from menus, toolbar buttons, chart hooks, mail and
 * accelerators all funnel into routeCommand. It offers each one to ChartEditing first, then to the
 * chord bank or chart view, then to bar toggles and finally to the frame's command set. Engine,
 * knob, preset and chart listener callbacks only post mail, which a 10 ms timer drains on the
 * frame's thread. EditorRoot wraps the frame with a status strip and sends key presses to
 * accelerators or on to the host.
 */
#include "editor/qt/EditorFrame.h"

#include "editor/model/CommandIds.h"
#include "editor/model/EditorConfig.h"
#include "editor/qt/ChartEditing.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/DragWindow.h"
#include "editor/qt/ParametersContainer.h"
#include "panels/ControlIds.h"
#include "panels/PanelTemplate.h"
#include "knobs/PresetRegistryStore.h"
#include "editor/qt/QtKeys.h"
#include "platform/Profile.h"
#include "realtime/RtContext.h"
#include "resources/StringTable.h"
#include "song/SongEngine.h"
#include "strum/NoteOutput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ptx::editor {

namespace {

// One toolbar entry; buildToolbar checks for id 0 before it reads the label, because separators
// carry a null label.
struct ToolButton {
    int id;
    const char* label;
};
// The main toolbar, in its order; 0 is a separator.
constexpr ToolButton kToolButtons[] = {
    {cmd::kSharps, "#"},         {cmd::kFlats, "b"},           {0, nullptr},
    {cmd::kLockChart, "Lock"},   {cmd::kShowPositionNotes, "Pos"}, {cmd::kChartAudition, "Aud"}, {0, nullptr},
    {cmd::kKeyboardBar, "Kbd"},  {cmd::kChordBankBar, "Chords"}, {cmd::kPatternBankBar, "Patterns"},
};

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A bar's title: its caption and a button that hides it. The stock title
// bar's buttons fetch the style's icons anew for every bar and Qt 6.4 keeps
// them: a few kilobytes per editor opened, for the whole session.
QWidget* dockTitle(QDockWidget* dock)
{
    // Parenting the title to the dock ties its lifetime to the dock.
    auto* title = new QWidget(dock);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(4, 1, 2, 1);
    row->setSpacing(2);
    row->addWidget(new QLabel(dock->windowTitle(), title), 1);
    auto* hide = new QToolButton(title);
    hide->setText(QStringLiteral("\u00D7"));
    hide->setAutoRaise(true);
    hide->setFocusPolicy(Qt::NoFocus);
    hide->setToolTip(QStringLiteral("Hide"));
    // Hiding the dock changes its visibility, which buildDocks connects to a command-state
    // refresh, so the bar's checked menu item follows.
    QObject::connect(hide, &QToolButton::clicked, dock, &QDockWidget::hide);
    row->addWidget(hide, 0);
    return title;
}

// Seeds the chart's view from the profile model; storeLayout writes positionNotes and sharps back,
// while showChordIndex is only read here.
ChartViewSettings viewSettings(const FrameModel& model)
{
    ChartViewSettings s;
    s.positionNotes = model.layout().drawPositionNotes;
    s.sharps = model.layout().sharps;
    s.showChordIndex = model.general().showChordIndex;
    return s;
}

} // namespace

// ---- Frame --------------------------------------------------------------------------------

EditorFrame::EditorFrame(EditorSetup setup, QWidget* parent)
    : QMainWindow(parent, Qt::Widget),
      setup_(setup),
      model_(setup.engine, setup.profile),
      catalog_(model_.general().showSaveDefaults),
      chart_(setup.engine.chart(), setup.engine.knobs(), fonts_, viewSettings(model_)),
      ownDialogs_(setup.dialogs == nullptr ? std::make_unique<QtDialogs>(this) : nullptr),
      commands_(model_, FrameServices{setup.dialogs != nullptr ? *setup.dialogs : *ownDialogs_,
                                      setup.launcher != nullptr ? *setup.launcher : ownLauncher_, setup.knobStore,
                                      setup.library, setup.dataDir, [this] { chartReplaced(); },
                                      [this](const std::string& s) { status(s); }}),
      audition_(setup.engine),
      chartCommands_(setup.engine, chart_, history_, setup.library)
{
    // QMainWindow makes itself a top-level window; the frame is a child.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("PXFrame"));
    setWindowTitle(QStringLiteral("PXFrame"));
    // AllowTabbedDocks lets the two right-side banks stack as tabs.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    ChartWidgetHooks hooks;
    hooks.audition = [this](const Audition& a) { audition_.play(a); };
    // Converts a chart position to a song tick at kSongTicksPerQuarter resolution; without a host
    // locate callback it does nothing.
    hooks.locate = [this](ChartPosition p) {
        if (setup_.locate)
            setup_.locate(setup_.engine.chart().tickOf(p, kSongTicksPerQuarter));
    };
    hooks.status = [this](const std::string& s) { status(s); };
    hooks.command = [this](const CommandRequest& r) { routeCommand(r); };
    // Menu, edit and drag-start effects go to ChartEditing once it exists. A chord meant for the
    // keyboard bar becomes mail, with w = 1 when the chart is locked and 0 otherwise.
    hooks.other = [this](const Effects& fx) {
        if (editing_ != nullptr && (fx.menu || fx.edit || fx.dragStart))
            editing_->effects(fx);
        if (fx.keyboardChord) {
            Mail mail;
            mail.kind = MailKind::MiniKbdDraw;
            mail.w = chart_.locked() ? 1 : 0;
            mail.chord = *fx.keyboardChord;
            mailbox_.post(mail);
        }
    };

    // The splitter must exist before buildParameters, which parents the parameter container to it.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setChildrenCollapsible(false);
    buildParameters();
    // Both drop hooks answer false until editing_ is assigned a few lines below.
    hooks.admits = [this](const QMimeData& data) { return editing_ != nullptr && editing_->admits(data); };
    hooks.dropped = [this](const QMimeData& data, Point at, bool fromHere) {
        return editing_ != nullptr && editing_->drop(data, at, fromHere);
    };
    chartWidget_ = new ChartWidget(chart_, fonts_, hooks, splitter_);
    // ChartEditing is built after the widget it works on. Its callbacks refresh command states and
    // switch the parameter tab by dialog id.
    editing_ = new ChartEditing(*chartWidget_, chartCommands_, setup.engine, dialogs(), mailbox_, fonts_,
                                {[this] { updateCommandStates(); }, [this](int panel) { showPanel(panel); }});
    // A profile value outside 0..2 is pulled to the nearest end, e.g. 5 becomes 2, and a missing
    // value defaults to 2.
    chartCommands_.setMidiMode(static_cast<MidiInMode>(
        std::clamp(setup.profile.getInt("General", "MIDIMode", 2), 0, 2))); // the keyboard bar's "MIDI In" mode
    splitter_->addWidget(parameters_);
    splitter_->addWidget(chartWidget_);
    // Stretch factors 0 and 1 give any extra height to the chart row, while the parameter row
    // keeps its size.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);

    // restoreLayout must follow the menus, toolbar and docks, because restoreState matches
    // toolbars and docks by their object names.
    buildMenus();
    buildToolbar();
    buildDocks();
    restoreLayout();
    updateCommandStates();

    // The listeners are registered only after every part exists; the destructor removes them again
    // before its own teardown.
    setup_.engine.chart().setListener(this);
    // Knob changes, preset lists and the touch view reach the panels as mail.
    setup_.engine.songKnobs().addListener(this);
    setup_.engine.setDisplayListener(this);
    // With no PresetRegistryStore there is no preset listener, and the destructor checks presets_
    // the same way. A group change posts KnobChanged with index -1 and the group in the second
    // field.
    if (presets_ != nullptr)
        presetListener_ = presets_->addAllChangedListener(
            [this](std::uint32_t group) { mailbox_.post(MailKind::KnobChanged, -1, group); });
    parameters_->showStored();
    chartWidget_->setFocus(Qt::OtherFocusReason);

    // Three timers run here: mail every 10 ms, command states every 200 ms, and playback at the
    // configured period.
    connect(&mailTimer_, &QTimer::timeout, this, [this] { drainMail(); });
    mailTimer_.start(10);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { updateCommandStates(); });
    idleTimer_.start(200);
    // StartStop is posted only when the playing state flips, with w = -1 for playing and 0 for
    // stopped. While playing, each tick maps the real-time position onto the chart.
    connect(&playbackTimer_, &QTimer::timeout, this, [this] {
        SongEngine& engine = setup_.engine;
        const bool playing = engine.playing();
        if (playing != wasPlaying_) {
            wasPlaying_ = playing;
            mailbox_.post(MailKind::StartStop, playing ? -1 : 0);
        }
        if (!playing)
            return;
        if (RtContext* context = engine.context()) {
            const std::int32_t tpq = std::max(1, context->ticksPerQuarter());
            // Example: position 960 at 480 ticks per quarter gives 960 * kSongTicksPerQuarter /
            // 480 = 2 * kSongTicksPerQuarter. Negative positions count as 0, tpq is at least 1,
            // and 64-bit math keeps the product from overflowing.
            const std::int64_t chartTick = std::int64_t(std::max(context->position().value, 0)) * kSongTicksPerQuarter / tpq;
            const ChartPosition at = engine.chart().positionOf(static_cast<std::int32_t>(chartTick), kSongTicksPerQuarter).position;
            // The cursor moves by mail carrying the measure and slot packed together.
            mailbox_.post(MailKind::SetBbCursor, 0, packPosition(at.measure, at.slot));
        }
    });
    playbackTimer_.start(config::kPlaybackTimerMillis);
}

// Unregisters all four listeners and deletes ChartEditing while the members they use still live.
// It then writes splitter sizes, view settings and bar state back through storeLayout.
EditorFrame::~EditorFrame()
{
    if (presets_ != nullptr)
        presets_->removeAllChangedListener(presetListener_);
    setup_.engine.setDisplayListener(nullptr);
    setup_.engine.songKnobs().removeListener(this);
    delete editing_; // before the commands it works with go
    editing_ = nullptr;
    setup_.engine.chart().setListener(nullptr);
    storeLayout();
}

// Comes from the chart listener; it only posts mail, and ChartEditing or the chart handles it when
// the mail drains.
void EditorFrame::currentPositionChanged(ChartPosition) noexcept { mailbox_.post(MailKind::SetChordCursor); }

void EditorFrame::buildParameters()
{
    // dynamic_cast yields null for any other registry type; the panels then get no presets.
    presets_ = dynamic_cast<PresetRegistryStore*>(setup_.engine.knobs().presetRegistry());
    // Only the Knobs some panel shows are worth a mail; the generator's own
    // runtime values change on the real-time side all the time.
    knobsOnPanels_.assign(std::size_t(setup_.engine.knobs().catalog().maxIndex()) + 1, 0);
    for (const PanelTemplate& panel : builtInPanels())
        for (const PanelControl& c : panel.controls)
            if (const auto knob = control::knobOf(c.id); knob && std::size_t(*knob) < knobsOnPanels_.size())
                knobsOnPanels_[std::size_t(*knob)] = 1;
    PanelServices services;
    services.dialogs = &dialogs();
    services.presets = presets_;
    services.outputs = setup_.outputs;
    parameters_ = new ParametersContainer(setup_.engine.knobs(), setup_.engine.layout().panelId, services, splitter_);
    parameters_->setMinimumHeight(8);
    // Each resize of the container re-fits the parameter row once the first sizing is done.
    parameters_->resized = [this] { fitParameterRow(); };
}

void EditorFrame::knobChanged(int index) noexcept
{
    // Negative, out-of-range and unshown indices post nothing; a shown knob posts its index with
    // its current value.
    if (index >= 0 && std::size_t(index) < knobsOnPanels_.size() && knobsOnPanels_[std::size_t(index)] != 0)
        mailbox_.post(MailKind::KnobChanged, index, setup_.engine.knobs().value(index));
}

void EditorFrame::displayEvent(std::uint32_t item) noexcept
{
    // Only the low byte is tested; drainMail later unpacks the upper three bytes for touchView.
    if ((item & 0xFF) == kTouchView)
        mailbox_.post(MailKind::TouchView, static_cast<std::int32_t>(item));
}

void EditorFrame::showPanel(int dialogId)
{
    // Tabs are named by the dialog id in decimal, so dialog 7 looks for tab "7"; an unknown id
    // leaves the current tab.
    if (const auto tab = tabNamed(std::to_string(dialogId)))
        parameters_->chooseTab(*tab);
}

void EditorFrame::fitParameterRow()
{
    if (!sizesApplied_)
        return; // the first layout sizes the rows
    const int total = splitter_->height() - splitter_->handleWidth();
    if (total <= 0)
        return;
    // The chart keeps a few lines; a taller panel scrolls.
    constexpr int kChartKeeps = 60;
    // Example: total 500 and needed 600 gives clamp(600, 8, 440) = 440, leaving the chart 60.
    // Needed 100 gives 100 and 400. When total is 50 the upper bound is max(8, -10) = 8, so top is
    // 8.
    const int top = std::clamp(parameters_->neededHeight(), 8, std::max(8, total - kChartKeeps));
    splitter_->setSizes({top, std::max(1, total - top)});
}

QAction* EditorFrame::action(int id) const
{
    // Unknown ids yield null, so callers must check.
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QDockWidget* EditorFrame::dock(int barId) const
{
    const auto it = docks_.find(barId);
    return it == docks_.end() ? nullptr : it->second;
}

// Each command gets one action, so the menu and the toolbar share its enabled and checked state. A
// later call with the same id returns the first action and ignores its text.
QAction* EditorFrame::actionFor(int id, const QString& text)
{
    if (QAction* existing = action(id))
        return existing;
    auto* a = new QAction(text, this);
    const CommandText t = CommandCatalog::text(id);
    a->setStatusTip(qs(t.prompt));
    // An empty tooltip falls back to the prompt.
    a->setToolTip(qs(t.tooltip.empty() ? t.prompt : t.tooltip));
    a->setData(id);
    // The audition command goes straight to auditionButton; every other action is routed at the
    // chart's current cursor.
    connect(a, &QAction::triggered, this, [this, id] {
        if (id == cmd::kChartAudition)
            auditionButton();
        else
            routeCommand({id, chart_.cursor()});
    });
    actions_[id] = a;
    return a;
}

// Recursive: separators, submenus, captions shown as disabled entries, and command actions shared
// through actionFor.
QMenu* EditorFrame::buildMenu(const std::vector<MenuItem>& items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const MenuItem& item : items) {
        if (item.separator())
            menu->addSeparator();
        else if (item.submenu()) {
            QMenu* sub = buildMenu(item.children, menu);
            sub->setTitle(qs(item.text));
            menu->addMenu(sub);
        } else if (item.caption) {
            menu->addAction(qs(item.text))->setEnabled(false);
        } else {
            QString text = qs(item.text);
            text.replace(QLatin1Char('\t'), QStringLiteral("\t"));
            QAction* a = actionFor(item.id, text);
            menu->addAction(a);
        }
    }
    // Refreshing before each show keeps enabled and checked marks current even between idle ticks.
    connect(menu, &QMenu::aboutToShow, this, [this] { updateCommandStates(); });
    return menu;
}

void EditorFrame::buildMenus()
{
    QMenuBar* bar = menuBar();
    // A non-native bar keeps the menus inside the frame rather than in a platform-wide menu bar.
    bar->setNativeMenuBar(false);
    bar->setObjectName(QStringLiteral("MenuBar"));
    for (const MenuItem& popup : catalog_.menuBar()) {
        QMenu* menu = buildMenu(popup.children, bar);
        menu->setTitle(qs(popup.text));
        bar->addMenu(menu);
    }
    // The enharmonic submenu hangs on "En&harmonic" of the chart menu.
    if (QAction* enharmonic = action(cmd::kEnharmonic))
        enharmonic->setMenu(buildMenu(CommandCatalog::popup(cmd::kMenuEnharmonic), this));
}

void EditorFrame::buildToolbar()
{
    toolbar_ = new QToolBar(QStringLiteral("Main toolbar"), this);
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    toolbar_->setAllowedAreas(Qt::LeftToolBarArea | Qt::TopToolBarArea | Qt::BottomToolBarArea);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu); // the frame pops the bar menu
    for (const ToolButton& b : kToolButtons) {
        if (b.id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = actionFor(b.id, QString::fromLatin1(b.label));
        a->setCheckable(true); // every button of the toolbar is a check button
        toolbar_->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
}

void EditorFrame::buildDocks()
{
    // Each bar has its command id, caption, object name (used by saveState), allowed areas, start
    // area and first visibility, which restoreLayout may override.
    struct Bar {
        int id;
        const char* caption;
        const char* name;
        Qt::DockWidgetAreas areas;
        Qt::DockWidgetArea start;
        bool visible;
    };
    const Bar bars[] = {
        {cmd::kKeyboardBar, "Keyboard", "KeyboardBar", Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea, Qt::BottomDockWidgetArea, true},
        {cmd::kChordBankBar, "Chord Bank", "ChordBankBar", Qt::RightDockWidgetArea, Qt::RightDockWidgetArea, false},
        {cmd::kPatternBankBar, "Pattern Bank", "PatternBankBar", Qt::RightDockWidgetArea, Qt::RightDockWidgetArea, false},
    };
    for (const Bar& b : bars) {
        auto* dock = new QDockWidget(QString::fromLatin1(b.caption), this);
        dock->setObjectName(QString::fromLatin1(b.name));
        dock->setAllowedAreas(b.areas);
        auto* place = new QLabel(dock); // the bar's content comes with its own work
        place->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("Place"));
        // The keyboard placeholder is shorter and narrower than the two banks.
        place->setMinimumSize(b.id == cmd::kKeyboardBar ? QSize(120, 28) : QSize(140, 60));
        dock->setWidget(place);
        dock->setContextMenuPolicy(Qt::PreventContextMenu);
        dock->setTitleBarWidget(dockTitle(dock));
        addDockWidget(b.start, dock);
        dock->setVisible(b.visible);
        connect(dock, &QDockWidget::visibilityChanged, this, [this] { updateCommandStates(); });
        // Docks are keyed by their command id for toggleBar, bars() and the context menu test.
        docks_[b.id] = dock;
    }
}

void EditorFrame::restoreLayout()
{
    const std::string state = model_.toolBarState();
    // An empty state keeps the built placement; the state is the base64 text saveBars stores.
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void EditorFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Sizes are applied once, on the first resize that gives the splitter a positive height.
    if (sizesApplied_ || splitter_->height() <= 0)
        return;
    sizesApplied_ = true;
    // The song's pane sizes win over the profile's (a song that never saw an
    // editor stores 0); the chart row takes what the parameter row leaves.
    const auto& panes = setup_.engine.layout().paneSizes;
    const int parameters = panes[1] > 0 ? panes[1] : model_.layout().parametersAll;
    const int total = splitter_->height() - splitter_->handleWidth();
    // Example: parameters 300 and total 500 gives 300 and 200. Parameters 600 is capped at 476,
    // leaving the chart 24.
    const int top = std::clamp(parameters, 8, std::max(8, total - 24));
    splitter_->setSizes({top, std::max(1, total - top)});
    // A song that opens on a panel shows it whole, as choosing its tab would.
    if (parameters_->neededHeight() > top && parameters_->panel()->dialogId() != kEmptyPageId)
        fitParameterRow();
}

void EditorFrame::storeLayout()
{
    // A frame that was never sized writes no splitter sizes, so stored values are not replaced by
    // zeros.
    if (sizesApplied_) {
        const QList<int> sizes = splitter_->sizes();
        if (sizes.size() == 2) {
            model_.layout().parametersAll = sizes[0];
            model_.layout().chartAll = sizes[1];
            auto& panes = setup_.engine.layout().paneSizes;
            // The song stores the chart in slot 0 and the parameters in slot 1, capped at 32767 to
            // fit int16.
            panes[0] = static_cast<std::int16_t>(std::min(sizes[1], 32767));
            panes[1] = static_cast<std::int16_t>(std::min(sizes[0], 32767));
        }
    }
    model_.layout().drawPositionNotes = chart_.settings().positionNotes;
    model_.layout().sharps = chart_.settings().sharps;
    saveBars();
    model_.storeLayout();
}

void EditorFrame::saveBars() { model_.setToolBarState(saveState().toBase64().toStdString()); }

BarVisibility EditorFrame::bars() const
{
    auto shown = [this](int id) {
        const QDockWidget* d = dock(id);
        // isHidden rather than isVisible, so a bar counts as shown even while the frame itself is
        // not yet on screen.
        return d != nullptr && !d->isHidden();
    };
    return {shown(cmd::kKeyboardBar), shown(cmd::kChordBankBar), shown(cmd::kPatternBankBar), !toolbar_->isHidden()};
}

void EditorFrame::updateCommandStates()
{
    const BarVisibility visible = bars();
    // The state comes from ChartEditing when it answers. Otherwise chart-view commands, except
    // audition and instant playback, ask the chart, and everything else asks the model with the
    // bar visibility.
    for (auto& [id, a] : actions_) {
        // The frame's own switches inside the chart's range (40024, 40029) answer for themselves.
        const bool viewsOwn = CommandCatalog::owner(id) == CommandOwner::ChartView && id != cmd::kChartAudition
                              && id != cmd::kInstantPlayback;
        const std::optional<CommandState> edit = editing_ != nullptr ? editing_->state(id) : std::nullopt;
        const CommandState s = edit ? *edit : viewsOwn ? chart_.commandState(id) : model_.state(id, visible);
        a->setEnabled(s.enabled);
        // Once an action is checkable it stays checkable, even if a later state says otherwise.
        if (s.checkable || a->isCheckable()) {
            a->setCheckable(true);
            a->setChecked(s.checked);
        }
    }
}

void EditorFrame::status(const std::string& text)
{
    // showStatus is set by EditorRoot; without it the text is dropped.
    if (showStatus)
        showStatus(text);
}

bool EditorFrame::event(QEvent* event)
{
    // Hover tips from actions reach the status strip instead of QMainWindow's own status handling.
    if (event->type() == QEvent::StatusTip) {
        status(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
        return true;
    }
    return QMainWindow::event(event);
}

void EditorFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The bar menu on the menu bar, the toolbar and the pattern bank, not on
    // the keyboard bar or the chord bank.
    QWidget* under = childAt(event->pos());
    // Walks from the widget under the mouse up to the frame, so a click anywhere inside a bar
    // counts as a click on that bar.
    for (QWidget* w = under; w != nullptr && w != this; w = w->parentWidget()) {
        if (w == dock(cmd::kKeyboardBar) || w == dock(cmd::kChordBankBar) || w == centralWidget())
            return;
        if (w == toolbar_ || w == menuBar() || w == dock(cmd::kPatternBankBar)) {
            popupBarMenu(event->globalPos());
            return;
        }
    }
}

void EditorFrame::popupBarMenu(QPoint global)
{
    // Built afresh each time and deleted on close; the bar layout is saved as it hides, since its
    // items may have toggled bars.
    QMenu* menu = buildMenu(CommandCatalog::popup(cmd::kMenuControlBars), this);
    menu->setObjectName(QStringLiteral("ControlBarsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::aboutToHide, this, [this] { saveBars(); });
    menu->popup(global);
}

void EditorFrame::auditionButton()
{
    // Shift is read at click time, not from the triggering event.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    QWidget* button = toolbar_->widgetForAction(action(cmd::kChartAudition));
    const QRect r = button != nullptr ? button->geometry() : QRect();
    // The button rectangle is passed as left, top, right and bottom, with right and bottom made
    // exclusive by +1. A null button gives an empty rectangle.
    const AuditionClick click = model_.clickAudition(shift, {r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                                                     {toolbar_->width(), toolbar_->height()});
    if (click.menuAt) {
        QMenu* menu = buildMenu(CommandCatalog::popup(cmd::kMenuAudition), this);
        menu->setObjectName(QStringLiteral("AuditionMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The model gives the menu position in toolbar coordinates, mapped here to the screen.
        menu->popup(toolbar_->mapToGlobal(QPoint(click.menuAt->x, click.menuAt->y)));
    }
    updateCommandStates();
}

void EditorFrame::toggleBar(int id)
{
    // kToolBar flips the main toolbar; any other id flips its dock, and an unknown id changes
    // nothing.
    if (id == cmd::kToolBar)
        toolbar_->setVisible(toolbar_->isHidden());
    else if (QDockWidget* d = dock(id))
        d->setVisible(d->isHidden());
    updateCommandStates();
}

void EditorFrame::command(int id) { routeCommand({id, chart_.cursor()}); }

void EditorFrame::routeCommand(const CommandRequest& request)
{
    const int id = request.command;
    // ChartEditing gets first refusal, and keyboard focus returns to the chart after it acts.
    if (editing_ != nullptr && editing_->command(request)) {
        chartWidget_->setFocus();
        updateCommandStates();
        return;
    }
    switch (CommandCatalog::owner(id)) {
    case CommandOwner::ChordBank:
        if (QDockWidget* d = dock(cmd::kChordBankBar))
            d->setFocus();
        // Chord bank commands only focus the bank here.
        return; // the chord bank's commands come with the bank
    case CommandOwner::ChartView: {
        // The view first, then the frame's own handlers (40024, 40029).
        chartWidget_->setFocus();
        const Effects fx = chart_.command(id);
        if (fx.handled) {
            chartWidget_->apply(fx);
            updateCommandStates();
            return;
        }
        // Unhandled chart-view commands fall through to the frame's own handlers below.
        break;
    }
    case CommandOwner::Frame: break;
    }
    // Ids in the bar range toggle bars.
    if (id >= cmd::kBarFirst && id <= cmd::kBarLast) {
        toggleBar(id);
        return;
    }
    if (id == cmd::kChartAudition) {
        auditionButton();
        return;
    }
    // The edit range from delete through redo needs only focus; commands_.run never sees it.
    if (id >= cmd::kEditDelete && id <= cmd::kRedo) {
        chartWidget_->setFocus(); // the edit commands belong to the chart view
        return;
    }
    commands_.run(id);
    updateCommandStates();
}

// Runs when the frame's commands replace the chart. Editing resets first, then the panels and the
// chart refresh, and the two banks are told to reload by mail.
void EditorFrame::chartReplaced()
{
    editing_->chartReplaced();
    parameters_->showStored(); // a song brings the panel it was saved with
    chartWidget_->apply(chart_.refreshAfterLoad());
    mailbox_.post(MailKind::ChangeChords);
    mailbox_.post(MailKind::ChangePatterns);
}

void EditorFrame::drainMail()
{
    // Pending loads are checked before the mail, each tick.
    editing_->checkLoads();
    mailbox_.drain([this](const Mail& mail) {
        // ChartEditing sees every mail first; only what it declines is handled below.
        if (editing_->mail(mail))
            return;
        switch (mail.kind) {
        case MailKind::Command: command(mail.w); return;
        case MailKind::KnobChanged: parameters_->knobChanged(mail.w); return;
        case MailKind::TouchView: {
            const std::uint32_t item = static_cast<std::uint32_t>(mail.w);
            // Bytes 1, 2 and 3 of the posted display item, in that order.
            parameters_->touchView(int((item >> 8) & 0xFF), int((item >> 16) & 0xFF), int((item >> 24) & 0xFF));
            return;
        }
        case MailKind::ChangeChords:    // the chord bank's
        case MailKind::ChangePatterns:  // the pattern bank's
        case MailKind::MiniKbdDraw:     // the keyboard bar's
        case MailKind::KbdNote:
        case MailKind::MidiNote:
            // Mail for bar contents not built here is dropped.
            return;
        case MailKind::RefreshAll:
            // Index -1 refreshes every panel control, after which the chart and command states
            // follow.
            parameters_->knobChanged(-1);
            chartWidget_->apply(chart_.onMail(mail));
            updateCommandStates();
            return;
        default: chartWidget_->apply(chart_.onMail(mail)); return;
        }
    });
}

// ---- Root ------------------------------------------------------------------------------------

EditorRoot::EditorRoot(EditorSetup setup, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlektoraEditor"));
    // The frame sits above a fixed-height status strip, with no margins or spacing between them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frame_ = new EditorFrame(setup, this);
    strip_ = new QLabel(this);
    strip_->setObjectName(QStringLiteral("StatusStrip"));
    strip_->setFixedHeight(config::kStatusStripHeight);
    strip_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The strip starts with a string from the resource table.
    strip_->setText(QString::fromUtf8(resourceString(40183).data(), qsizetype(resourceString(40183).size())));
    layout->addWidget(frame_, 1);
    layout->addWidget(strip_, 0);
    // Status text from the frame and its hooks lands in the strip.
    frame_->showStatus = [this](const std::string& text) { strip_->setText(QString::fromStdString(text)); };
}

void EditorRoot::keyPressEvent(QKeyEvent* event)
{
    // Accelerators win first. Keys the editor keeps, or every key when the host gave no passKeyOn,
    // are accepted and go no further; the rest go to the host.
    const KeyPress key = toKeyPress(*event);
    if (const auto command = CommandCatalog::acceleratorFor(key)) {
        frame_->command(*command);
        return;
    }
    if (editorKeepsKey(key, false) || !passKeyOn) {
        event->accept();
        return;
    }
    passKeyOn(event);
}

void EditorRoot::keyReleaseEvent(QKeyEvent* event)
{
    // Releases skip the accelerator lookup but follow the same keep-or-pass rule as presses.
    const KeyPress key = toKeyPress(*event);
    if (editorKeepsKey(key, false) || !passKeyOn) {
        event->accept();
        return;
    }
    passKeyOn(event);
}

} // namespace ptx::editor
