// Chart editing without a window: every command and action kind applied,
// undone and redone against the chart's bytes and the selection; the undo
// history's depth and redo rules; the dialogs' ranges; chords from the
// keyboard bar; the chord menus' preview; clipboard bytes (the MIDI read
// back by mido) and drops; a seeded random walk over the examples.

#include "chords/ChordSymbolParser.h"
#include "editor/model/ChartCommands.h"
#include "editor/model/ChordMenus.h"
#include "editor/model/CommandIds.h"
#include "editor/model/DocumentFiles.h"
#include "editor/model/TextMetrics.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/ChartFragments.h"
#include "song/SongEngine.h"
#include "tests/factory/FactoryFiles.h"
#include "tests/song/ChartTestSupport.h"
#include "tests/support/MidoReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace ptx::editor {
namespace {

using test::at;
using test::patternOf;

// Drives a ChartCommands object through the same fixture each test builds, Editing, and checks the
// result three ways: the chart's serialized bytes, the UndoHistory's counts, kinds and names, and
// the view's selection and settings. Each Editing owns its engine, view, history and commands, and
// the commands edit the engine's chart through the view's cursor and selection. Most tests
// snapshot the bytes, run one command or dialog, then undo and redo and compare the snapshots. The
// clipboard tests send chord fragments and MIDI between two fixtures or through files in the
// scratch directory. The duration knob set below makes the note-offs of copied chords fall 240
// ticks after each chord starts.
constexpr int kDurationKnob = 74; // CHmd

// Goes through the real chord parser, so the names read back are its spelling: "C" reads back as
// "C ma" and "F#m7" as "F# m7".
Chord symbol(const char* text) { return parseChordSymbol(text); }

// Serializes the chart section and then the pattern track into one buffer, so a single byte
// comparison covers chords, meters, parts and patterns together.
std::vector<std::uint8_t> chartBytes(const ChartData& chart)
{
    ByteArrayStream out;
    chart.writeChartSection(out);
    chart.writePatternTrack(out);
    return out.takeBytes();
}

// A song-only pattern with one stroke, so it survives a round trip.
Pattern groove(std::int32_t length, const std::string& name = "Groove")
{
    // Lengths are in ticks: a 4/4 measure is 960 ticks and each of its four slots is 240.
    Pattern p = patternOf(length, name);
    p.data.endTime = 1;
    return p;
}

// Members are initialized in declaration order, and the constructor relies on it: the engine takes
// the prompter, the view takes the engine's chart and knobs and the metrics, and the commands take
// all of these and the history. Reordering the fields would hand uninitialized objects to the
// constructors.
struct Editing {
    ScriptedPrompter prompter;
    SongEngine engine;
    FixedTextMetrics metrics;
    ChartViewModel view;
    UndoHistory history;
    ChartCommands commands;

