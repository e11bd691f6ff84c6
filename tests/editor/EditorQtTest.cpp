// The Qt editor on Qt's offscreen platform: the frame as built, reopening
// with the splitter and bars restored, every frame command answered after
// it returned (no nested event loop), and the chart's pictures.

#include "editor/model/CommandIds.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/EditorFrame.h"
#include "editor/qt/ParametersContainer.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "tests/editor/OffscreenApp.h"
#include "tests/editor/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDockWidget>
#include <QLabel>
#include <QFileDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

namespace ptx::editor {
namespace {

// Editor::open calls this before building any widget, so a QApplication on the offscreen platform
// exists before the first EditorRoot is made.
QApplication& app() { return test::offscreenApp(); }
using test::settle;

// Holds everything an EditorRoot is built from. Members are declared in dependency order: engine
// takes prompter, and the root is given engine, profile, dialogs and launcher. The root is
// declared last, so it is destroyed first while those are still alive.
struct Editor {
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    Profile profile;
    // Null unless a test passes its own ScriptedDialogs. The pointer is not owned and must outlive
    // the root.
    test::ScriptedDialogs* dialogs = nullptr;
    test::RecordingLauncher launcher;
    std::unique_ptr<EditorRoot> root;

    // The root is opened at once, so every test starts with a shown editor.
    explicit Editor(test::ScriptedDialogs* scripted = nullptr) : dialogs(scripted) { open(); }
    void open()
    {
        app();
        root = std::make_unique<EditorRoot>(
            EditorSetup{engine, profile, nullptr, nullptr, PTX_TEST_TMP, dialogs, &launcher, {}});
        // With 682 by 400, the first test expects the frame to take rows 0 to 379 and the strip
        // the last 20 rows, starting at y 380.
        root->resize(682, 400);
        root->show();
        settle();
    }
    // Only the root goes; engine and profile stay. The reopening test reads what the closed editor
    // left in them, then calls open() again on the same pair.
    void close()
    {
        root.reset();
        settle();
    }
    // Valid only between open() and close(); after close() the root is null.
    EditorFrame& frame() { return *root->frame(); }
};

TEST(EditorQt, TheFrameHoldsMenusToolbarSplitterBarsAndTheStrip)
{
    Editor e;
    EditorFrame& f = e.frame();
    EXPECT_EQ(f.geometry(), QRect(0, 0, 682, 380));
    EXPECT_EQ(e.root->strip()->geometry(), QRect(0, 380, 682, 20));
    const QList<QAction*> menus = f.menuBar()->actions();
    ASSERT_EQ(menus.size(), 6);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[5]->text(), "&Help");
    // The toolbar's check buttons in their order.
    QStringList order;
    // Collects each toolbar action's data as a number, with separators written as "|". This lets
    // the order of the buttons and groups be compared as one string.
    for (QAction* a : f.toolbar()->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : QString::number(a->data().toInt()));
    EXPECT_EQ(order.join(' '), "40018 40019 | 40027 40025 40024 | 41803 41804 41807");
    for (QAction* a : f.toolbar()->actions())
        EXPECT_TRUE(a->isSeparator() || a->isCheckable());
    // The keyboard bar starts visible and both bank bars start hidden; the reopening test flips
    // two of these.
    EXPECT_TRUE(f.dock(cmd::kKeyboardBar)->isVisible());
    EXPECT_FALSE(f.dock(cmd::kChordBankBar)->isVisible());
    EXPECT_FALSE(f.dock(cmd::kPatternBankBar)->isVisible());
    ASSERT_EQ(f.splitter()->count(), 2);
    EXPECT_EQ(f.splitter()->widget(0)->objectName(), "Parameters");
    EXPECT_EQ(f.parameters()->panel()->dialogId(), 224) << "the empty page until a tab is chosen";
    EXPECT_EQ(f.splitter()->widget(1), f.chartView());
    EXPECT_EQ(f.splitter()->sizes()[0], 78);
    EXPECT_TRUE(f.chartView()->hasFocus());
}

TEST(EditorQt, ReopeningRestoresTheSplitterAndTheBars)
{
    Editor e;
    // The splitter may adjust the requested sizes. The test therefore compares later results with
    // the sizes the splitter reports after settling, not with 120 and 150.
    e.frame().splitter()->setSizes({120, 150});
    e.frame().command(cmd::kChordBankBar); // shown
    e.frame().command(cmd::kKeyboardBar);  // hidden
    settle();
    const QList<int> sizes = e.frame().splitter()->sizes();
    e.close();
    // The splitter's first widget is the Parameters page, so sizes[0] is its width. That width is
    // expected in the engine's layout and in the profile's "Parameters-all" value.
    EXPECT_EQ(e.engine.layout().paneSizes[1], sizes[0]);
    EXPECT_EQ(e.profile.getInt("Layout", "Parameters-all", 0), sizes[0]);
    // The toolbar state string is opaque, so the test only checks that something was stored.
    EXPECT_FALSE(e.profile.getString("ToolBars", "State", "").empty());
    // The new root is built from the same engine and profile, so the restored sizes and bar
    // visibility can only have come from what close() stored.
    e.open();
    EXPECT_EQ(e.frame().splitter()->sizes(), sizes);
    EXPECT_TRUE(e.frame().dock(cmd::kChordBankBar)->isVisible());
    EXPECT_FALSE(e.frame().dock(cmd::kKeyboardBar)->isVisible());
}

// Every frame command returns at once with its dialog open (the event loop
// level never rises); the answer then comes from the open dialog.
TEST(EditorQt, FrameCommandsOpenTheirDialogsWithoutANestedLoop)
{
    Editor e; // Qt's own dialogs
    const int commands[] = {cmd::kAbout,      cmd::kImportChart, cmd::kExportChart,  cmd::kLoadSong,
                            cmd::kSaveSong,   cmd::kExportMidi,  cmd::kResetFactory, cmd::kResetUser,
                            cmd::kSaveUser,   cmd::kDemoSongs,   cmd::kQuickGuide,   cmd::kInstantPlayback};
    // With instant playback off, kInstantPlayback switches it on, which is the case that raises a
    // warning. Without that warning the command would open no modal dialog.
    e.engine.setInstant(false);
    for (int id : commands) {
        int levelInside = -1;
        // A zero timer fires only when an event loop runs. If the command called exec(), the timer
        // would fire inside it with a loop level of at least 1. Otherwise levelInside stays -1
        // until settle().
        QTimer::singleShot(0, [&] { levelInside = QThread::currentThread()->loopLevel(); });
        e.frame().command(id); // returns: no exec()
        EXPECT_EQ(levelInside, -1) << id << ": an event loop ran inside the command";
        settle();
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr) << id;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // No is preferred so that questions such as the resets are declined and change
            // nothing. Boxes without No, such as plain messages, are closed with Ok.
            QAbstractButton* answer = box->button(QMessageBox::No) != nullptr ? box->button(QMessageBox::No)
                                                                             : box->button(QMessageBox::Ok);
            ASSERT_NE(answer, nullptr) << id;
            answer->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            // Cancelling the file dialogs means nothing is loaded or saved.
            files->reject();
        } else {
            // Any other kind of modal dialog ends the test.
            FAIL() << id << " opened " << dialog->metaObject()->className();
        }
        settle();
        // After answering, no further dialog may follow.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << id;
    }
}

