// The parameter panels as Qt widgets on the offscreen platform, inside the
// editor frame: keys in the edits, Knob changes arriving by mail, tabs that
// songs remember, the splitter row fitted to the panel, spin buttons that
// repeat while held, the preset buttons with their questions and a preset
// saved in one editor listed in another, and the graph fed by the touch view.

#include "editor/model/CommandIds.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/EditorFrame.h"
#include "editor/qt/ParametersContainer.h"
#include "panels/ControlIds.h"
#include "knobs/FourCC.h"
#include "knobs/KnobIndex.h"
#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"
#include "panels/VoiceBalanceGraph.h"
#include "platform/ByteStreams.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "strum/NoteOutput.h"
#include "tests/editor/OffscreenApp.h"
#include "tests/editor/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace ptx::editor {
namespace {

QApplication& app() { return test::offscreenApp(); }
using test::settle;

constexpr int kStrumSpeedOn = knobIndex("AR__");
constexpr int kStrumSpeed = knobIndex("ARrt"); // 0..150, on Arpeggiation with a trackbar and an edit
constexpr int kLowestNote = knobIndex("KBDl"); // a note Knob on Main
constexpr int kUserPreset = knobIndex("USER");

// One shown, active editor window around its own SongEngine and Profile. The preset registry and
// scripted dialogs are optional and may be shared by several editors. The engine is built from
// prompter, so prompter must stay declared before it.
struct Editor {
    PresetRegistryStore* presets;
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    Profile profile;
    test::ScriptedDialogs* dialogs;
    std::unique_ptr<EditorRoot> root;