    explicit Editing(RhythmLibrary* library = nullptr)
        : engine(library, prompter), view(engine.chart(), engine.knobs(), metrics),
          commands(engine, view, history, library)
    {
        // Gives the layout a real size, so cellRect and the dialog positions have cells to
        // measure.
        view.resize({700, 400});
    }
    ChartData& chart() { return engine.chart(); }
    std::vector<std::uint8_t> bytes() { return chartBytes(chart()); }
    // Returns "-" for a slot with no chord entry. Otherwise it returns the chord text followed by
    // any slash part, which lets a test compare a position against a single string.
    std::string chordAt(ChartPosition p)
    {
        const ChordEntry* e = chart().chordAt(p);
        return e == nullptr ? "-" : e->chord.chordText() + e->chord.slashText();
    }
    // Builds the form the command would show and lets the caller change fields. It then applies
    // the form as if OK had been pressed. A command with no form fails the test and returns a
    // default EditResult, without applying anything.
    EditResult dialog(int command, ChartPosition p, std::function<void(DialogForm&)> edit)
    {
        std::optional<DialogForm> form = commands.dialogFor(command, p);
        EXPECT_TRUE(form.has_value()) << command;
        if (!form)
            return {};
        edit(*form);
        return commands.applyDialog(command, p, *form);
    }
    // A small song: chords, a user chord, parts, meters and patterns.
    void fill()
    {
        // Sets the chart directly, so nothing is recorded. The history starts empty and a test's
        // first command is the only action in it. The two patterns are two measures long at
        // measure 0 and one measure long at measure 4.
        ChartData& c = chart();
        c.setSongLength(12);
        c.setChord(at(0), symbol("C"));
        c.setChord(at(1), symbol("G7"));
        c.setChord(at(2, 2), symbol("Am"));
        Chord user = symbol("D");
        user.isUser = true;
        user.userName.assign("user2");
        const std::int16_t notes[] = {50, 57, 62, 66};
        user.setUserNotes(notes);
        c.setChord(at(3), user);
        c.setChord(at(4), symbol("F#m7"));
        c.insertPartChange(2);
        c.setMeter(6, {3, 4, 3}, -1);
        c.setPattern(at(0), groove(1920));
        c.setPattern(at(4), groove(960, "Fill"));
    }
};

// ---- The history ----------------------------------------------------------------------------

TEST(UndoHistoryTest, KeepsOneHundredAndOneAndANewActionEmptiesRedo)
{
    // 102 placements go to measures 0..39 in turn. Because 40 is not a multiple of 3, a repeated
    // measure always gets a different chord, so each placement changes the chart and is recorded.
    // Only 101 are kept: the oldest is dropped.
    Editing e;
    const char* chords[] = {"Am", "G", "E"};
    for (int i = 0; i < 102; ++i)
        e.commands.placeChord(at(i % 40), symbol(chords[i % 3]));
    EXPECT_EQ(e.history.undoCount(), 101u);
    // Two undos give 99 undo and 2 redo entries. The new placement then clears redo and brings
    // undo back to 100.
    e.commands.run(cmd::kUndo, {});
    e.commands.run(cmd::kUndo, {});
    EXPECT_EQ(e.history.redoCount(), 2u);
    e.commands.placeChord(at(5), symbol("E"));
    EXPECT_EQ(e.history.redoCount(), 0u);
    EXPECT_EQ(e.history.undoCount(), 100u);

    // While suspended, the command still edits the chart but nothing is added to the history.
    // Resume is needed before later commands are recorded again.
    e.history.suspend();
    const EditResult unrecorded = e.commands.placeChord(at(6), symbol("Bb"));
    EXPECT_TRUE(unrecorded.changed) << e.chordAt(at(6));
    EXPECT_EQ(e.history.undoCount(), 100u); // executed, not recorded
    e.history.resume();
}

TEST(UndoHistoryTest, EveryKindCarriesItsName)
{
    // The list follows UndoKind's order, so its size must equal kUndoKindCount. The strings are
    // compared exactly as undoName returns them.
    const std::vector<std::string> names{"Change meter",    "Change part",      "Change pattern",  "Change parttern's length",
                                         "Clear Chart",     "Change staff(s)",  "Change bar(s)",   "Delete chord(s)",
                                         "Insert chord(s)", "Replace chord(s)"};
    for (int k = 0; k < kUndoKindCount; ++k)
        EXPECT_EQ(undoName(static_cast<UndoKind>(k)), names[std::size_t(k)]);
}

// Every command and action kind: applied, undone and redone, the chart's
// bytes compared each time.
struct KindCase {
    // Names the case in SCOPED_TRACE output when an assertion in the loop fails.
    const char* name;
    // The kind the single recorded action must have.
    UndoKind kind;
    // Performs the edit on a fixture that fill() has already populated.
    std::function<EditResult(Editing&)> run;
};

TEST(ChartCommandsTest, EveryCommandUndoesAndRedoesToTheSameBytes)
{
    // Each case aims at something fill() created: the meter at measure 6, the part change at 2,
    // the "Fill" pattern at 4, the chord entries at 1, at(2, 2) and 4, and the user chord at 3.
    const std::vector<KindCase> cases{
        {"meter change", UndoKind::ChangeMeter,
         [](Editing& e) { return e.dialog(cmd::kInsertMeter, at(1), [](DialogForm& f) { fieldEdited(f, dialog::kBeats, 3); }); }},
        {"delete meter change", UndoKind::ChangeMeter, [](Editing& e) { return e.commands.run(cmd::kDeleteMeter, at(6)); }},
        {"division", UndoKind::ChangeMeter,
         [](Editing& e) {
             // Eight slots per measure for two measures starting at measure 0, as one meter
             // action.
             return e.dialog(cmd::kSetDivision, at(0), [](DialogForm& f) {
                 f.field(dialog::kDivisionValue)->value = 8;
                 f.field(dialog::kDivisionMeasures)->value = 2;
             });
         }},
        {"insert part", UndoKind::ChangePart, [](Editing& e) { return e.commands.run(cmd::kInsertPart, at(1)); }},
        {"delete part", UndoKind::ChangePart, [](Editing& e) { return e.commands.run(cmd::kDeletePart, at(2)); }},
        {"new pattern entry", UndoKind::ChangePattern,
         [](Editing& e) {
             // The double click on the empty measure 8 inserts the engine's current pattern, so
             // the test sets one first.
             e.engine.currentPattern() = groove(960, "Current");
             return e.commands.trackDoubleClick(at(8));
         }},
        {"split pattern", UndoKind::ChangePattern, [](Editing& e) { return e.commands.splitPattern(at(1)); }},
        {"delete pattern", UndoKind::ChangePattern,
         [](Editing& e) {
             // With track focus, the delete command removes the selected pattern and not the chord
             // at the same position.
             e.view.setTrackFocus(true);
             e.view.selectPatterns({at(4)});
             return e.commands.run(cmd::kEditDelete, at(4));
         }},
        {"paste patterns", UndoKind::ChangePattern,
         [](Editing& e) {
             e.view.setTrackFocus(true);
             e.view.selectPatterns({at(0), at(4)});
             const ChartClip clip = e.commands.copy();
             e.view.setPatternCursor(at(8));
             return e.commands.paste(clip);
         }},
        {"alt click", UndoKind::ChangePatternLength, [](Editing& e) { return e.commands.altClick(at(1, 2)); }},
        {"resize", UndoKind::ChangePatternLength,
         [](Editing& e) {
             // The intermediate resizeTo calls only track the drag, and endResize records one
             // length action. The final length is six measures.
             e.commands.beginResize(at(4));
             e.commands.resizeTo(5 * 960 + 480);
             e.commands.resizeTo(6 * 960);
             return e.commands.endResize();
         }},
        {"clear chart", UndoKind::ClearChart, [](Editing& e) { return e.commands.run(cmd::kClearChart, at(0)); }},
        {"measures in staff", UndoKind::ChangeStaffs,
         [](Editing& e) {
             return e.dialog(cmd::kMeasuresInStaff, at(0), [](DialogForm& f) { f.field(dialog::kMeasuresInStaff)->value = 3; });
         }},
        {"song length", UndoKind::ChangeBars,
         [](Editing& e) {
             return e.dialog(cmd::kSongLength, at(0), [](DialogForm& f) { f.field(dialog::kMeasuresInSong)->value = 5; });
         }},
        {"insert measures", UndoKind::ChangeBars,
         [](Editing& e) {
             return e.dialog(cmd::kInsertMeasures, at(1), [](DialogForm& f) { f.field(dialog::kMeasureCount)->value = 2; });
         }},
        {"delete measures", UndoKind::ChangeBars,
         [](Editing& e) {
             return e.dialog(cmd::kDeleteMeasures, at(1), [](DialogForm& f) { f.field(dialog::kMeasureCount)->value = 6; });
         }},
        {"delete chord", UndoKind::DeleteChords, [](Editing& e) { return e.commands.deleteAt(at(1)); }},
        {"delete a selection", UndoKind::DeleteChords,
         [](Editing& e) {
             e.view.selectChords({at(1), at(2, 2), at(4)});
             return e.commands.deleteAt(at(1));
         }},
        {"no chord", UndoKind::InsertChords, [](Editing& e) { return e.commands.run(cmd::kNoChord, at(1, 2)); }},
        {"paste chords", UndoKind::InsertChords,
         [](Editing& e) {
             e.view.selectChords({at(0), at(1)});
             const ChartClip clip = e.commands.copy();
             e.view.setCursor(at(9, 1));
             return e.commands.paste(clip);
         }},
        {"position note", UndoKind::InsertChords, [](Editing& e) { return e.commands.movePositionNote(at(1), 1); }},
        {"transpose", UndoKind::ReplaceChords,
         [](Editing& e) { return e.dialog(cmd::kTranspose, at(3), [](DialogForm& f) { f.field(dialog::kSteps)->value = 3; }); }},
        {"enharmonic", UndoKind::ReplaceChords, [](Editing& e) { return e.commands.run(cmd::kEnharmonic, at(4)); }},
        {"menu chord", UndoKind::ReplaceChords,
         [](Editing& e) { return e.commands.chooseChord(at(1), noteOfCode(56008), 22101); }}, // F# m
        {"menu chord on an empty slot", UndoKind::InsertChords,
         [](Editing& e) { return e.commands.chooseChord(at(1, 3), noteOfCode(56015), 21103); }}, // Bb 7
        {"bass", UndoKind::ReplaceChords, [](Editing& e) { return e.commands.chooseBass(at(0, 1), 56006); }},
        {"rename", UndoKind::ReplaceChords, [](Editing& e) { return e.commands.closeEdit(at(3), true, "riff"); }},
    };
    // Every case runs on a fresh fixture, so no action or selection carries over from the previous
    // case.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editing e;
        e.fill();
        e.view.setCursor(at(0));
        const auto before = e.bytes();
        const EditResult done = c.run(e);
        ASSERT_TRUE(done.changed);
        // Exactly one action: a command that recorded two steps, or none, fails here before the
        // kind is checked.
        ASSERT_EQ(e.history.undoCount(), 1u);
        // The pointer is read before undo and used after undo and redo, to compare the view's
        // selection with what the action saved.
        const UndoAction* action = e.history.nextUndo();
        EXPECT_EQ(action->kind(), c.kind);
        const auto after = e.bytes();
        // An edit that recorded an action but left the bytes unchanged would make the undo
        // comparison meaningless, so it fails here.
        ASSERT_NE(after, before);
        ASSERT_TRUE(e.commands.run(cmd::kUndo, at(0)).changed);
        EXPECT_EQ(e.bytes(), before);
        EXPECT_EQ(e.view.selectionState(), action->selectionUndone());
        ASSERT_TRUE(e.commands.run(cmd::kRedo, at(0)).changed);
        EXPECT_EQ(e.bytes(), after);
        EXPECT_EQ(e.view.selectionState(), action->selectionRedone());
    }
}

