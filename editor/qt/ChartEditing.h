#pragma once
// ChartEditing: the chart's editing in the Qt editor. It carries the
// editing commands (ChartCommands) out in the window: the Edit commands
// with QClipboard, the chart dialogs, the chord menus (132/133, typed
// letters) with their preview, the chord context menu (135) with the Bass
// (137/138) and Enharmonic (131) submenus, the pattern menu (143), the
// in-place rename of user chords, drags out of the chart (QDrag), drops on
// it, and the drag window of "Drag'n'Drop MIDI". After every change it
// repaints, posts PXCW_CHANGE_CHORDS / PXCW_CHANGE_PATTERNS to the frame
// and lets the frame update its commands' states. [ui]

#include "editor/model/ChartCommands.h"
#include "editor/model/ChordMenus.h"
#include "editor/model/Dialogs.h"
#include "editor/model/Mailbox.h"
#include "editor/qt/DragWindow.h"

#include <QObject>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace ptx {
class SongEngine;
}

namespace ptx::editor {

class ChartWidget;
class ChordMenuStyle;
class QtTextMetrics;

struct ChartEditingHooks {
    std::function<void()> statesChanged;   // the commands' enabled states may have changed
    std::function<void(int panel)> showPanel; // show a parameter panel (407: the Rhythm Library)
};

class ChartEditing final : public QObject {
public:
    ChartEditing(ChartWidget& widget, ChartCommands& commands, SongEngine& engine, Dialogs& dialogs, Mailbox& mailbox,
                 const QtTextMetrics& fonts, ChartEditingHooks hooks);
    ~ChartEditing() override;

    // [ui] Runs a command of the chart, the Edit menu, 33001 "Clear Chart"
    // or 33007 "Drag'n'Drop MIDI"; false when it is none of these.
    bool command(const CommandRequest& request);
    // [ui] The enabled state of those commands; none for the others.
    std::optional<CommandState> state(int command) const;
    // [ui] What the chart view asked for: menus, edits, a drag.
    void effects(const Effects& fx);
    // [ui] PXCW_SET_USERCHORD, PXCW_MIDI_CHORD and PXCW_CLOSE_EDIT; false for other mail.
    bool mail(const Mail& mail);
    // [ui] A chart was read into the instance behind the editor's back (the
    // host's effSetChunk): the histories are emptied and the view refreshed.
    void checkLoads();
    // [ui] The frame read or cleared the chart itself.
    void chartReplaced();

    // [ui] Drops on the chart: whether a drag offers something a drop
    // takes, and the drop at a point of the chart (content coordinates).
    bool admits(const QMimeData& data) const;
    bool drop(const QMimeData& data, Point at, bool fromThisView);

    DragWindow* dragWindow() const noexcept { return dragWindow_; }
    // The menu open now (tests).
    QMenu* openMenu() const noexcept { return menu_; }

private:
    void apply(const EditResult& result);
    void runDialog(int command, ChartPosition at);
    void copy();
    void paste();
    void startDrag(const Effects& fx);
    void showDragWindow();
    void rename(ChartPosition at);
    void popupChordMenu(const MenuRequest& request);
    void popupContextMenu(const MenuRequest& request);
    void popupBassMenu(const MenuRequest& request);
    void previewBassItems(QMenu* menu);
    void popupPatternMenu(const MenuRequest& request);
    QMenu* chordMenu(const std::vector<ChordMenuItem>& items, QWidget* parent);
    void showMenu(QMenu* menu, const MenuRequest& request);
    void previewed(const std::string& status);

    ChartWidget& widget_;
    ChartCommands& commands_;
    SongEngine& engine_;
    Dialogs& dialogs_;
    Mailbox& mailbox_;
    const QtTextMetrics& fonts_;
    ChartEditingHooks hooks_;
    std::unique_ptr<ChordMenuStyle> menuStyle_;
    QPointer<QMenu> menu_;
    QPointer<DragWindow> dragWindow_;
    bool clipHasOurs_ = false;
    // The drag that left this view, while it lasts.
    std::vector<ChartPosition> dragged_;
    bool dragMove_ = false;
};

} // namespace ptx::editor
