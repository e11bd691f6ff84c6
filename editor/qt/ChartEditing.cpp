/*
 * Turns what the chart view, the menus, the clipboard and the mailbox ask for into ChartCommands
 * calls, and routes each EditResult through apply, which repaints, posts change mail, shows a
 * message and calls statesChanged. Chord, bass, context and pattern menus are built on demand.
 * Their actions carry the data that the hovered and triggered handlers read back. showMenu keeps
 * at most one of them open in menu_. The clipboard's holding of chart formats is cached in
 * clipHasOurs_ for state and the context menu. During a drag out of the view, dragged_ and
 * dragMove_ let a drop back into this view become a move.
 */
#include "editor/qt/ChartEditing.h"

#include "editor/model/ChordFromNotes.h"
#include "editor/model/CommandIds.h"
#include "editor/model/DragFiles.h"
#include "editor/qt/ChartMime.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/ChordMenuStyle.h"
#include "editor/qt/DragWindow.h"
#include "song/SongEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <cstring>
#include <functional>

namespace ptx::editor {

namespace {

constexpr int kRhythmLibraryPanel = 407;

// Commands that need a form from the user first, run through runDialog instead of
// ChartCommands::run.
bool isDialogCommand(int command)
{
    switch (command) {
    case cmd::kSongLength:
    case cmd::kSetDivision:
    case cmd::kLayout:
    case cmd::kInsertMeasures:
    case cmd::kDeleteMeasures:
    case cmd::kMeasuresInStaff:
    case cmd::kTranspose:
    case cmd::kInsertMeter: return true;
    default: return false;
    }
}

// The view answers for these itself; the frame for 40024 and 40029.
bool viewsOwn(int command)
{
    return command == cmd::kShowPositionNotes || command == cmd::kLockChart || command == cmd::kChartAudition
           || command == cmd::kInstantPlayback;
}

// Relies on the Edit commands having consecutive ids from kEditDelete to kRedo.
bool isEditCommand(int command) { return command >= cmd::kEditDelete && command <= cmd::kRedo; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Hovering reaches only the menu that holds the item (a submenu does not
// pass it on to its parent unless opened from it), so every menu of the
// tree answers for its own items.
void onHover(QMenu* menu, QObject* context, const std::function<void(QAction*)>& hovered)
{
    // The parent check keeps a submenu's items from being reported twice: once by the submenu and
    // once by an ancestor that is given the same signal.
    QObject::connect(menu, &QMenu::hovered, context, [menu, hovered](QAction* a) {
        if (a->parent() == menu)
            hovered(a);
    });
    // Only submenus owned by this menu are followed; chordMenu and the context menu parent their
    // submenus this way, so the recursion covers the whole tree.
    for (QAction* a : menu->actions())
        if (a->menu() != nullptr && a->menu()->parent() == menu)
            onHover(a->menu(), context, hovered);
}

// The id stored as data is what the triggered handlers read back with toInt and pass to command.
QAction* commandAction(QMenu* menu, int id, const std::string& text, bool enabled)
{
    QAction* a = menu->addAction(qs(text));
    a->setData(id);
    a->setEnabled(enabled);
    return a;
}

} // namespace

// The QObject parent is the widget, so this object is destroyed with it.
ChartEditing::ChartEditing(ChartWidget& widget, ChartCommands& commands, SongEngine& engine, Dialogs& dialogs,
                           Mailbox& mailbox, const QtTextMetrics& fonts, ChartEditingHooks hooks)
    : QObject(&widget), widget_(widget), commands_(commands), engine_(engine), dialogs_(dialogs), mailbox_(mailbox),
      fonts_(fonts), hooks_(std::move(hooks)), menuStyle_(std::make_unique<ChordMenuStyle>(fonts))
{
    // Whether the clipboard holds our formats is read once per change: asking
    // a foreign owner at every idle update would cost a round trip each time.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard may hold no data at all; that counts as not ours.
    auto reread = [this, clipboard] {
        const QMimeData* data = clipboard->mimeData();
        clipHasOurs_ = data != nullptr && hasChartFormat(*data);
    };
    connect(clipboard, &QClipboard::dataChanged, this, reread);
    reread();
}

ChartEditing::~ChartEditing()
{
    // The window around is going: a closing menu must not repaint or
    // report through it, so it is cut off first; the slot gets its chord back.
    if (menu_ != nullptr) {
        QObject::disconnect(menu_, nullptr, this, nullptr);
        for (QMenu* sub : menu_->findChildren<QMenu*>())
            QObject::disconnect(sub, nullptr, this, nullptr);
        menu_->close();
    }
    // Called even when no menu is open, so a chord menu begun without a popup is ended too.
    commands_.endChordMenu();
    // dragWindow_ is a QPointer, so if the window is already gone this deletes null, which does
    // nothing.
    delete dragWindow_;
}

// ---- Results ---------------------------------------------------------------------------------

void ChartEditing::apply(const EditResult& r)
{
    // An unhandled result changes nothing, not even the view.
    if (!r.handled)
        return;
    widget_.apply(r.view);
    if (r.chords)
        mailbox_.post(MailKind::ChangeChords);
    if (r.patterns)
        mailbox_.post(MailKind::ChangePatterns);
    if (!r.message.empty())
        dialogs_.message(r.message);
    if (hooks_.statesChanged)
        hooks_.statesChanged();
}

std::optional<CommandState> ChartEditing::state(int command) const
{
    // These answer nothing here, so the view or the frame supplies their state.
    if (viewsOwn(command) || command == cmd::kSharps || command == cmd::kFlats)
        return std::nullopt;
    // Drag'n'Drop MIDI gets a fixed state that does not depend on the chart.
    if (command == cmd::kDragMidi)
        return CommandState{true, false, false};
    // The cached clipboard flag lets Paste's state be answered without reading the clipboard.
    if (command == cmd::kClearChart || isEditCommand(command) || (command >= cmd::kChartFirst && command <= cmd::kChartLast))
        return commands_.state(command, clipHasOurs_);
    return std::nullopt;
}

bool ChartEditing::command(const CommandRequest& request)
{
    const int id = request.command;
    const ChartPosition at = request.position;
    // Returns before the switch so that these view commands never reach ChartCommands.
    if (viewsOwn(id))
        return false;
    switch (id) {
    case cmd::kDragMidi: showDragWindow(); return true;
    case cmd::kCopy: copy(); return true;
    case cmd::kCut:
        // Copying comes first, so the clipboard gets the entries before cut removes them.
        copy();
        apply(commands_.cut());
        return true;
    case cmd::kPaste: paste(); return true;
    case cmd::kRenameUserChord: rename(at); return true;
    case cmd::kRhythmLibrary:
        if (hooks_.showPanel)
            hooks_.showPanel(kRhythmLibraryPanel);
        return true;
    default: break;
    }
    // Dialog commands always count as handled, even when no form is shown for them.
    if (isDialogCommand(id)) {
        runDialog(id, at);
        return true;
    }
    const EditResult r = commands_.run(id, at);
    apply(r);
    // Chart and Edit commands are claimed even when nothing was done, so they are not passed on to
    // another handler.
    return r.handled || (id >= cmd::kChartFirst && id <= cmd::kChartLast) || isEditCommand(id);
}

void ChartEditing::runDialog(int command, ChartPosition at)
{
    std::optional<DialogForm> form = commands_.dialogFor(command, at);
    if (!form)
        return;
    // The form's position comes in content coordinates; a 1×1 rectangle at that point is mapped
    // through the viewport to the screen so the dialog can open there.
    if (form->at) {
        // The cell's corner on the screen.
        const QRect cell = widget_.toViewport(Rect::fromSize(form->at->x, form->at->y, 1, 1));
        const QPoint global = widget_.viewport()->mapToGlobal(cell.topLeft());
        form->at = Point{global.x(), global.y()};
    }
    // The meter is taken now, when the dialog opens, and the form is checked against that meter
    // while it is edited.
    const ChartMeter meter = commands_.meterAt(at);
    // The answer may arrive after this object is gone; the QPointer turns null then, and the
    // callback does nothing.
    QPointer<ChartEditing> self(this);
    dialogs_.form(
        *form, [meter](const DialogForm& f) { return checkForm(f, meter); },
        [self, command, at](std::optional<DialogForm> answered) {
            // An empty answer applies nothing.
            if (self != nullptr && answered)
                self->apply(self->commands_.applyDialog(command, at, *answered));
        });
}

// ---- Clipboard ---------------------------------------------------------------------------------

void ChartEditing::copy()
{
    const ChartClip clip = commands_.copy();
    // When no mime data can be made, the clipboard and the cached flag are left as they were.
    if (QMimeData* data = toMimeData(clip)) {
        QGuiApplication::clipboard()->setMimeData(data);
        // Set at once, without waiting for dataChanged to reread it.
        clipHasOurs_ = true;
    }
}

void ChartEditing::paste()
{
    // Paste reads the clipboard afresh instead of trusting the cached flag.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !hasChartFormat(*data))
        return;
    apply(commands_.paste(fromMimeData(*data).clip));
}

// ---- Drag and drop ----------------------------------------------------------------------------

void ChartEditing::startDrag(const Effects& fx)
{
    ChartClip clip = commands_.clipOf(fx.dragged, fx.dragPatterns);
    std::filesystem::path file;
    std::string failed;
    // The MIDI file is for drop targets outside the chart. If it cannot be written, the drag still
    // goes ahead without it, and the error is shown only after the drag ends.
    if (!clip.midi.empty()) {
        const DragFile written = writeChordDragFile(clip.midi);
        if (written.ok())
            file = written.path;
        else
            failed = written.error;
    }
    QMimeData* data = toMimeData(clip, file);
    if (data == nullptr)
        return;
    // These are set only while exec runs, which blocks until the drop. So drop() in this same view
    // sees them, and they are cleared right after.
    dragged_ = fx.dragged;
    dragMove_ = fx.dragMove;
    auto* drag = new QDrag(&widget_);
    drag->setMimeData(data);
    // Copy is the default action; the move is picked by the drop target.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    dragged_.clear();
    dragMove_ = false;
    if (!failed.empty())
        dialogs_.message(failed);
}

bool ChartEditing::admits(const QMimeData& data) const
{
    // Chart data and MIDI are always taken. Anything else is judged by ChartCommands from its
    // local file paths alone; remote URLs are left out.
    if (hasChartFormat(data) || data.hasFormat(QString::fromLatin1(kMidiMimeType)))
        return true;
    ChartDrop files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files.files.emplace_back(url.toLocalFile().toStdString());
    return ChartCommands::admits(files);
}

bool ChartEditing::drop(const QMimeData& data, Point at, bool fromThisView)
{
    const HitResult hit = widget_.model().hitTest(at);
    // Only a slot or a track row takes a drop; the track flag below tells ChartCommands which of
    // the two was hit.
    if (hit.kind != HitResult::Kind::Slot && hit.kind != HitResult::Kind::Track)
        return false;
    ChartDrop offered = fromMimeData(data);
    // Only a drop from this view during a drag begun as a move removes the dragged entries. A
    // copy, or data from elsewhere, leaves the source in place.
    offered.moveFromThisView = fromThisView && dragMove_;
    if (offered.moveFromThisView)
        offered.movedFrom = dragged_;
    const EditResult r = commands_.drop(offered, hit.position, hit.kind == HitResult::Kind::Track);
    apply(r);
    return r.changed;
}

void ChartEditing::showDragWindow()
{
    // A fresh song file is written each time. If that fails, only the message is shown and no
    // window opens.
    const DragFile file = writeSongDragFile(engine_);
    if (!file.ok()) {
        dialogs_.message(file.error);
        return;
    }
    // The window is made once, owned by the top-level window, and reused for each later request.
    if (dragWindow_ == nullptr)
        dragWindow_ = new DragWindow(widget_.window());
    dragWindow_->setFile(file.path);
    dragWindow_->adjustSize();
    // Placed 20 pixels right and down from the widget's top-left corner on the screen.
    dragWindow_->move(widget_.mapToGlobal(QPoint(20, 20)));
    dragWindow_->show();
    dragWindow_->raise();
}

// ---- Messages and renaming --------------------------------------------------------------------

bool ChartEditing::mail(const Mail& mail)
{
    switch (mail.kind) {
    case MailKind::SetUserChord: apply(commands_.setUserChord(mail.chord)); return true;
    case MailKind::MidiChord: apply(commands_.midiChord(mail.chord)); return true;
    case MailKind::CloseEdit: {
        // The text is a fixed-size buffer; strnlen stops at the first NUL or at its end, so a
        // buffer that fills every byte is read whole.
        const std::string text(mail.text.data(), strnlen(mail.text.data(), mail.text.size()));
        // A nonzero w passes true, the same flag that rename passes when Enter confirms the edit.
        apply(commands_.closeEdit(widget_.model().cursor(), mail.w != 0, text));
        return true;
    }
    default: return false;
    }
}

void ChartEditing::rename(ChartPosition at)
{
    const std::optional<std::string> name = commands_.userChordName(at);
    // No user chord at the position, or a locked chart: no editor opens.
    if (!name || widget_.model().locked())
        return;
    auto* edit = new QLineEdit(qs(*name), widget_.viewport());
    edit->setObjectName(QStringLiteral("RenameUserChord"));
    edit->setMaxLength(int(UserChordName::kCapacity));
    const QRect cell = widget_.toViewport(widget_.model().layout().cellRect(at));
    // The editor covers the cell's corner and is at least 90 pixels wide, so a narrow cell still
    // leaves room to type.
    edit->setGeometry(cell.left(), cell.top(), std::max(cell.width(), 90), 20);
    edit->selectAll();
    edit->show();
    edit->setFocus();
    // Enter also ends editing, so editingFinished follows returnPressed. The shared flag tells the
    // second handler that the edit was already taken, so it does not delete the editor or move the
    // focus a second time.
    auto confirmed = std::make_shared<bool>(false);
    // The editor is the context of both connections, so the handlers go away with it.
    connect(edit, &QLineEdit::returnPressed, edit, [this, edit, at, confirmed] {
        *confirmed = true;
        apply(commands_.closeEdit(at, true, edit->text().toStdString()));
        edit->deleteLater();
        widget_.setFocus();
    });
    connect(edit, &QLineEdit::editingFinished, edit, [this, edit, confirmed] {
        if (!*confirmed) {
            edit->deleteLater(); // left without Enter: nothing changes
            widget_.setFocus();
        }
    });
}

void ChartEditing::checkLoads()
{
    // Only when ChartCommands has noticed a new chart is the model rebuilt and the view repainted.
    if (commands_.noticeLoads())
        widget_.apply(widget_.model().refreshAfterLoad());
}

void ChartEditing::chartReplaced() { commands_.chartReplaced(); }

// ---- The view's requests ------------------------------------------------------------------------

void ChartEditing::effects(const Effects& fx)
{
    // A drag start ends the handling: any edit or menu in the same Effects is ignored.
    if (fx.dragStart) {
        startDrag(fx);
        return;
    }
    if (fx.edit) {
        const EditRequest& e = *fx.edit;
        switch (e.kind) {
        case EditRequest::Kind::DeleteBefore: apply(commands_.deleteAt(e.at)); break;
        case EditRequest::Kind::MovePositionNote: apply(commands_.movePositionNote(e.at, e.step)); break;
        case EditRequest::Kind::Transpose: apply(commands_.transpose(e.at, e.step)); break;
        case EditRequest::Kind::PatternLength: apply(commands_.altClick(e.at)); break;
        case EditRequest::Kind::TrackDoubleClick: apply(commands_.trackDoubleClick(e.at)); break;
        // Resizing runs in three steps. Start and move only change ChartCommands' pending state
        // and repaint; only the end yields a result to apply and record.
        case EditRequest::Kind::ResizeStart: commands_.beginResize(e.at); break;
        case EditRequest::Kind::ResizeMove:
            commands_.resizeTo(e.tick);
            widget_.viewport()->update();
            break;
        case EditRequest::Kind::ResizeEnd: apply(commands_.endResize()); break;
        case EditRequest::Kind::PlaceChordFromMessage: break; // the mail itself carries the chord
        }
    }
    // An edit and a menu in the same Effects are both carried out, the edit first.
    if (fx.menu) {
        switch (fx.menu->kind) {
        case MenuRequest::Kind::ChordEntry:
        case MenuRequest::Kind::ChordType: popupChordMenu(*fx.menu); break;
        case MenuRequest::Kind::ChordContext: popupContextMenu(*fx.menu); break;
        case MenuRequest::Kind::Bass: popupBassMenu(*fx.menu); break;
        case MenuRequest::Kind::Pattern: popupPatternMenu(*fx.menu); break;
        }
    }
}

// ---- Menus ------------------------------------------------------------------------------------

QMenu* ChartEditing::chordMenu(const std::vector<ChordMenuItem>& items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setStyle(menuStyle_.get());
    for (const ChordMenuItem& item : items) {
        // Separators and submenus are built before leaf items; submenus recurse with this menu as
        // their parent, which is how onHover finds them.
        if (item.separator()) {
            menu->addSeparator();
        } else if (!item.children.empty()) {
            QMenu* sub = chordMenu(item.children, menu);
            sub->setTitle(qs(item.text));
            menu->addMenu(sub);
        } else {
            // The action text comes from a Chord built from the item's root and code, so it reads
            // as the chord symbol does elsewhere.
            Chord chord;
            chord.clear();
            chord.root = item.root;
            const ChordCode code = ChordCode::fromCode(item.code);
            chord.setTypeByCode(code.family, code.level, code.sub);
            QAction* a = menu->addAction(qs(chord.chordText()));
            // The handlers read back this list as letter, accidental, code, in that order.
            a->setData(QVariantList{item.root.letter, item.root.accidental, item.code});
            a->setProperty("chordSymbol", item.markup);
            // Items with markup are chord symbols and the rest are bass notes; the hover and
            // triggered handlers choose between them by these two properties.
            a->setProperty("bass", !item.markup);
        }
    }
    return menu;
}

void ChartEditing::showMenu(QMenu* menu, const MenuRequest& request)
{
    // Only one menu is open at a time; the older one is closed before the new one takes menu_.
    if (menu_ != nullptr)
        menu_->close();
    menu_ = menu;
    // Deleted on close, so menu_, a QPointer, turns null by itself afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Below the slot, which stays uncovered.
    const QRect cell = widget_.toViewport(request.at);
    menu->popup(widget_.viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1)));
}

void ChartEditing::previewed(const std::string& status)
{
    // The slot shows the previewed chord, and so does the keyboard bar.
    Effects fx = widget_.model().setCursor(widget_.model().cursor());
    fx.repaintAll = true;
    fx.status = status;
    widget_.apply(fx);
}

void ChartEditing::popupChordMenu(const MenuRequest& request)
{
    const ChartPosition slot = request.position;
    // The cursor moves to the slot first, even when no menu can be opened there.
    widget_.apply(widget_.model().setCursor(slot));
    // ChartCommands refuses the menu for this slot; nothing opens.
    if (!commands_.beginChordMenu(slot))
        return;
    const bool sharps = widget_.model().settings().sharps;
    QMenu* menu = nullptr;
    if (request.kind == MenuRequest::Kind::ChordType) {
        // The typed letter, raised or not, becomes a root spelled by the sharps setting, and only
        // that root's chord types are offered.
        menu = chordMenu(chordTypeMenu(rootOfLetter(request.root, request.raised, sharps)), &widget_);
    } else {
        menu = chordMenu(chordEntryMenu(sharps), &widget_);
        // The chord at the slot is highlighted: its root.
        if (const auto current = commands_.menuChordAt(slot))
            for (QAction* a : menu->actions())
                if (a->menu() != nullptr && a->text() == qs(current->first.text()))
                    menu->setActiveAction(a);
    }
    menu->setObjectName(request.kind == MenuRequest::Kind::ChordType ? QStringLiteral("ChordTypeMenu")
                                                                   : QStringLiteral("ChordMenu"));
    onHover(menu, this, [this](QAction* a) {
        // Submenu titles and separators carry no chordSymbol property and are skipped.
        if (!a->property("chordSymbol").toBool())
            return;
        const QVariantList d = a->data().toList();
        NoteName root;
        root.letter = d[0].toInt();
        root.accidental = d[1].toInt();
        previewed(commands_.previewChord(root, d[2].toInt()));
    });
    // Closing the menu, with or without a choice, ends the chord menu and clears the preview.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        commands_.endChordMenu();
        previewed({});
    });
    connect(menu, &QMenu::triggered, this, [this, slot](QAction* a) {
        commands_.endChordMenu(); // the preview goes before the choice is entered
        if (!a->property("chordSymbol").toBool())
            return;
        const QVariantList d = a->data().toList();
        NoteName root;
        root.letter = d[0].toInt();
        root.accidental = d[1].toInt();
        apply(commands_.chooseChord(slot, root, d[2].toInt()));
    });
    showMenu(menu, request);
}