TEST(ChartCommandsTest, UndoOfADeletedRangeBringsEverythingBack)
{
    // The extra part change at 5 and the 2/4 meter at 4, together with fill's chord and pattern at
    // 4, all lie inside measures 3..5. Deleting three measures removes all of them, and undo must
    // restore each one.
    Editing e;
    e.fill();
    e.chart().insertPartChange(5);
    e.chart().setMeter(4, {2, 4, 2}, 1);
    const auto before = e.bytes();
    e.dialog(cmd::kDeleteMeasures, at(3), [](DialogForm& f) { f.field(dialog::kMeasureCount)->value = 3; });
    // 12 measures minus 3 gives 9.
    EXPECT_EQ(e.chart().songLength(), 9);
    e.commands.run(cmd::kUndo, {});
    EXPECT_EQ(e.bytes(), before);
    EXPECT_EQ(e.chordAt(at(4)), "F# m7");
    EXPECT_EQ(e.chart().patterns().size(), 2u);
    EXPECT_EQ(e.chart().meterOf(4), (ChartMeter{2, 4, 2}));
}

TEST(ChartCommandsTest, AMeterChangeKeepsTimesAndUndoPutsThemBack)
{
    // At 960 ticks per measure, measure 2 starts at tick 1920. After the meter change, 3/4
    // measures are 720 ticks, so tick 1920 is 1440 plus two 240-tick slots, which is at(2, 2).
    Editing e;
    e.chart().setPattern(at(2), groove(960)); // tick 1920
    e.chart().setChord(at(2), symbol("E"));
    e.dialog(cmd::kInsertMeter, at(0), [](DialogForm& f) {
        // Editing the beats through fieldEdited also moves the division field, giving the meter
        // {3, 4, 3} checked below.
        fieldEdited(f, dialog::kBeats, 3); // division follows
    });
    EXPECT_EQ(e.chart().meterOf(0), (ChartMeter{3, 4, 3}));
    EXPECT_EQ(e.chart().patterns().front().position, at(2, 2)); // beat 3 of measure 3
    EXPECT_EQ(e.chordAt(at(2, 2)), "E ma");
    e.commands.run(cmd::kUndo, {});
    EXPECT_EQ(e.chart().patterns().front().position, at(2, 0));
    EXPECT_EQ(e.history.nextRedo()->name(), "Change meter");
}

