/*
 * Turns a PanelTemplate into a fixed-size panel of Qt widgets placed at the template's
 * coordinates, and keeps them in step with a KnobSet through a PanelModel. build creates one
 * widget per template control and indexes the widgets three ways: by control id, by template
 * entry, and, for controls bound to a knob, by knob index. knobChanged refreshes only the widgets
 * of the changed knob, its dependents and the text combos. Input flows the other way: a widget's
 * signal asks the model to read it, and any knob the model reports changed is fed back to
 * knobChanged. The updating_ flag keeps these programmatic refreshes from being read back as
 * input, and the output panel adds its own OutputPanelModel.
 */
#include "editor/qt/ParameterPanel.h"

#include "editor/model/Dialogs.h"
#include "editor/qt/VoiceBalanceGraphWidget.h"
#include "panels/ControlIds.h"
#include "knobs/KnobSet.h"
#include "panels/PresetCommands.h"
#include "knobs/PresetRegistryStore.h"
#include "panels/TabsModel.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

namespace ptx::editor {

namespace {

// Every repeat of a held spin button.
constexpr int kSpinRepeatMillis = 40;
// The preset combos' text limit.
constexpr int kPresetNameLimit = 255;
// The panels' font: a small face, fixed in pixels so templates place alike everywhere.
constexpr int kPanelFontPixels = 11;

// Using the explicit size converts views that lack a terminating zero, and those with embedded
// zeros, in full.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Any modifier other than the keypad flag leaves the key unhandled, so Shift+Up goes on to the
// line edit. Plus and minus count only from the keypad, which keeps those characters typeable in
// the field.
std::optional<EditKey> editKeyOf(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return std::nullopt;
    const bool keypad = (key.modifiers() & Qt::KeypadModifier) != 0;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return EditKey::Enter;
    case Qt::Key_PageUp: return EditKey::PageUp;
    case Qt::Key_PageDown: return EditKey::PageDown;
    case Qt::Key_Home: return EditKey::Home;
    case Qt::Key_End: return EditKey::End;
    case Qt::Key_Up: return EditKey::Up;
    case Qt::Key_Down: return EditKey::Down;
    case Qt::Key_Plus: return keypad ? std::optional(EditKey::KeypadPlus) : std::nullopt;
    case Qt::Key_Minus: return keypad ? std::optional(EditKey::KeypadMinus) : std::nullopt;
    default: return std::nullopt;
    }
}

// Dialogs for a panel shown without a frame (pictures): nothing is asked.
class NoDialogs final : public Dialogs {
public:
    void message(const std::string&) override {}
    // Each request is answered at once with the negative result (false or no file), so callers
    // that wait on a callback still go on.
    void ask(const std::string&, std::function<void(bool)> answered) override { answered(false); }
    void warning(const std::string&, bool, std::function<void(bool)> closed) override { closed(false); }
    void chooseFile(const FileRequest&, std::function<void(std::optional<std::filesystem::path>)> chosen) override
    {
        chosen(std::nullopt);
    }
    void about(const std::string&) override {}
};

NoDialogs& noDialogs()
{
    // One instance shared by every panel built without dialogs, created on first use.
    static NoDialogs none;
    return none;
}

// The output list, read anew whenever it drops down (JACK ports come and go).
class OutputCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> aboutToShow;
    void showPopup() override
    {
        // The callback refills the list before Qt opens it, so this popup already shows the fresh
        // entries.
        if (aboutToShow)
            aboutToShow();
        QComboBox::showPopup();
    }
};

} // namespace

