// Chart editing in the Qt editor on Qt's offscreen platform: the clipboard
// with our MIME types, drops on the chart, the chord menus' preview and
// choice, the dialogs as forms, undo after a load, the drag window's file.

#include "chords/ChordSymbolParser.h"
#include "editor/model/CommandIds.h"
#include "editor/qt/ChartEditing.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/DragWindow.h"
#include "editor/qt/EditorFrame.h"
#include "platform/ByteStreams.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "song/ChartFragments.h"
#include "song/SongEngine.h"
#include "tests/editor/OffscreenApp.h"
#include "tests/editor/ScriptedDialogs.h"
#include "tests/support/MidoReader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <fstream>

namespace ptx::editor {
namespace {

// Every Editor calls this first, so the widgets it builds have the one offscreen application
// behind them.
QApplication& app() { return test::offscreenApp(); }
using test::settle;

ChartPosition at(int measure, int slot = 0) { return {std::int16_t(measure), std::int16_t(slot)}; }

// The chart's chord section followed by its pattern track, as one byte string: equal bytes before
// and after an action show that it changed nothing.
std::vector<std::uint8_t> chartBytes(const ChartData& chart)
{
    ByteArrayStream out;
    chart.writeChartSection(out);
    chart.writePatternTrack(out);
    return out.takeBytes();
}

QByteArray qbytes(const std::vector<std::uint8_t>& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// One open editor over its own engine. Members are built in the order declared: the engine takes
// the prompter, and the root takes engine, profile, dialogs and launcher, so all of them exist
// before the root and outlive it.
struct Editor {
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    Profile profile;
    test::ScriptedDialogs dialogs;
    test::RecordingLauncher launcher;
    std::unique_ptr<EditorRoot> root;

    // Measure 0 holds C and measure 1 G7; the root is shown and settled so the chart has a layout
    // before pointOf asks for slot rectangles.
    Editor()
    {
        app();
        engine.chart().setChord(at(0), parseChordSymbol("C"));
        engine.chart().setChord(at(1), parseChordSymbol("G7"));
        root = std::make_unique<EditorRoot>(EditorSetup{engine, profile, nullptr, nullptr, PTX_TEST_TMP, &dialogs, &launcher, {}});
        root->resize(682, 400);
        root->show();
        settle();
    }
    EditorFrame& frame() { return *root->frame(); }
    ChartWidget& chart() { return *frame().chartView(); }
    ChartViewModel& view() { return chart().model(); }
    // Chord text and slash text joined, as "G 7" or "G 7/E"; the entry is used without a null
    // check, so ask only for a slot where a chord starts.
    std::string chordAt(ChartPosition p)
    {
        const ChordEntry* e = engine.chart().chordAt(p);
        return e->chord.chordText() + e->chord.slashText();
    }
    QPoint pointOf(ChartPosition p) // in the viewport
    {
        return chart().toViewport(view().layout().slot(p)->rect).center();
    }
    // A press and a release, both sent straight to the chart widget, then settled so the command's
    // effects are visible.
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(&chart(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(&chart(), &release);
        settle();
    }
    // Like a user's drag: if the enter event is refused, no drop is sent and the answer is false;
    // otherwise the answer is whether the drop was accepted. The caller keeps the MIME data and
    // deletes it.
    bool drop(QMimeData* data, ChartPosition p)
    {
        const QPoint point = pointOf(p);
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart().viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(point), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart().viewport(), &dropped);
        settle();
        return dropped.isAccepted();
    }
};

TEST(ChartEditingQt, CopyPutsOurTypesOnTheClipboardAndPasteTakesThemBack)
{
    // Copying the chord at measure 1 puts it on the clipboard under our song type and as a
    // standard MIDI file, which begins with MThd.
    Editor e;
    e.view().setCursor(at(1));
    e.key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("application/x-plektora-song")));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("audio/midi")));
    EXPECT_TRUE(data->data(QStringLiteral("audio/midi")).startsWith("MThd"));
    EXPECT_TRUE(e.frame().action(cmd::kPaste)->isEnabled());

    // Pasting at slot 2 of measure 3 places G7 there, and one undo takes it away again.
    e.view().setCursor(at(3, 2));
    e.key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    EXPECT_EQ(e.chordAt(at(3, 2)), "G 7");
    EXPECT_TRUE(e.frame().action(cmd::kUndo)->isEnabled());
    e.key(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    EXPECT_FALSE(e.engine.chart().chordStartsAt(at(3, 2)));

    // Pattern entries travel in their own type.
    Pattern groove;
    groove.patternName = "Groove";
    groove.data.endTime = 1;
    groove.length = 960;
    e.engine.chart().setPattern(at(0), groove);
    e.view().setTrackFocus(true);
    e.view().selectPatterns({at(0)});
    e.frame().command(cmd::kCopy);
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(data->hasFormat(QStringLiteral("application/x-plektora-pattern")));
    e.view().setPatternCursor(at(5));
    e.frame().command(cmd::kPaste);
    EXPECT_EQ(e.engine.chart().patterns().size(), 2u);
}