TEST(ChartCommandsTest, LockedUndoRedoAndEditsAreRefused)
{
    // The place, undo, place, undo sequence leaves one entry to redo and none to undo. Both are
    // refused anyway once the view is locked.
    Editing e;
    e.commands.placeChord(at(1), symbol("G"));
    e.commands.run(cmd::kUndo, {});
    e.commands.placeChord(at(2), symbol("A"));
    e.commands.run(cmd::kUndo, {});
    e.view.setLocked(true);
    const auto before = e.bytes();
    EXPECT_FALSE(e.commands.state(cmd::kUndo).enabled);
    EXPECT_FALSE(e.commands.state(cmd::kRedo).enabled);
    for (int command : {cmd::kUndo, cmd::kRedo, cmd::kClearChart, cmd::kDeleteChord, cmd::kNoChord, cmd::kInsertPart})
        EXPECT_TRUE(e.commands.run(command, at(0)).refused) << command;
    EXPECT_TRUE(e.commands.placeChord(at(3), symbol("D")).refused);
    EXPECT_FALSE(e.commands.dialogFor(cmd::kSongLength, at(0)).has_value());
    EXPECT_TRUE(e.commands.copy().empty());
    EXPECT_EQ(e.bytes(), before);
    // Sharps and flats work while locked, with their respelling.
    e.view.setLocked(false);
    e.commands.placeChord(at(0), symbol("Bb"));
    e.view.setLocked(true);
    EXPECT_TRUE(e.commands.run(cmd::kSharps, at(0)).changed);
    EXPECT_EQ(e.chordAt(at(0)), "A# ma");
    EXPECT_TRUE(e.view.settings().sharps);
}

TEST(ChartCommandsTest, ALoadedSongEmptiesTheHistories)
{
    // The song is loaded through the engine and not through the commands. noticeLoads reports the
    // load once and clears the history, so the earlier G placement can no longer be undone.
    Editing e;
    e.commands.placeChord(at(1), symbol("G"));
    Editing other;
    other.chart().setChord(at(0), symbol("Eb"));
    ByteArrayStream song;
    other.engine.writeSong(song);
    const auto bytes = song.takeBytes();
    MemoryByteStream in(bytes);
    ASSERT_TRUE(e.engine.readSong(in).ok);
    EXPECT_TRUE(e.commands.noticeLoads());
    const auto loaded = e.bytes();
    EXPECT_FALSE(e.commands.run(cmd::kUndo, {}).changed);
    EXPECT_EQ(e.bytes(), loaded);
    EXPECT_FALSE(e.commands.noticeLoads());
}

// ---- Commands and dialogs -------------------------------------------------------------------

TEST(ChartCommandsTest, DeletingMeasuresLeavesOneAfterThem)
{
    // A new chart's expected lengths imply 40 measures. Counting five measures from 38 stops
    // early, so measure 39 remains and the length is 39. From 39, nothing is deleted and the
    // length stays 40.
    for (const auto& [measure, length] : {std::pair{38, 39}, std::pair{39, 40}}) {
        Editing e;
        e.dialog(cmd::kDeleteMeasures, at(measure), [](DialogForm& f) { f.field(dialog::kMeasureCount)->value = 5; });
        EXPECT_EQ(e.chart().songLength(), length) << measure;
    }
}

TEST(ChartDialogsTest, RangesAndTheMeterDialogsCopy)
{
    // Editing the beats to 12 makes the division follow to 12, and that meter passes the check.
    DialogForm meter = meterForm({4, 4, 4});
    fieldEdited(meter, dialog::kBeats, 12);
    EXPECT_EQ(meter.value(dialog::kMeterDivision), 12);
    EXPECT_TRUE(checkForm(meter).ok);

    struct Case {
        DialogForm form;
        int control;
        int value;
        bool ok;
    };
    // The limits covered: a song has 1..500 measures, insert allows 200 measures and delete
    // refuses 201, a staff refuses 17, a division of 1 or a span of zero or negative measures is
    // refused, a span of 1000 is accepted, and transposing by -5 steps is accepted.
    const std::vector<Case> cases{
        {songLengthForm(40), dialog::kMeasuresInSong, 500, true},
        {songLengthForm(40), dialog::kMeasuresInSong, 501, false},
        {songLengthForm(40), dialog::kMeasuresInSong, 0, false},
        {measuresForm(false), dialog::kMeasureCount, 200, true},
        {measuresForm(true), dialog::kMeasureCount, 201, false},
        {staffMeasuresForm(4), dialog::kMeasuresInStaff, 17, false},
        {divisionForm(4), dialog::kDivisionValue, 1, false},
        {divisionForm(4), dialog::kDivisionMeasures, 0, false},
        {divisionForm(4), dialog::kDivisionMeasures, -1, false},
        {divisionForm(4), dialog::kDivisionMeasures, 1000, true},
        {transposeForm(), dialog::kSteps, -5, true},
    };
    // Each case is copied, so the form can be edited without touching the const vector.
    for (Case c : cases) {
        c.form.field(c.control)->value = c.value;
        const FormCheck check = checkForm(c.form, {4, 4, 4});
        EXPECT_EQ(check.ok, c.ok) << c.form.title << " " << c.value;
        // A refused form also names the control at fault, and it must be the one the case changed.
        if (!check.ok) {
            EXPECT_EQ(check.control, c.control);
        }
    }
    // A 4/4 measure is 960 ticks, so a quarter note is 240 ticks and a 128th is 7.5. Two 128ths
    // make 15 ticks, which cannot hold 16 slots but can hold 15.
    DialogForm tiny = meterForm({4, 4, 4});
    tiny.field(dialog::kBeats)->value = 2;
    tiny.field(dialog::kBeatValue)->value = 128;
    tiny.field(dialog::kMeterDivision)->value = 16; // 15 ticks for 16 slots
    EXPECT_FALSE(checkForm(tiny).ok);
    tiny.field(dialog::kMeterDivision)->value = 15;
    EXPECT_TRUE(checkForm(tiny).ok);
    EXPECT_EQ(measuresForm(true).title, "Delete Measures");
}