ParameterPanel::ParameterPanel(const PanelTemplate& panel, KnobSet& knobs, PanelServices services, QWidget* parent)
    : QWidget(parent), model_(panel, knobs, services.presets), services_(std::move(services))
{
    setObjectName(QStringLiteral("Panel%1").arg(panel.dialogId));
    // The template's size, with absolute child geometries in build, makes the layout identical
    // wherever the panel is shown.
    setFixedSize(panel.width, panel.height);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kPanelFontPixels);
    setFont(font);
    // A click on a panel takes the keyboard (F1 asks for its help); the empty
    // page has nothing to type into and leaves it with the chart view.
    setFocusPolicy(panel.dialogId == kEmptyPageId ? Qt::NoFocus : Qt::ClickFocus);
    spinTimer_.setInterval(kSpinRepeatMillis);
    connect(&spinTimer_, &QTimer::timeout, this, [this] { stepPressedSpins(); });
    // build must come first: knobChanged(-1) refreshes every bound widget from the knobs' current
    // values, and those widgets must already exist.
    build();
    knobChanged(-1);
}

ParameterPanel::~ParameterPanel()
{
    // The children outlive this part of the panel: no event of theirs may
    // reach the filter from here on.
    for (const auto& [watched, control] : controlOf_)
        const_cast<QObject*>(watched)->removeEventFilter(this);
}