TEST(ChartEditingQt, ForeignBytesUnderOurTypeChangeNothing)
{
    Editor e;
    const auto before = chartBytes(e.engine.chart());
    // Short junk, nothing at all and 3000 bytes of 0xff, each offered under our song type: none
    // may alter the chart or leave an undo step.
    for (const QByteArray& bytes : {QByteArray("\x05\x00garbage", 9), QByteArray(), QByteArray(3000, '\xff')}) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-plektora-song"), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        settle();
        e.frame().command(cmd::kPaste);
    }
    EXPECT_EQ(chartBytes(e.engine.chart()), before);
    EXPECT_FALSE(e.frame().action(cmd::kUndo)->isEnabled());
}

TEST(ChartEditingQt, DroppedChordsAndMidiFilesAreInsertedAtTheSlot)
{
    Editor e;
    auto* song = new QMimeData;
    // A fragment with Am at tick 0 and D7 at tick 480 lands in measure 4, D7 two slots in, as one
    // undo step.
    song->setData(QStringLiteral("application/x-plektora-song"),
                  qbytes(writeChordFragment(std::vector<std::pair<Chord, std::int32_t>>{{parseChordSymbol("Am"), 0}, {parseChordSymbol("D7"), 480}})));
    EXPECT_TRUE(e.drop(song, at(4)));
    EXPECT_EQ(e.chordAt(at(4)), "A m");
    EXPECT_EQ(e.chordAt(at(4, 2)), "D 7");
    EXPECT_EQ(e.frame().chartCommands().history().undoCount(), 1u);
    delete song;

    // Our chords as a MIDI file, dropped by name.
    e.view().selectChords({at(4), at(4, 2)});
    // The same two chords copied out as MIDI and written to a file whose name holds a space, then
    // dropped as a file URL at measure 8.
    const ChartClip clip = e.frame().chartCommands().copy();
    const auto file = std::filesystem::path(PTX_TEST_TMP) / "dropped chords.mid";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(clip.midi.data()), std::streamsize(clip.midi.size()));
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    EXPECT_TRUE(e.drop(files, at(8)));
    EXPECT_EQ(e.chordAt(at(8)), "A m");
    EXPECT_EQ(e.chordAt(at(8, 2)), "D 7");
    delete files;

    // A file that is no MIDI: admitted by its name, refused with a message.
    const auto bogus = std::filesystem::path(PTX_TEST_TMP) / "bogus.mid";
    std::ofstream(bogus) << "not midi";
    auto* bad = new QMimeData;
    bad->setUrls({QUrl::fromLocalFile(QString::fromStdString(bogus.string()))});
    const auto before = chartBytes(e.engine.chart());
    // The drop is refused after the enter was accepted; the chart keeps its bytes and the user is
    // told by a dialog.
    EXPECT_FALSE(e.drop(bad, at(12)));
    EXPECT_EQ(chartBytes(e.engine.chart()), before);
    ASSERT_FALSE(e.dialogs.open.empty());
    EXPECT_NE(e.dialogs.open.back().text.find("not a MIDI file"), std::string::npos) << e.dialogs.open.back().text;
    delete bad;
    auto* text = new QMimeData;
    text->setText(QStringLiteral("C G Am F"));
    EXPECT_FALSE(e.drop(text, at(12))); // not admitted at all
    delete text;
}

TEST(ChartEditingQt, ATypedLetterPreviewsTheHoveredTypeAndEntersTheChosenOne)
{
    Editor e;
    const auto before = chartBytes(e.engine.chart());
    e.view().setCursor(at(0));
    e.key(Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
    QMenu* menu = e.frame().editing()->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "ChordTypeMenu");
    QAction* minor = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "G m")
            minor = a;
    ASSERT_NE(minor, nullptr);
    // Making an action active is what hovering does: the chart already shows G m, and closing the
    // menu must put the old bytes back.
    menu->setActiveAction(minor); // hovering
    settle();
    EXPECT_EQ(e.chordAt(at(0)), "G m");
    menu->close(); // cancelled
    settle();
    EXPECT_EQ(chartBytes(e.engine.chart()), before);

    e.key(Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
    menu = e.frame().editing()->openMenu();
    ASSERT_NE(menu, nullptr);
    // Triggering the first entry enters G ma for good, as one undo step named Replace chord(s).
    menu->setActiveAction(menu->actions().front());
    menu->actions().front()->trigger(); // chosen
    settle();
    EXPECT_EQ(e.chordAt(at(0)), "G ma");
    EXPECT_EQ(e.frame().chartCommands().history().nextUndo()->name(), "Replace chord(s)");
}