TEST(ChartCommandsTest, RefusedDialogValuesChangeNothing)
{
    // Both forms use values the checks refuse. Applying them must leave the bytes unchanged and
    // record nothing.
    Editing e;
    const auto before = e.bytes();
    e.dialog(cmd::kSetDivision, at(0), [](DialogForm& f) {
        f.field(dialog::kDivisionValue)->value = 8;
        f.field(dialog::kDivisionMeasures)->value = -1;
    });
    e.dialog(cmd::kInsertMeter, at(0), [](DialogForm& f) {
        f.field(dialog::kBeats)->value = 2;
        f.field(dialog::kBeatValue)->value = 128;
        f.field(dialog::kMeterDivision)->value = 16;
    });
    EXPECT_EQ(e.bytes(), before);
    EXPECT_EQ(e.history.undoCount(), 0u);
}

TEST(ChartCommandsTest, TheOpenDialogsStandAtTheCell)
{
    Editing e;
    // Dialogs tied to a cell open at that cell's top-left corner. The song length dialog has no
    // cell and carries no position.
    const Rect cell = e.view.layout().cellRect(at(2, 1));
    for (int command : {cmd::kInsertMeasures, cmd::kTranspose})
        EXPECT_EQ(e.commands.dialogFor(command, at(2, 1))->at, (Point{cell.left, cell.top})) << command;
    EXPECT_FALSE(e.commands.dialogFor(cmd::kSongLength, at(2, 1))->at.has_value());
}

TEST(ChordMenuTest, HoveringPreviewsAndCancellingRestoresTheSlot)
{
    // Hovering writes the preview chord into the chart, so chordAt shows it. Ending the menu
    // without a choice must restore the bytes exactly and record nothing.
    for (const ChartPosition slot : {at(0), at(1, 2)}) { // a chord entry, a slot inside one
        Editing e;
        e.chart().setChord(at(1), symbol("G7"));
        const auto before = e.bytes();
        ASSERT_TRUE(e.commands.beginChordMenu(slot));
        EXPECT_EQ(e.commands.previewChord(noteOfCode(56010), 22101), "G m");
        EXPECT_EQ(e.chordAt(slot), "G m");
        e.commands.previewChord(noteOfCode(56002), 21108);
        e.commands.previewBass(56006);
        e.commands.endChordMenu();
        EXPECT_EQ(e.bytes(), before);
        EXPECT_EQ(e.history.undoCount(), 0u);
    }
}

TEST(ChordMenuTest, MenusListRootsTypesAndBasses)
{
    // The root menu has 12 entries, spelled C# or Db according to the sharps flag. Each root lists
    // the chord types under it.
    const auto sharps = chordEntryMenu(true);
    ASSERT_EQ(sharps.size(), 12u);
    EXPECT_EQ(sharps[1].text, "C#");
    EXPECT_EQ(chordEntryMenu(false)[1].text, "Db");
    const auto& types = sharps[0].children;
    // Ten entries directly under a root have a code. The recursive count below finds 67 codes in
    // the whole submenu tree.
    EXPECT_EQ(std::count_if(types.begin(), types.end(), [](const ChordMenuItem& i) { return i.code != 0; }), 10);
    int all = 0;
    std::function<void(const std::vector<ChordMenuItem>&)> count = [&](const auto& items) {
        for (const auto& i : items) {
            all += i.code != 0;
            count(i.children);
        }
    };
    count(types);
    EXPECT_EQ(all, 67); // every type but the bass-only one
    EXPECT_EQ(bassMenu(false).back().code, 56017);
    EXPECT_EQ(rootOfLetter('E', true, false).text(), "Eb");
    EXPECT_EQ(rootOfLetter('F', true, true).text(), "F#");
}

TEST(ChartCommandsTest, PastedChordsKeepTheirTimesInThreeFour)
{
    Editing e;
    e.chart().setMeter(0, {3, 4, 3}, -1);
    // In 3/4 each measure is 720 ticks. Pasted from measure 4: tick 0 goes to at(4, 0), 960 = 720
    // + 240 goes to at(5, 1), and 1920 = 1440 + 480 goes to at(6, 2).
    const std::vector<std::pair<Chord, std::int32_t>> three{{symbol("C"), 0}, {symbol("F"), 960}, {symbol("G"), 1920}};
    ChartClip clip;
    clip.song = writeChordFragment(three);
    e.view.setCursor(at(4));
    ASSERT_TRUE(e.commands.paste(clip).changed);
    EXPECT_EQ(e.chordAt(at(4, 0)), "C ma");
    EXPECT_TRUE(e.chart().chordStartsAt(at(5, 1)));
    EXPECT_EQ(e.chordAt(at(5, 1)), "F ma");
    EXPECT_EQ(e.chordAt(at(6, 2)), "G ma");
    EXPECT_EQ(e.history.undoCount(), 1u);
}

TEST(ChartCommandsTest, ThreeChordsAHalfNoteApartInFourFour)
{
    Editing e;
    ChartClip clip;
    // In 4/4, 480 ticks is half a 960-tick measure, so F starts at slot 2 of measure 1 and G at
    // the start of measure 2.
    clip.song = writeChordFragment(std::vector<std::pair<Chord, std::int32_t>>{{symbol("C"), 0}, {symbol("F"), 480}, {symbol("G"), 960}});
    e.view.setCursor(at(1));
    e.commands.paste(clip);
    EXPECT_EQ(e.chordAt(at(1, 0)), "C ma");
    EXPECT_TRUE(e.chart().chordStartsAt(at(1, 2)));
    EXPECT_EQ(e.chordAt(at(1, 2)), "F ma");
    EXPECT_TRUE(e.chart().chordStartsAt(at(2, 0)));
}