QWidget* ParameterPanel::control(int id) const
{
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

VoiceBalanceGraph* ParameterPanel::graph() noexcept { return graph_ != nullptr ? &graph_->graph() : nullptr; }

// ---- Building ---------------------------------------------------------------------------

void ParameterPanel::build()
{
    for (const PanelControl& c : model_.panel().controls) {
        QWidget* w = create(c);
        if (w == nullptr)
            continue;
        // Controls that create returns null for are skipped, so they get no geometry and no index.
        w->setGeometry(c.x, c.y, c.width, c.height);
        controlOf_[w] = &c;
        // Controls with negative ids get no id lookup, no object name and no help text.
        if (c.id >= 0) {
            byId_[c.id] = w;
            w->setObjectName(QStringLiteral("Control%1").arg(c.id));
            const control::HelpText help = control::splitHelpText(resourceString(control::helpStringId(c.id)));
            // Status and tooltip are set only when the help string has a status part.
            if (!help.status.empty()) {
                w->setStatusTip(qs(help.status));
                w->setToolTip(qs(help.tooltip));
            }
        }
        if (const auto knob = model_.knobOf(c)) {
            // Indices are taken before the push, so they name the entry about to be added. They
            // stay valid because bound_ is only ever appended to. Widgets and lambdas keep
            // pointers to template controls, so the controls vector must not change while the
            // panel lives.
            boundOfKnob_[*knob].push_back(bound_.size());
            if (model_.isTextCombo(c))
                textCombos_.push_back(bound_.size());
            bound_.push_back({&c, w});
        }
    }
    // This runs after the loop because buildOutputControls looks up widgets by id.
    if (dialogId() == kOutputPanelId)
        buildOutputControls();
}

QWidget* ParameterPanel::create(const PanelControl& c)
{
    switch (c.kind) {
    case ControlClass::Label: {
        auto* label = new QLabel(qs(c.caption), this);
        label->setAlignment((c.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (c.bold) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        return label;
    }
    case ControlClass::Group: return new QGroupBox(qs(c.caption), this);
    case ControlClass::Edit: {
        auto* edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignRight);
        edit->installEventFilter(this);
        return edit;
    }
    case ControlClass::Trackbar: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        if (const auto knob = model_.knobOf(c)) {
            const TrackbarSteps steps = trackbarSteps(model_.knobs().info(*knob));
            slider->setRange(steps.min, steps.max);
            slider->setPageStep(steps.step);
            slider->setSingleStep(std::max(1, steps.line));
            slider->setTickInterval(steps.step);
            slider->setTickPosition(QSlider::TicksBelow);
        }
        connect(slider, &QSlider::valueChanged, this, [this, &c](int position) {
            // updating_ keeps the setValue calls made by update from being read back as a user
            // move.
            if (!updating_)
                read(model_.readTrackbar(c, position));
        });
        return slider;
    }
    case ControlClass::Combo: return createCombo(c);
    case ControlClass::Check: {
        auto* check = new QCheckBox(qs(c.caption), this);
        // clicked is emitted only by user action, not by setChecked, so no updating_ check is
        // needed here.
        connect(check, &QCheckBox::clicked, this, [this, &c](bool on) { read(model_.readCheck(c, on)); });
        return check;
    }
    case ControlClass::Radio: return createRadio(c);
    case ControlClass::Button: return createButton(c);
    case ControlClass::Spin: return createSpin(c);
    case ControlClass::Swatch: {
        auto* swatch = new QLabel(this);
        const std::uint32_t colour = control::swatchColour(c.id);
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        // The colour is read as 0xRRGGBB. For example, 0x336699 gives red 51, green 102 and blue
        // 153.
        palette.setColor(QPalette::Window, QColor(int(colour >> 16), int((colour >> 8) & 0xFF), int(colour & 0xFF)));
        swatch->setPalette(palette);
        swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
        return swatch;
    }
    case ControlClass::Graph:
        // With more than one Graph control, graph_ keeps the last one created.
        graph_ = new VoiceBalanceGraphWidget(model_.knobs(), this);
        return graph_;
    case ControlClass::Area: {
        auto* area = new QLabel(this);
        area->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return area;
    }
    }
    // A kind not handled above gives null, and build skips it.
    return nullptr;
}

QWidget* ParameterPanel::createCombo(const PanelControl& c)
{
    if (dialogId() == kOutputPanelId && c.id == kOutputCombo)
        return new OutputCombo(this);
    auto* combo = new QComboBox(this);
    combo->setMaxVisibleItems(16);
    if (model_.isTextCombo(c)) {
        // NoInsert and no completer keep typed text out of the list. The items stay the model's
        // names, and the typed text is read by the preset buttons.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->lineEdit()->setMaxLength(kPresetNameLimit);
        connect(combo, &QComboBox::activated, this, [this, &c, combo](int item) {
            // Items are read by their text, so a name chosen from the list goes to the model as a
            // string.
            if (!updating_ && item >= 0)
                read(model_.chooseName(c, combo->itemText(item).toStdString()));
        });
    } else {
        for (const ComboItem& item : model_.items(c))
            combo->addItem(qs(item.text), item.data);
        connect(combo, &QComboBox::activated, this, [this, &c](int item) {
            if (!updating_)
                read(model_.readCombo(c, item));
        });
    }
    return combo;
}

QWidget* ParameterPanel::createRadio(const PanelControl& c)
{
    auto* button = new QRadioButton(qs(c.caption), this);
    button->setAutoExclusive(false); // the group below decides
    // The buttons after the first belong to the group started last.
    if (c.groupStart)
        radioHead_ = &c;
    const PanelControl* first = radioHead_;
    auto& buttons = radioButtons_[first];
    // Each button's index is its position within its group. For example, the third button after a
    // groupStart reads back as 2.
    const int index = int(buttons.size());
    buttons.push_back(button);
    connect(button, &QRadioButton::clicked, this, [this, first, index] { read(model_.readRadio(*first, index)); });
    if (!c.groupStart) {
        // Buttons after the first take their help from the group's first control.
        const control::HelpText help = control::splitHelpText(resourceString(control::helpStringId(first->id)));
        button->setToolTip(qs(help.tooltip));
        button->setStatusTip(qs(help.status));
    }
    return button;
}

QWidget* ParameterPanel::createButton(const PanelControl& c)
{
    auto* button = new QPushButton(qs(c.caption), this);
    // A click leaves the keyboard focus where it is.
    button->setFocusPolicy(Qt::TabFocus);
    const control::Binding b = control::bindingOf(c.id);
    if (b.role == control::Role::SavePreset || b.role == control::Role::DeletePreset) {
        const bool save = b.role == control::Role::SavePreset;
        button->setToolTip(save ? QStringLiteral("Save the preset") : QStringLiteral("Delete the preset"));
        connect(button, &QPushButton::clicked, this, [this, &c, save] { presetButton(c, save); });
    }
    return button;
}

QWidget* ParameterPanel::createSpin(const PanelControl& c)
{
    auto* spin = new QToolButton(this);
    spin->setArrowType(c.step > 0 ? Qt::UpArrow : Qt::DownArrow);
    spin->setFocusPolicy(Qt::NoFocus);
    spin->setAutoRaise(false);
    // The first step happens on press, and the timer then repeats every 40 ms while the button is
    // held. pressedSpins_ is a set, so several held buttons each step, and the timer stops only
    // when the last one is released.
    connect(spin, &QToolButton::pressed, this, [this, &c] {
        pressedSpins_.insert(&c);
        // The text stepped is that of the buddy line edit, which the model parses and writes back
        // through the knob.
        read(model_.spin(c, static_cast<QLineEdit*>(control(c.buddy))->text().toStdString()));
        spinTimer_.start();
    });
    connect(spin, &QToolButton::released, this, [this, &c] {
        pressedSpins_.erase(&c);
        if (pressedSpins_.empty())
            spinTimer_.stop();
    });
    return spin;
}

void ParameterPanel::buildOutputControls()
{
    output_ = std::make_unique<OutputPanelModel>(services_.outputs,
                                                 services_.dialogs != nullptr ? *services_.dialogs : noDialogs());
    if (auto* list = dynamic_cast<OutputCombo*>(control(kOutputCombo))) {
        list->aboutToShow = [this] { fillOutputList(); };
        connect(list, &QComboBox::activated, this, [this](int index) {
            if (updating_)
                return;
            // choose may complete later, after a file chooser closes. By then the panel may be
            // gone, and the QPointer turns the late refresh into nothing.
            QPointer<ParameterPanel> self(this);
            output_->choose(
                index,
                [](bool busy) {
                    // The busy callback sets and restores the override cursor in pairs around the
                    // model's work.
                    if (busy)
                        QApplication::setOverrideCursor(Qt::WaitCursor);
                    else
                        QApplication::restoreOverrideCursor();
                },
                [self] {
                    if (self)
                        self->fillOutputList();
                });
            fillOutputList(); // a file chooser may be open: the list shows the output in use meanwhile
        });
    }
    if (auto* file = qobject_cast<QPushButton*>(control(kInstrumentFileButton))) {
        auto* menu = new QMenu(QString::fromLatin1(kInstrumentMenuName), file);
        for (const char* item : kInstrumentMenuItems)
            menu->addAction(QString::fromLatin1(item))->setEnabled(false); // the hosted instrument's own work
        file->setMenu(menu);
    }
    fillOutputList();
}

void ParameterPanel::fillOutputList()
{
    // The model re-reads its outputs first. The list is then rebuilt from its entries and set to
    // its selected index.
    output_->refresh();
    if (auto* list = qobject_cast<QComboBox*>(control(kOutputCombo))) {
        updating_ = true;
        list->clear();
        for (const OutputEntry& entry : output_->entries())
            list->addItem(qs(entry.text), entry.item);
        list->setCurrentIndex(output_->selected());
        updating_ = false;
    }
    // The program combo, instrument file button, edit check and area are enabled only when the
    // model reports an instrument ready.
    const bool ready = output_->instrumentReady();
    for (int id : {kProgramCombo, kInstrumentFileButton, kInstrumentEditCheck, kInstrumentArea})
        if (QWidget* w = control(id))
            w->setEnabled(ready);
}

// ---- Showing the Knobs -------------------------------------------------------------------

void ParameterPanel::knobChanged(int knob)
{
    // -1 refreshes every bound widget, as the constructor uses it.
    if (knob < 0) {
        for (const Bound& b : bound_)
            update(b);
    } else {
        std::vector<int> knobs{knob};
        const KnobCatalog& catalog = model_.knobs().catalog();
        // A knob present in the catalog with non-zero switch bits also refreshes each knob the
        // catalog lists as its dependent.
        if (catalog.rowOfIndex(knob) >= 0 && switchBits(catalog.info(knob)) != 0)
            for (int dependent : catalog.dependentsOf(knob))
                knobs.push_back(dependent);
        for (int k : knobs)
            if (const auto it = boundOfKnob_.find(k); it != boundOfKnob_.end())
                for (std::size_t i : it->second)
                    update(bound_[i]);
        // Text combos are refreshed on every single-knob change, whichever knob it was.
        for (std::size_t i : textCombos_)
            update(bound_[i]);
    }
    // VoiceBalanceGraph::repaintsFor decides the repaint, including for -1.
    if (graph_ != nullptr && VoiceBalanceGraph::repaintsFor(knob))
        graph_->update();
}

void ParameterPanel::update(const Bound& b)
{
    const PanelControl& c = *b.control;
    const PanelModel::View v = model_.view(c);
    // Set for the whole refresh, so no signal handler here reads the values being written back.
    updating_ = true;
    switch (c.kind) {
    case ControlClass::Edit: {
        auto* edit = static_cast<QLineEdit*>(b.widget);
        // What the user is typing stays until it is read.
        if (!(edit->hasFocus() && edit->isModified()) && edit->text() != qs(v.text)) {
            edit->setText(qs(v.text));
            edit->setModified(false);
        }
        edit->setEnabled(v.enabled);
        break;
    }
    case ControlClass::Trackbar: {
        auto* slider = static_cast<QSlider*>(b.widget);
        if (slider->value() != v.value)
            slider->setValue(v.value);
        slider->setEnabled(v.enabled);
        break;
    }
    case ControlClass::Check:
        static_cast<QCheckBox*>(b.widget)->setChecked(v.value != 0);
        b.widget->setEnabled(v.enabled);
        break;
    case ControlClass::Radio: {
        // radioButtons_ is keyed by a group's first control. v.value picks the checked button, and
        // a value outside the group leaves all of them unchecked.
        const auto& buttons = radioButtons_[&c];
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            static_cast<QRadioButton*>(buttons[i])->setChecked(int(i) == v.value);
            buttons[i]->setEnabled(v.enabled);
        }
        break;
    }
    case ControlClass::Combo:
        updateCombo(c, static_cast<QComboBox*>(b.widget));
        b.widget->setEnabled(v.enabled);
        break;
    default: b.widget->setEnabled(v.enabled); break;
    }
    updating_ = false;
}