// Hovering a bass item previews it; closing the menu ends the chord menu
// and its preview.
void ChartEditing::previewBassItems(QMenu* menu)
{
    onHover(menu, this, [this](QAction* a) {
        if (a->property("bass").toBool())
            previewed(commands_.previewBass(a->data().toList()[2].toInt()));
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        commands_.endChordMenu();
        previewed({});
    });
}

void ChartEditing::popupBassMenu(const MenuRequest& request)
{
    const ChartPosition slot = request.position;
    // The bass menu needs both the bass entry of the context state and a chord menu that
    // ChartCommands agrees to begin.
    if (!commands_.contextState(slot, false).bass || !commands_.beginChordMenu(slot))
        return;
    QMenu* menu = chordMenu(bassMenu(widget_.model().settings().sharps), &widget_);
    menu->setObjectName(QStringLiteral("BassMenu"));
    previewBassItems(menu);
    connect(menu, &QMenu::triggered, this, [this, slot](QAction* a) {
        commands_.endChordMenu();
        if (a->property("bass").toBool())
            apply(commands_.chooseBass(slot, a->data().toList()[2].toInt()));
    });
    showMenu(menu, request);
}

void ChartEditing::popupContextMenu(const MenuRequest& request)
{
    const ChartPosition slot = request.position;
    widget_.apply(widget_.model().setCursor(slot));
    if (!commands_.beginChordMenu(slot))
        return;
    // The context state is computed once, when the menu opens, with the cached clipboard flag; the
    // items stay enabled or disabled as they are then.
    const ContextState s = commands_.contextState(slot, clipHasOurs_);
    auto* menu = new QMenu(&widget_);
    menu->setObjectName(QStringLiteral("ChordContextMenu"));
    for (const MenuItem& item : chordContextMenu()) {
        if (item.separator()) {
            menu->addSeparator();
            continue;
        }
        bool enabled = true;
        switch (item.id) {
        case cmd::kUndo: enabled = s.undo; break;
        case cmd::kRedo: enabled = s.redo; break;
        case cmd::kPaste: enabled = s.paste; break;
        case cmd::kCut:
        case cmd::kCopy:
        case cmd::kTranspose:
        case cmd::kDeleteChord: enabled = s.remove; break;
        case cmd::kRenameUserChord: enabled = s.rename; break;
        case cmd::kSmoothToPartEnd:
        case cmd::kSmoothToSongEnd: enabled = s.smooth; break;
        case cmd::kSmoothInSelection: enabled = s.smoothSelection; break;
        case cmd::kInsertPart: enabled = s.insertPart; break;
        case cmd::kDeletePart: enabled = s.deletePart; break;
        case cmd::kDeleteMeter: enabled = s.deleteMeter; break;
        // Items not listed above are enabled whenever the chart is unlocked.
        default: enabled = !widget_.model().locked(); break;
        }
        if (item.id == kCommandBass) {
            QMenu* bass = chordMenu(bassMenu(widget_.model().settings().sharps), menu);
            bass->setTitle(qs(item.text));
            bass->setObjectName(QStringLiteral("BassMenu"));
            menu->addMenu(bass)->setEnabled(s.bass);
        } else if (item.id == cmd::kEnharmonic) {
            QMenu* enharmonic = menu->addMenu(qs(item.text));
            enharmonic->setObjectName(QStringLiteral("EnharmonicMenu"));
            // The first entry runs the Enharmonic command for all notes and is enabled like
            // deletion.
            commandAction(enharmonic, cmd::kEnharmonic, "all", s.remove);
            enharmonic->addSeparator();
            // The catalog's enharmonic items take these flags in order: root, bass, then position
            // notes.
            const bool notes[] = {s.enharmonicRoot, s.enharmonicBass, s.enharmonicPosition};
            int i = 0;
            for (const MenuItem& e : CommandCatalog::popup(cmd::kMenuEnharmonic))
                commandAction(enharmonic, e.id, e.text, notes[i++]);
        } else {
            commandAction(menu, item.id, item.text, enabled);
        }
    }
    previewBassItems(menu);
    // Bass items are told apart by their property. Any other action that has data, such as the
    // command items and the enharmonic entries, runs as a command at the slot.
    connect(menu, &QMenu::triggered, this, [this, slot](QAction* a) {
        commands_.endChordMenu();
        if (a->property("bass").toBool())
            apply(commands_.chooseBass(slot, a->data().toList()[2].toInt()));
        else if (a->data().isValid())
            command({a->data().toInt(), slot});
    });
    showMenu(menu, request);
}

void ChartEditing::popupPatternMenu(const MenuRequest& request)
{
    const ChartPosition slot = request.position;
    auto* menu = new QMenu(&widget_);
    menu->setObjectName(QStringLiteral("PatternMenu"));
    for (const MenuItem& item : CommandCatalog::popup(cmd::kMenuPattern)) {
        if (item.separator()) {
            menu->addSeparator();
            continue;
        }
        // A command with no state here stays enabled.
        const std::optional<CommandState> s = state(item.id);
        bool enabled = s ? s->enabled : true;
        // Split Pattern also needs an unlocked chart, whatever its state says.
        if (item.id == cmd::kSplitPattern)
            enabled = enabled && !widget_.model().locked();
        commandAction(menu, item.id, item.text, enabled);
    }
    // Unlike the chord menus, this one begins no chord menu, so closing it ends nothing.
    connect(menu, &QMenu::triggered, this, [this, slot](QAction* a) { command({a->data().toInt(), slot}); });
    showMenu(menu, request);
}

} // namespace ptx::editor