TEST(ChartCommandsTest, HostileClipboardBytesChangeNothing)
{
    Editing e;
    const std::vector<std::pair<Chord, std::int32_t>> two{{symbol("C"), 0}, {symbol("G7"), 960}};
    const std::vector<std::uint8_t> good = writeChordFragment(two);
    // The bad inputs are: a fragment cut short by three bytes, a fragment whose first byte is
    // raised to 5, a chord placed near INT32_MAX, and 50 random blobs of 0..199 bytes. Seed 17
    // makes the blobs the same on every run.
    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back(good.begin(), good.end() - 3); // truncated
    std::vector<std::uint8_t> overCounted = good;
    overCounted[0] = 5;
    bad.push_back(overCounted);
    std::vector<std::uint8_t> farAway = writeChordFragment(std::vector<std::pair<Chord, std::int32_t>>{{symbol("C"), 0}, {symbol("D"), INT32_MAX - 5}});
    bad.push_back(farAway);
    std::mt19937 random(17);
    for (int i = 0; i < 50; ++i) {
        std::vector<std::uint8_t> noise(std::size_t(random() % 200));
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(random());
        bad.push_back(noise);
    }
    const auto before = e.bytes();
    // Each input is tried as song bytes and then as pattern bytes, and neither attempt may change
    // the chart or record an action.
    for (const auto& bytes : bad) {
        ChartClip clip;
        clip.song = bytes;
        EXPECT_FALSE(e.commands.paste(clip).changed);
        clip.song.clear();
        clip.pattern = bytes;
        EXPECT_FALSE(e.commands.paste(clip).changed);
    }
    EXPECT_EQ(e.bytes(), before);
    EXPECT_EQ(e.history.undoCount(), 0u);
}

// ---- Chords from the keyboard bar and messages ------------------------------------------------

MailChord noteSet(std::initializer_list<int> notes, int rootPitch, int bassPitch = -1)
{
    // Notes are stored in order and counted. A bass pitch of -1 is what callers pass for no
    // separate bass.
    MailChord m;
    for (int n : notes)
        m.notes[m.noteCount++] = static_cast<std::int16_t>(n);
    m.root.setFromPitch(rootPitch);
    m.bass.setFromPitch(bassPitch);
    return m;
}

TEST(KeyboardChordTest, UserChordsAreNumberedAfterTheLargest)
{
    Editing e;
    auto named = [&](ChartPosition p, const char* name) {
        Chord c = symbol("C");
        c.isUser = true;
        c.userName.assign(name);
        const std::int16_t notes[] = {48, 52, 55};
        c.setUserNotes(notes);
        e.chart().setChord(p, c);
    };
    // The numbered names are 2 and 7, while "user3a" and "user12x" have letters after the digits.
    // The new chord is named user8, so only the all-digit suffixes count toward the largest
    // number.
    named(at(1), "user2");
    named(at(2), "user7");
    named(at(3), "user3a");
    named(at(4), "user12x");
    e.view.setCursor(at(6, 1));
    ASSERT_TRUE(e.commands.setUserChord(noteSet({50, 57, 62, 65}, 50)).changed);
    const Chord& made = e.chart().chordAt(at(6, 1))->chord;
    EXPECT_TRUE(made.isUser);
    EXPECT_EQ(made.userName.view(), "user8");
    EXPECT_EQ(e.history.nextUndo()->name(), "Insert chord(s)");
    // On a table chord's own slot the chord keeps its plain type name.
    e.view.setCursor(at(0));
    e.commands.setUserChord(noteSet({48, 52, 55, 59}, 48));
    EXPECT_EQ(e.chart().chordAt(at(0))->chord.userName.view(), "ma");
    EXPECT_EQ(e.history.nextUndo()->name(), "Replace chord(s)");
}

TEST(KeyboardChordTest, SpellingFollowsTheChordThatWasThere)
{
    Editing e;
    e.chart().setChord(at(1), symbol("Bb"));
    e.view.setCursor(at(1));
    // A C# played on the keyboard replaces a flat chord, so it is spelled Db.
    e.commands.setUserChord(noteSet({49, 56, 61}, 49)); // C# in sharps, the chord was flat
    EXPECT_EQ(e.chart().chordAt(at(1))->chord.root.text(), "Db");
    e.view.setSharps(true);
    e.view.setCursor(at(3));
    // With sharps turned on, at(3) still has the Bb from at(1) in force, so the root again comes
    // out as Db.
    e.commands.setUserChord(noteSet({49, 56, 61}, 49)); // Bb in force there, still flat
    EXPECT_EQ(e.chart().chordAt(at(3))->chord.root.text(), "Db");
}

TEST(KeyboardChordTest, ANoChordAfterANoChordRemovesTheEntry)
{
    Editing e;
    // Chord{} is the no-chord. A no-chord that follows another no-chord is redundant, so placing
    // one over the G deletes the entry and records a delete. After the E, the no-chord is stored
    // and recorded as a replace.
    e.chart().setChord(at(1), Chord{});
    e.chart().setChord(at(1, 1), symbol("G"));
    e.commands.placeChord(at(1, 1), Chord{});
    EXPECT_FALSE(e.chart().chordStartsAt(at(1, 1)));
    EXPECT_EQ(e.history.nextUndo()->name(), "Delete chord(s)");
    // After a chord it is stored.
    e.chart().setChord(at(2), symbol("E"));
    e.chart().setChord(at(2, 1), symbol("A"));
    e.commands.placeChord(at(2, 1), Chord{});
    EXPECT_TRUE(e.chart().chordStartsAt(at(2, 1)));
    EXPECT_EQ(e.history.nextUndo()->name(), "Replace chord(s)");
}