void ParameterPanel::updateCombo(const PanelControl& c, QComboBox* combo)
{
    const PanelModel::View v = model_.view(c);
    if (!model_.isTextCombo(c)) {
        // A plain combo only moves its index, since its items were fixed when it was created.
        if (combo->currentIndex() != v.value)
            combo->setCurrentIndex(v.value);
        return;
    }
    // The names change only when a preset is saved or deleted.
    const std::vector<ComboItem> names = model_.items(c);
    // The list is rebuilt only when the count or any name differs, so an unchanged list keeps its
    // state.
    bool same = combo->count() == int(names.size());
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemText(i) == qs(names[std::size_t(i)].text);
    if (!same) {
        combo->clear();
        for (const ComboItem& name : names)
            combo->addItem(qs(name.text));
    }
    QLineEdit* field = combo->lineEdit();
    if (field->hasFocus() && field->isModified())
        return; // a name being typed for "S"
    if (combo->currentIndex() != v.value)
        combo->setCurrentIndex(v.value);
    if (combo->currentText() != qs(v.text))
        combo->setEditText(qs(v.text));
    // Italic text in the field follows the view's italic flag; the font is swapped only when the
    // flag differs.
    QFont font = field->font();
    if (font.italic() != v.italic) {
        font.setItalic(v.italic);
        field->setFont(font);
    }
}