TEST(ChartEditingQt, TheContextMenuOffersWhatTheSlotAllowsAndTheBassPreviews)
{
    Editor e;
    // A right click is a press and a release at the centre of measure 1, with global coordinates
    // mapped from the viewport.
    QMouseEvent press(QEvent::MouseButtonPress, e.pointOf(at(1)), e.chart().viewport()->mapToGlobal(e.pointOf(at(1))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(e.chart().viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, e.pointOf(at(1)), e.chart().viewport()->mapToGlobal(e.pointOf(at(1))),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e.chart().viewport(), &release);
    settle();
    QMenu* menu = e.frame().editing()->openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->objectName(), "ChordContextMenu");
    auto item = [&](const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    // With G7 at measure 1, renaming a user chord and deleting a part change are disabled,
    // deleting is not.
    EXPECT_FALSE(item("&Rename User Chord")->isEnabled());
    EXPECT_TRUE(item("&Delete")->isEnabled());
    EXPECT_FALSE(item("Delete P&art Change")->isEnabled());
    QMenu* bass = item("/&Bass")->menu();
    ASSERT_NE(bass, nullptr);
    const auto before = chartBytes(e.engine.chart());
    bass->setActiveAction(bass->actions().at(4)); // E (flat names: C, Db, D, Eb, E)
    settle();
    // Hovering a bass previews G7/E; closing the menu leaves the chart as it was.
    EXPECT_EQ(e.chordAt(at(1)), "G 7/E");
    menu->close();
    settle();
    EXPECT_EQ(chartBytes(e.engine.chart()), before);
}

TEST(ChartEditingQt, DialogsAreFormsAndOutOfRangeValuesKeepThemOpen)
{
    Editor e;
    // The song-length dialog comes up as a form; its check accepts 500 measures and refuses 501,
    // and only closing it with the form applies the value.
    e.frame().command(cmd::kSongLength);
    ASSERT_EQ(e.dialogs.open.size(), 1u);
    test::ScriptedDialogs::Open song = e.dialogs.take();
    EXPECT_EQ(song.kind, "form");
    DialogForm form = song.form;
    form.field(dialog::kMeasuresInSong)->value = 501;
    EXPECT_FALSE(song.check(form).ok);
    form.field(dialog::kMeasuresInSong)->value = 500;
    EXPECT_TRUE(song.check(form).ok);
    song.closed(form);
    settle();
    EXPECT_EQ(e.engine.chart().songLength(), 500);

    // The insert dialog carries a screen position for the cursor's cell; closing it with no form
    // cancels and the song keeps 500 measures.
    e.frame().command(cmd::kInsertMeasures);
    test::ScriptedDialogs::Open insert = e.dialogs.take();
    ASSERT_TRUE(insert.form.at.has_value()); // at the cursor's cell, on the screen
    insert.closed(std::nullopt); // cancelled
    EXPECT_EQ(e.engine.chart().songLength(), 500);
}

TEST(ChartEditingQt, UndoAfterALoadChangesNothing)
{
    Editor e;
    e.frame().chartCommands().placeChord(at(2), parseChordSymbol("F"));
    // The host hands a song over while the editor is open.
    Editor other;
    // Another editor's song, C and G7 only, written out and read into this engine as a host would.
    ByteArrayStream song;
    other.engine.writeSong(song);
    const auto bytes = song.takeBytes();
    MemoryByteStream in(bytes);
    ASSERT_TRUE(e.engine.readSong(in).ok);
    // The frame learns of the load only when its mail is drained; after that undo must find an
    // empty history and leave the loaded chart alone.
    e.frame().drainMail();
    const auto loaded = chartBytes(e.engine.chart());
    e.key(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    EXPECT_EQ(chartBytes(e.engine.chart()), loaded);
    EXPECT_FALSE(e.frame().action(cmd::kUndo)->isEnabled());
}

TEST(ChartEditingQt, TheDragWindowOffersTheRenderedSong)
{
    Editor e;
    // The drag command opens the window, which offers a rendered MIDI file under a fixed name;
    // mido must read at least one message from it.
    e.frame().command(cmd::kDragMidi);
    DragWindow* window = e.frame().editing()->dragWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->file().filename(), "VmPtxDnD.mid");
    ASSERT_TRUE(std::filesystem::exists(window->file()));
    EXPECT_FALSE(test::readMidoMessages(window->file().string()).empty()); // End of Track at least
}

} // namespace
} // namespace ptx::editor