// ---- Clipboard and drops ---------------------------------------------------------------------

TEST(ChartClipboardTest, CopiedChordsComeWithTheirMidi)
{
    Editing e;
    e.chart().setChord(at(0), symbol("C"));
    e.chart().setChord(at(1), symbol("G7"));
    // With the knob at 3, the expected note-offs at 240 and 1200 are each 240 ticks after the
    // chord starts at 0 and at 960.
    e.engine.knobs().setValue(kDurationKnob, 3);
    e.view.selectChords({at(0), at(1)});
    const ChartClip clip = e.commands.copy();
    const auto fragment = readChordFragment(clip.song);
    ASSERT_EQ(fragment.size(), 2u);
    EXPECT_EQ(fragment[1].second, 960);
    // The clip's MIDI bytes are written to disk so the mido reader parses them as a standard file.
    // Each chord appears as a lyric with a trailing space at its own tick.
    const auto file = test::scratchDir() / "copied.mid";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(clip.midi.data()), std::streamsize(clip.midi.size()));
    std::vector<std::pair<int, std::string>> lyrics;
    std::vector<int> offs;
    for (const test::MidoMessage& m : test::readMidoMessages(file.string())) {
        if (m.isLyric())
            lyrics.emplace_back(m.tick, m.lyric());
        if (m.isNoteOff())
            offs.push_back(m.tick);
    }
    EXPECT_EQ(lyrics, (std::vector<std::pair<int, std::string>>{{0, "Cma "}, {960, "G7 "}}));
    ASSERT_FALSE(offs.empty());
    EXPECT_EQ(offs.front(), 240);
    EXPECT_EQ(offs.back(), 1200);
}

TEST(ChartClipboardTest, OurChordsAsMidiDroppedBackAreTheSameChords)
{
    // The slash chord and the chord at beat 3 check that text, slot offsets and the position
    // note's pitch survive the trip through MIDI. Dropped at measure 4, every chord moves by four
    // measures.
    Editing e;
    for (const auto& [p, s] : {std::pair{at(0), "C"}, std::pair{at(1), "G7"}, std::pair{at(1, 2), "F#m7"}, std::pair{at(2), "Bb/D"}})
        e.chart().setChord(p, symbol(s));
    e.view.selectChords({at(0), at(1), at(1, 2), at(2)});
    ChartDrop drop;
    drop.midi = e.commands.copy().midi;
    Editing target;
    ASSERT_TRUE(target.commands.drop(drop, at(4), false).changed);
    for (const auto& [from, to] : {std::pair{at(0), at(4)}, std::pair{at(1), at(5)}, std::pair{at(1, 2), at(5, 2)}, std::pair{at(2), at(6)}}) {
        EXPECT_TRUE(target.chart().chordStartsAt(to));
        EXPECT_EQ(target.chordAt(to), e.chordAt(from));
        EXPECT_EQ(target.chart().chordAt(to)->chord.position.absolutePitch(), e.chart().chordAt(from)->chord.position.absolutePitch());
    }
    EXPECT_EQ(target.history.undoCount(), 1u);
}

TEST(ChartClipboardTest, AMidiFileWithoutChordsIsRefused)
{
    // One note after another: no two start together.
    const std::vector<std::uint8_t> melody{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 20,
                                           0, 0x90, 60, 100, 48, 0x80, 60, 0, 0, 0x90, 62, 100, 48, 0x80, 62, 0, 0, 0xFF, 0x2F, 0};
    // The file is given an upper-case .MID extension, and admits still accepts it, while a .txt
    // path is not admitted. The refusal message explains why the MIDI file itself was rejected.
    const auto file = test::scratchDir() / "melody.MID";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(melody.data()), std::streamsize(melody.size()));
    Editing e;
    const auto before = e.bytes();
    ChartDrop drop;
    drop.files = {file};
    EXPECT_TRUE(ChartCommands::admits(drop));
    const EditResult r = e.commands.drop(drop, at(1), false);
    EXPECT_FALSE(r.changed);
    EXPECT_NE(r.message.find("no notes that sound together"), std::string::npos) << r.message;
    drop.files = {test::scratchDir() / "song.txt"};
    EXPECT_FALSE(ChartCommands::admits(drop));
    EXPECT_EQ(e.bytes(), before);
}

TEST(ChartClipboardTest, ARightButtonDragInTheViewMovesTheChords)
{
    Editing e;
    e.chart().setChord(at(1), symbol("G"));
    e.chart().setChord(at(2), symbol("Am"));
    ChartDrop drop;
    // Marking the drop as a move from this view removes the source chord at 1 in the same action
    // that places it at at(3, 2), so only one undo entry results.
    drop.clip = e.commands.clipOf({at(1)}, false);
    drop.moveFromThisView = true;
    drop.movedFrom = {at(1)};
    e.commands.drop(drop, at(3, 2), false);
    EXPECT_FALSE(e.chart().chordStartsAt(at(1)));
    EXPECT_EQ(e.chordAt(at(3, 2)), "G ma");
    EXPECT_EQ(e.history.undoCount(), 1u);
}

// ---- The rhythm track ---------------------------------------------------------------------------