void ParameterPanel::touchView(int lamp, int b, int c)
{
    if (graph_ == nullptr)
        return;
    // Only lamps 128 to 133 draw anything. 132 passes b and c to showString; each other lamp
    // lights stroke lamp − 128 with c ≠ 0 as its flag, so lamp 130 with c = 1 calls showStroke(2,
    // true).
    if (lamp == 132)
        graph_->graph().showString(b, c);
    else if (lamp >= 128 && lamp <= 133)
        graph_->graph().showStroke(lamp - 128, c != 0);
    else
        return;
    graph_->update();
}

// ---- Reading back ------------------------------------------------------------------------

void ParameterPanel::read(std::optional<int> knob)
{
    // A read that changed no knob returns nothing and refreshes nothing.
    if (knob)
        knobChanged(*knob);
}

void ParameterPanel::readEdit(const PanelControl& c, QLineEdit* edit, int step)
{
    const std::optional<int> knob = model_.readEdit(c, edit->text().toStdString(), step);
    // Clearing the flag first is what lets update replace the text even though the field still has
    // focus.
    edit->setModified(false);
    if (knob)
        knobChanged(*knob); // also rewrites text that was no number
}

void ParameterPanel::stepPressedSpins()
{
    // Each tick steps every spin button held at that moment, iterating a copy of the set.
    const std::set<const PanelControl*> pressed = pressedSpins_;
    for (const PanelControl* spin : pressed)
        read(model_.spin(*spin, static_cast<QLineEdit*>(control(spin->buddy))->text().toStdString()));
}