TEST(EditorQt, AScriptedImportReadsTheChartAndRefreshesTheView)
{
    test::ScriptedDialogs dialogs;
    Editor e(&dialogs);
    // The chart is saved with 7 measures, then changed to 30. A restored 7 can then only come from
    // the import.
    e.engine.chart().setSongLength(7);
    const std::string file = std::string(PTX_TEST_TMP) + "/qt-import.cht";
    ASSERT_TRUE(e.engine.saveChart(file));
    e.engine.chart().setSongLength(30);
    e.frame().command(cmd::kImportChart);
    // The command returned with exactly one dialog open and unanswered.
    ASSERT_EQ(dialogs.open.size(), 1u);
    // The file is chosen only now, after the command has returned.
    dialogs.take().chosen(std::filesystem::path(file));
    settle();
    EXPECT_EQ(e.engine.chart().songLength(), 7);
    // The view's own layout must follow the new chart, not just the engine.
    EXPECT_EQ(e.frame().chartView()->model().layout().measureCount(), 7);
}

TEST(EditorQt, TheBarMenuOpensOnTheToolbarButNotOnTheKeyboardBar)
{
    Editor e;
    // The menu is found by object name; null means it was never created.
    auto barMenu = [&] { return e.frame().findChild<QMenu*>("ControlBarsMenu"); };
    auto rightClick = [&](QWidget* on) {
        // A point 4 pixels inside the widget's top-right corner, in frame coordinates. The event
        // goes to the frame, which decides by where the point falls.
        const QPoint inside = on->mapTo(&e.frame(), QPoint(on->width() - 4, 4));
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, e.frame().mapToGlobal(inside));
        QApplication::sendEvent(&e.frame(), &event);
        settle();
    };
    rightClick(e.frame().dock(cmd::kKeyboardBar));
    EXPECT_EQ(barMenu(), nullptr);
    rightClick(e.frame().toolbar());
    QMenu* menu = barMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The menu is closed so it does not stay open while the editor is torn down.
    menu->close();
    settle();
}

TEST(EditorQt, TheAuditionButtonInvertsTheMasterSwitchAndShowsIt)
{
    Editor e;
    const int master = e.engine.knobs().value(79);
    QAction* audition = e.frame().action(cmd::kChartAudition);
    ASSERT_NE(audition, nullptr);
    // The checked state is synchronised from the knob only when command states are updated, so
    // this call comes before each check.
    e.frame().updateCommandStates();
    EXPECT_EQ(audition->isChecked(), master != 0);
    audition->trigger(); // without Shift: inverted
    EXPECT_NE(e.engine.knobs().value(79), master);
    settle();
    e.frame().updateCommandStates();
    EXPECT_EQ(audition->isChecked(), e.engine.knobs().value(79) != 0);
}

TEST(EditorQt, TheChartPaintsOffScreenWithStaffLines)
{
    Editor e;
    ChartWidget& chart = *e.frame().chartView();
    const StaffGeometry& g = chart.model().layout().staffs()[0];
    // Renders from the top of the view down to the first staff's bottom.
    const QImage image = chart.render({0, 0, 600, g.bottom()});
    int grey = 0;
    for (int x = 40; x < 560; ++x)
        grey += image.pixel(x, g.line1 + 8) == qRgb(0x7F, 0x7F, 0x7F);
    EXPECT_GT(grey, 400); // the middle line, broken only by slashes and bar lines
    // A corner pixel outside the staff must be the white background.
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

} // namespace
} // namespace ptx::editor