TEST(RhythmTrackTest, AltClickSetsTheLengthAndSplitMakesTwo)
{
    Editing e;
    // 3840 ticks is four measures. Alt-click at(1, 2) sets the length to 1440 ticks, and alt-click
    // at(0) cuts it to 240.
    e.chart().setPattern(at(0), groove(3840));
    e.commands.altClick(at(1, 2));
    EXPECT_EQ(e.chart().patterns().front().pattern.length, 960 + 480);
    e.commands.altClick(at(0));
    EXPECT_EQ(e.chart().patterns().front().pattern.length, 240); // to the end of the first slot
    e.chart().setPattern(at(0), groove(3840));
    // Splitting at measure 2 leaves two patterns of 1920 ticks each, the second starting at
    // measure 2, recorded as a pattern change.
    e.commands.splitPattern(at(2));
    ASSERT_EQ(e.chart().patterns().size(), 2u);
    EXPECT_EQ(e.chart().patterns()[0].pattern.length, 1920);
    EXPECT_EQ(e.chart().patterns()[1].position, at(2));
    EXPECT_EQ(e.chart().patterns()[1].pattern.length, 1920);
    EXPECT_EQ(e.history.nextUndo()->name(), "Change pattern");
}

// ---- A random walk -------------------------------------------------------------------------------

TEST(ChartCommandsWalk, RandomCommandsAndUndosReturnToTheStart)
{
    // Patterns in the examples may come from the library, so the engine and the commands share the
    // built library with the loader.
    RhythmLibrary library;
    library.OpenLibrary(test::builtLibraryPaths());
    int walked = 0;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(PTX_SOURCE_DIR) / "examples")) {
        if (file.path().extension() != ".txt")
            continue;
        SCOPED_TRACE(file.path().filename().string());
        Editing e(&library);
        ASSERT_TRUE(loadDocument(e.engine, &library, file.path()).ok);
        // After loading, the commands are told the chart was replaced and the view is laid out
        // again, before the starting bytes are taken.
        e.commands.chartReplaced();
        e.view.relayout();
        const auto start = e.bytes();
        // The seed comes from std::hash of the file name. It repeats within one build of the
        // standard library, so a failing walk can be rerun.
        std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(file.path().filename().string())));
        auto anySlot = [&] {
            // Picks a measure in [0, songLength) and a slot in [0, division of that measure). The
            // range is read again on every call, since the steps change both.
            const int m = int(random() % unsigned(e.chart().songLength()));
            return at(m, int(random() % unsigned(e.chart().divisionOf(m))));
        };
        const std::vector<std::function<void()>> steps{
            [&] { e.commands.placeChord(anySlot(), symbol(random() % 2 ? "Dm7" : "Eb/G")); },
            [&] { e.commands.deleteAt(anySlot()); },
            [&] { e.commands.transpose(anySlot(), int(random() % 11) - 5); },
            [&] { e.commands.run(cmd::kEnharmonic, anySlot()); },
            [&] { e.commands.run(cmd::kInsertPart, anySlot()); },
            [&] { e.commands.splitPattern(anySlot()); },
            [&] { e.commands.altClick(anySlot()); },
            [&] { e.commands.movePositionNote(anySlot(), random() % 2 ? 1 : -1); },
            [&] {
                e.dialog(cmd::kInsertMeasures, anySlot(), [&](DialogForm& f) { f.field(dialog::kMeasureCount)->value = 1 + int(random() % 3); });
            },
            [&] {
                e.dialog(cmd::kDeleteMeasures, anySlot(), [&](DialogForm& f) { f.field(dialog::kMeasureCount)->value = 1 + int(random() % 3); });
            },
            [&] {
                e.dialog(cmd::kInsertMeter, anySlot(), [&](DialogForm& f) { fieldEdited(f, dialog::kBeats, 2 + int(random() % 5)); });
            },
            [&] {
                const ChartPosition from = anySlot();
                e.view.selectChords({});
                e.view.setCursor(from);
                const ChartClip clip = e.commands.copy();
                e.view.setCursor(anySlot());
                e.commands.paste(clip);
            },
            [&] { e.commands.run(cmd::kUndo, {}); },
            [&] { e.commands.run(cmd::kRedo, {}); },
        };
        // Every step that records an action is taken back and done again at once.
        for (int i = 0; i < 60; ++i) {
            // A step that records an action empties the redo list. So if the newest action is
            // unchanged, or redo still has entries, the step was skipped as refused, or was an
            // undo or redo.
            const std::size_t which = random() % steps.size();
            const auto before = e.bytes();
            const UndoAction* newest = e.history.nextUndo();
            steps[which]();
            if (e.history.nextUndo() == newest || e.history.canRedo())
                continue; // nothing recorded, or an undo or redo step
            const auto after = e.bytes();
            e.commands.run(cmd::kUndo, {});
            // The message names the action that failed to restore the previous bytes, by taking it
            // from the redo list.
            ASSERT_EQ(e.bytes(), before) << "step " << i << " (" << which << "): " << e.history.nextRedo()->name();
            e.commands.run(cmd::kRedo, {});
            ASSERT_EQ(e.bytes(), after) << "step " << i << " (" << which << "): " << e.history.nextUndo()->name();
        }
        // Even after 60 steps the history keeps no more than its 101-entry limit.
        ASSERT_LE(e.history.undoCount(), 101u);
        // Redoing everything first makes end the newest state. Undoing to the bottom must then
        // reach the loaded bytes, and redoing again must reach end.
        while (e.history.canRedo()) // the walk may have ended on an undo
            e.commands.run(cmd::kRedo, {});
        const auto end = e.bytes();
        while (e.history.canUndo())
            e.commands.run(cmd::kUndo, {});
        EXPECT_EQ(e.bytes(), start);
        while (e.history.canRedo())
            e.commands.run(cmd::kRedo, {});
        EXPECT_EQ(e.bytes(), end);
        ++walked;
    }
    // Requires at least 8 example files, so an empty or missing examples folder cannot pass
    // without walking anything.
    EXPECT_GE(walked, 8);
}

} // namespace
} // namespace ptx::editor