    explicit Editor(test::ScriptedDialogs* scripted = nullptr, PresetRegistryStore* registry = nullptr)
        : presets(registry), dialogs(scripted)
    {
        app();
        engine.knobs().setPresetRegistry(presets);
        root = std::make_unique<EditorRoot>(EditorSetup{engine, profile, nullptr, nullptr, PTX_TEST_TMP, dialogs, nullptr, {}});
        root->resize(760, 520);
        root->show();
        // Qt gives keyboard focus only to widgets in the active window, and the key and focus
        // checks below depend on it.
        QApplication::setActiveWindow(root.get());
        settle();
    }
    EditorFrame& frame() { return *root->frame(); }
    ParametersContainer& parameters() { return *frame().parameters(); }
    ParameterPanel& panel() { return *parameters().panel(); }
    // settle lets the panel switch queued by chooseTab finish before the test looks.
    void choose(const char* tab) { parameters().chooseTab(*tabNamed(tab)); settle(); }
    // Returns nullptr when the id is missing or the widget is of another type. The failed EXPECT
    // still lets the test go on, so callers ASSERT before using the pointer.
    template <class W>
    W* control(int id)
    {
        auto* w = dynamic_cast<W*>(panel().control(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    KnobSet& knobs() { return engine.knobs(); }
};

TEST(PanelQt, TypedNumbersAndEditKeysSetTheKnob)
{
    Editor e;
    e.choose("Arpeggiation");
    // Here the edit is the control at 12000 plus the Knob's index, and the trackbar is at 10000
    // plus it.
    auto* edit = e.control<QLineEdit>(12000 + kStrumSpeed);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "20");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "30");
    QTest::keyClick(edit, Qt::Key_Tab);
    settle();
    EXPECT_FALSE(edit->hasFocus()) << "Tab moves on";
    EXPECT_EQ(e.knobs().value(kStrumSpeed), 30) << "leaving the field reads it";
    EXPECT_EQ(e.control<QSlider>(10000 + kStrumSpeed)->value(), 30) << "the trackbar follows";

    struct Case {
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int32_t value;
        const char* shown;
    };
    // Each case starts from the value the one before it left. Home gives the top, 150, and End the
    // bottom, 0. PageUp then adds 10, Up adds 1, and keypad minus takes 1 off. "abc" reads as 0. A
    // lone "-" also sets 0 but stays shown as typed. Keypad Enter takes "77".
    for (const Case& c : {Case{nullptr, Qt::Key_Home, Qt::NoModifier, 150, "150"},
                          Case{nullptr, Qt::Key_End, Qt::NoModifier, 0, "0"},
                          Case{nullptr, Qt::Key_PageUp, Qt::NoModifier, 10, "10"},
                          Case{nullptr, Qt::Key_Up, Qt::NoModifier, 11, "11"},
                          Case{nullptr, Qt::Key_Minus, Qt::KeypadModifier, 10, "10"},
                          Case{"abc", Qt::Key_Return, Qt::NoModifier, 0, "0"},
                          Case{"-", Qt::Key_Return, Qt::NoModifier, 0, "-"},
                          Case{"77", Qt::Key_Enter, Qt::KeypadModifier, 77, "77"}}) {
        edit->setFocus();
        if (c.typed != nullptr) {
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
        }
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(e.knobs().value(kStrumSpeed), c.value) << (c.typed ? c.typed : "") << " key " << c.key;
        EXPECT_EQ(edit->text(), c.shown) << (c.typed ? c.typed : "") << " key " << c.key;
    }
}

TEST(PanelQt, AValueBeingTypedIsTakenWhenAnotherTabIsChosen)
{
    Editor e;
    e.choose("Arpeggiation");
    auto* edit = e.control<QLineEdit>(12000 + kStrumSpeed);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "42");
    // The value was never committed by Tab or Return; choosing the tab commits it, and the
    // Velocity panel is shown.
    e.choose("Velocity"); // the tab bar keeps no focus: the field still had it
    EXPECT_EQ(e.knobs().value(kStrumSpeed), 42);
    EXPECT_EQ(e.panel().dialogId(), 173);
}

// The empty page has nothing to type into: a click on it, or beside a panel,
// leaves the keyboard with the chart view (issue 12's keys audition there).
TEST(PanelQt, AClickOnTheEmptyPageLeavesTheKeyboardWithTheChartView)
{
    Editor e;
    // A new editor opens on this panel, with the keyboard given to the chart view.
    ASSERT_EQ(e.panel().dialogId(), 224);
    ASSERT_TRUE(e.frame().chartView()->hasFocus());
    QWidget* viewport = e.panel().parentWidget();
    // One click on the viewport beside the panel and one on the panel itself. Neither takes focus
    // from the chart view.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(300, 2));
    QTest::mouseClick(&e.panel(), Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_TRUE(e.frame().chartView()->hasFocus()) << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString() : "");
    e.choose("Velocity");
    QTest::mouseClick(&e.panel(), Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_TRUE(e.panel().hasFocus()) << "a panel takes the keyboard for F1";
}

TEST(PanelQt, PageUpInANoteEditMovesAnOctave)
{
    Editor e;
    e.choose("Main");
    auto* lowest = e.control<QLineEdit>(10000 + kLowestNote);
    EXPECT_EQ(lowest->text(), "C1");
    lowest->setFocus();
    // PageUp adds an octave, 12, and gives 48 shown as C2, so C1 was 36.
    QTest::keyClick(lowest, Qt::Key_PageUp);
    EXPECT_EQ(e.knobs().value(kLowestNote), 48);
    EXPECT_EQ(lowest->text(), "C2");
}

TEST(PanelQt, KnobChangesArriveByMailAndSwitchesDisableTheirDependents)
{
    Editor e;
    e.choose("Arpeggiation");
    // Setting a Knob changes no widget by itself; the edit shows 99 only after drainMail delivers
    // the change.
    e.knobs().setValue(kStrumSpeed, 99); // as the keyboard or a preset would
    e.frame().drainMail();
    EXPECT_EQ(e.control<QLineEdit>(12000 + kStrumSpeed)->text(), "99");

    // A click inside the check box turns the switch off. The controls that depend on it are
    // disabled, and the others stay enabled.
    QTest::mouseClick(e.control<QCheckBox>(10000 + kStrumSpeedOn), Qt::LeftButton, {}, QPoint(8, 9));
    EXPECT_EQ(e.knobs().value(kStrumSpeedOn), 0);
    for (int id : {12025, 10025, 10028, 10029, 10030, 10031, 10032, 10033, 10034, 10035, 10036})
        EXPECT_FALSE(e.panel().control(id)->isEnabled()) << id;
    for (int id : {10024, 10026, 10125, 10126, 10107})
        EXPECT_TRUE(e.panel().control(id)->isEnabled()) << id;
    // Turning the switch on again by a Knob change enables its dependents once the mail is
    // drained.
    e.knobs().setValue(kStrumSpeedOn, 1);
    e.frame().drainMail();
    EXPECT_TRUE(e.panel().control(12025)->isEnabled());
}

TEST(PanelQt, ChoosingATabStoresItInTheSongAndFitsTheSplitterRow)
{
    Editor e;
    EXPECT_EQ(e.panel().dialogId(), 224);
    e.choose("Velocity");
    EXPECT_EQ(e.panel().dialogId(), 173);
    EXPECT_EQ(e.engine.layout().panelId, 173);
    // Velocity is tab 4, and its panel id is also stored in the song's layout.
    EXPECT_EQ(e.parameters().tabBar()->currentIndex(), 4);
    const int needed = e.parameters().neededHeight();
    // The splitter's top part gets the panel's needed height, but never so much that less than 60
    // pixels plus the handle remain below it.
    EXPECT_EQ(e.frame().splitter()->sizes()[0], std::min(needed, e.frame().splitter()->height() - 60 - e.frame().splitter()->handleWidth()));

    ParameterPanel* shown = &e.panel();
    // Choosing the tab already shown returns false and keeps the same panel object.
    EXPECT_FALSE(e.parameters().chooseTab(4)) << "the tab shown: nothing happens";
    EXPECT_EQ(&e.panel(), shown);

    ByteArrayStream song;
    e.engine.writeSong(song);
    ScriptedPrompter prompter;
    SongEngine reopened(nullptr, prompter);
    MemoryByteStream in(song.bytes());
    ASSERT_TRUE(reopened.readSong(in).ok);
    EXPECT_EQ(reopened.layout().panelId, 173);

    // The layout records this tab's own id, 407, while the panel shown has the same id a new
    // editor opens with.
    e.choose("Rhythm Library");
    EXPECT_EQ(e.panel().dialogId(), 224) << "the library's panel comes later";
    EXPECT_EQ(e.engine.layout().panelId, 407);
}

// The chart's "Rhythm Library" command shows its tab (the library's own
// panel comes later: the empty page), as a click on the tab would.
TEST(PanelQt, TheRhythmLibraryCommandChoosesItsTab)
{
    Editor e;
    e.choose("Velocity");
    e.frame().command(cmd::kRhythmLibrary);
    settle();
    EXPECT_EQ(e.parameters().tabBar()->currentIndex(), *tabNamed("Rhythm Library"));
    EXPECT_EQ(e.engine.layout().panelId, 407);
    EXPECT_EQ(e.panel().dialogId(), 224);
}

TEST(PanelQt, ASongOpensOnThePanelItWasSavedWith)
{
    app();
    ScriptedPrompter prompter;
    SongEngine engine(nullptr, prompter);
    // The id is set before the editor exists, so the editor opens on that panel, on tab 3.
    engine.layout().panelId = 174;
    Profile profile;
    EditorRoot root(EditorSetup{engine, profile, nullptr, nullptr, PTX_TEST_TMP, nullptr, nullptr, {}});
    EXPECT_EQ(root.frame()->parameters()->panel()->dialogId(), 174);
    EXPECT_EQ(root.frame()->parameters()->tabBar()->currentIndex(), 3);
}

TEST(PanelQt, SpinButtonsRepeatWhileHeld)
{
    Editor e;
    e.choose("Velocity");
    const PanelControl* up = nullptr;
    // The up button of Knob 41's edit is the Spin control whose buddy is 10041 and whose step is
    // positive.
    for (const PanelControl& c : e.panel().model().panel().controls)
        if (c.kind == ControlClass::Spin && c.buddy == 10041 && c.step > 0)
            up = &c;
    ASSERT_NE(up, nullptr);
    auto* button = e.control<QToolButton>(up->id);
    const int before = e.knobs().value(41);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(e.knobs().value(41), before + 1) << "a press steps at once";
    // Over 200 ms at least two more steps come on top of the first one.
    QTest::qWait(200);
    const int held = e.knobs().value(41);
    EXPECT_GE(held, before + 3) << "then every 40 ms while held";
    QTest::mouseRelease(button, Qt::LeftButton);
    QTest::qWait(100);
    // After release at most one step that was already on its way arrives.
    EXPECT_LE(e.knobs().value(41), held + 1) << "and stops when let go";
}

TEST(PanelQt, SavingAnExistingPresetAsksAndASavedPresetShowsInAnotherEditor)
{
    PresetRegistryStore registry;
    test::ScriptedDialogs dialogs;
    // Both editors share one registry. Only the first has scripted dialogs, so its questions can
    // be answered here.
    Editor first(&dialogs, &registry);
    Editor second(nullptr, &registry);
    first.choose("Main");
    second.choose("Main");
    auto* combo = first.control<QComboBox>(10000 + kUserPreset);
    combo->setEditText("Ballad");
    QTest::mouseClick(first.control<QPushButton>(14000 + kUserPreset), Qt::LeftButton);
    ASSERT_NE(registry.find(fourCC("USER"))->find("Ballad"), nullptr);
    EXPECT_TRUE(dialogs.open.empty()) << "a new name is saved without a question";
    EXPECT_EQ(first.knobs().text(kUserPreset), std::optional<std::string_view>("Ballad"));

    second.frame().drainMail(); // the registry told every editor
    auto* other = second.control<QComboBox>(10000 + kUserPreset);
    ASSERT_EQ(other->count(), 1);
    EXPECT_EQ(other->itemText(0), "Ballad");
    EXPECT_TRUE(other->lineEdit()->font().italic() == false && other->currentText().isEmpty())
        << "the other instance names no preset";

    // Changes Knob 14, so that replacing the preset would show in the stored values.
    first.knobs().setValue(14, 5);
    combo->setEditText("Ballad");
    QTest::mouseClick(first.control<QPushButton>(14000 + kUserPreset), Qt::LeftButton);
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open.front().text, "Are you sure you want to replace preset \"Ballad\"?");
    dialogs.take().answer(false);
    const PresetStore& user = *registry.find(fourCC("USER"));
    // The preset still holds 0 at Knob 14's place in its group.
    EXPECT_EQ(user.find("Ballad")->values[std::size_t(user.group().position(14))].number, 0) << "No keeps the library";

    // The button at 16000 plus the Knob's index deletes. After Yes the preset is gone and the
    // combo's text is cleared.
    QTest::mouseClick(first.control<QPushButton>(16000 + kUserPreset), Qt::LeftButton);
    EXPECT_EQ(dialogs.open.front().text, "Are you sure you want to delete preset \"Ballad\"?");
    dialogs.take().answer(true);
    EXPECT_EQ(user.find("Ballad"), nullptr);
    EXPECT_TRUE(combo->currentText().isEmpty());
}

TEST(PanelQt, ThePresetQuestionIsAQtMessageBoxCaptionedPlektora)
{
    PresetRegistryStore registry;
    // Without scripted dialogs the question comes as a real QMessageBox, which is found among the
    // visible top-level widgets.
    Editor e(nullptr, &registry);
    e.choose("Chart settings");
    // The preset is stored straight in the registry, so the save button below meets a name that
    // already exists.
    registry.find(fourCC("CHRT"))->savePreset("Live", e.knobs());
    e.control<QComboBox>(10069)->setEditText("Live");
    QTest::mouseClick(e.control<QPushButton>(14069), Qt::LeftButton);
    settle();
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Plektora");
    EXPECT_EQ(box->text(), "Are you sure you want to replace preset \"Live\"?");
    // Answering No closes the box, so no dialog is left for later tests.
    box->button(QMessageBox::No)->click();
    settle();
}

TEST(PanelQt, TheTouchViewFeedsTheGraph)
{
    Editor e;
    e.choose("Velocity");
    VoiceBalanceGraph* graph = e.panel().graph();
    ASSERT_NE(graph, nullptr);
    // As the real-time side posts them: a muted up stroke, then its highest string.
    e.engine.displayEvent(DisplayEvent{kTouchView, kLampMuted, 100, 1}.packed());
    e.engine.displayEvent(DisplayEvent{kTouchView, kLampStringNote, 0, 127}.packed());
    EXPECT_EQ(graph->bar(0), VoiceBalanceGraph::kNoBar) << "nothing before the mail is read";
    e.frame().drainMail();
    EXPECT_EQ(graph->kindShown(), VoiceBalanceGraph::kMuted);
    EXPECT_TRUE(graph->upShown());
    EXPECT_EQ(graph->bar(0), 127);
}

TEST(PanelQt, FOneHandsThePanelsHelpContextOn)
{
    app();
    KnobCatalog& catalog = KnobCatalog::instance();
    KnobSet knobs(catalog);
    std::vector<std::int32_t> asked;
    PanelServices services;
    services.help = [&](std::int32_t context) { asked.push_back(context); };
    // A panel built directly, without an editor, with a help callback that records each context it
    // is asked for.
    ParameterPanel panel(*findPanelTemplate(174), knobs, services);
    panel.show();
    QTest::keyClick(panel.control(12000 + kStrumSpeed), Qt::Key_F1);
    // F1 on the edit and F1 on the panel ask for the same context.
    QTest::keyClick(&panel, Qt::Key_F1);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{65539, 65539}));
    EXPECT_EQ(panel.control(12000 + kStrumSpeed)->toolTip(), "Normal Strum speed")
        << "the second control shares the Knob's help text";
    EXPECT_EQ(panel.control(12000 + kStrumSpeed)->statusTip().toStdString(),
              "Time in milliseconds from the first to the last string of a six-string strum");
}

} // namespace
} // namespace ptx::editor