void ParameterPanel::presetButton(const PanelControl& c, bool save)
{
    // The preset combo is found by the id kKnobFirst + knob. With no preset library or no such
    // combo, the click does nothing.
    const int knob = control::bindingOf(c.id).knob;
    PresetStore* library = model_.presetLibrary(knob);
    auto* combo = qobject_cast<QComboBox*>(control(control::kKnobFirst + knob));
    if (library == nullptr || combo == nullptr)
        return;
    const std::string typed = combo->currentText().toStdString();
    // Without dialogs, every question is answered no, so the command goes no further than its
    // confirmation.
    AskYesNo ask = [dialogs = services_.dialogs](const std::string& question, std::function<void(bool)> answered) {
        if (dialogs != nullptr)
            dialogs->ask(question, std::move(answered));
        else
            answered(false);
    };
    // The commands may finish after a question is answered. The QPointer makes the late refresh a
    // no-op if the panel is gone.
    QPointer<ParameterPanel> self(this);
    if (save) {
        savePresetCommand(model_.knobs(), *library, knob, typed, ask, [self, knob] {
            if (self)
                self->knobChanged(knob);
        });
    } else {
        deletePresetCommand(model_.knobs(), *library, knob, typed, ask, [self, knob, combo] {
            if (!self)
                return;
            // After a delete, the field is cleared and unmarked, so the deleted name no longer
            // shows and the refresh may rewrite it.
            combo->lineEdit()->setModified(false);
            combo->setEditText(QString());
            self->knobChanged(knob);
        });
    }
}

// ---- Keys ----------------------------------------------------------------------------------

bool ParameterPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto it = controlOf_.find(watched);
    // Only line edits that build registered as Edit controls are handled; every other event goes
    // to the base filter.
    if (edit == nullptr || it == controlOf_.end() || it->second->kind != ControlClass::Edit)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            help();
            return true;
        }
        // Enter, paging, Home/End, the arrows and keypad plus/minus are read with the step
        // editKeyStep gives them, and are consumed so the line edit never sees them.
        if (const auto editKey = editKeyOf(*key)) {
            readEdit(*it->second, edit, editKeyStep(*editKey));
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && edit->isModified()) {
        // A focus-out reads with step 0 only when the text was changed. The event still goes on,
        // so the field loses focus as usual.
        readEdit(*it->second, edit, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void ParameterPanel::keyPressEvent(QKeyEvent* event)
{
    // F1 reaches the panel itself when a click gave it the focus, as the constructor's focus
    // policy allows.
    if (event->key() == Qt::Key_F1) {
        help();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ParameterPanel::help()
{
    // Nothing happens without a help callback; otherwise the context comes from the panel's dialog
    // id.
    if (services_.help)
        services_.help(control::helpContext(dialogId()));
}

} // namespace ptx::editor
