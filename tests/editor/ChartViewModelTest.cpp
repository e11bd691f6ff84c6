// The chart view without a window: layout geometry, hit testing, painting
// as a draw list, and what keys and clicks do (cursor, audition, locate).

#include "editor/model/ChartViewModel.h"
#include "editor/model/DocumentFiles.h"
#include "editor/model/TextMetrics.h"
#include "knobs/KnobSet.h"
#include "library/RhythmLibrary.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "strum/StrokeCode.h"
#include "tests/factory/FactoryFiles.h"
#include "tests/song/ChartTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ptx::editor {
namespace {

using test::at;
using test::chordOf;

// Knob numbers set through engine.knobs(); the 90 given to kVelocity in View comes back as the
// velocity of every audition in the key tests.
constexpr int kMaster = 79;
constexpr int kArrows = 81;
constexpr int kMouse = 80;
constexpr int kVelocity = 72;

// A five-chord chart and a view over it, laid out 700 by 400 with fixed text metrics; the view is
// built by pointer only after the chords and the velocity knob are in place.
struct View {
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    FixedTextMetrics metrics;
    std::unique_ptr<ChartViewModel> view;

    explicit View(ChartViewSettings settings = {})
    {
        // C at measure 0, G7 at measure 1, Am from slot 2 of measure 2, a no-chord at 3 and F at
        // 4; the tests below rely on these positions, e.g. Tab from at(0) lands on at(1) and End
        // on at(4).
        ChartData& chart = engine.chart();
        chart.setChord(at(0), chordOf(0));         // C
        chart.setChord(at(1), chordOf(4, 2));      // G7
        chart.setChord(at(2, 2), chordOf(5, 36));  // Am
        Chord nc = chordOf(0);
        // A chord whose root has no letter is the no-chord: it paints as "NC" and reads "NC." in
        // the status line.
        nc.root.letter = NoteName::kNoLetter;
        chart.setChord(at(3), nc);                 // N.C.
        chart.setChord(at(4), chordOf(3));         // F
        engine.knobs().setValue(kVelocity, 90);
        view = std::make_unique<ChartViewModel>(chart, engine.knobs(), metrics, settings);
        // Resizing lays the chart out; at 700 wide each first-staff measure is (700 - 26 - 12) / 4
        // = 165 pixels wide and each later one 168.
        view->resize({700, 400});
    }
    // Shorthands so a test passes only the key, its character and modifiers; keyUp takes no
    // modifiers.
    Effects key(Key k, char ch = 0, std::uint8_t mods = NoModifier) { return view->keyDown({k, ch, mods}); }
    Effects release(Key k, char ch = 0) { return view->keyUp({k, ch}); }
};

// ---- Geometry --------------------------------------------------------------------

TEST(ChartLayoutTest, MinimumWidthsOfTheTwoTypicalStaffs)
{
    ScriptedPrompter prompter;
    SongEngine engine(nullptr, prompter);
    // The default chart needs 300 pixels; after sixteen measures to a staff in a sixteen-slot
    // meter it needs 3076, so any change to margins or slot spacing moves these exact counts.
    EXPECT_EQ(ChartLayout::minimumWidth(engine.chart()), 300); // 4 measures of 4 slots
    engine.chart().setStaffMeasuresToEnd(0, 16);
    engine.chart().setMeter(0, {4, 4, 16}, -1);
    EXPECT_EQ(ChartLayout::minimumWidth(engine.chart()), 3076); // 16 of 16
}

TEST(ChartLayoutTest, MeterSignaturesAndTheClef)
{
    View v;
    // With the last argument 1, the 12/8 change lasts one measure and measure 3 shows 4/4 again.
    v.engine.chart().setMeter(2, {12, 8, 12}, 1);
    // The chart changed after the view was laid out, so the layout must be rebuilt before it is
    // read.
    v.view->relayout();
    const ChartLayout& layout = v.view->layout();
    EXPECT_EQ(layout.measure(0).meterWidth, 8);
    EXPECT_EQ(layout.measure(1).meterWidth, 0);
    EXPECT_EQ(layout.measure(2).meterWidth, 16); // 12/8
    EXPECT_EQ(layout.measure(3).meterWidth, 8);  // back to 4/4
    // The clef sits before the first staff's measures, which share what is left.
    const StaffGeometry& first = layout.staffs()[0];
    const StaffGeometry& second = layout.staffs()[1];
    // Each staff's measures start 26 pixels in, and the first staff's start 12 further for the
    // clef, which is why measure 1 gets (700 - 38) / 4 = 165 and measure 5 gets 674 / 4 = 168.
    EXPECT_EQ(first.firstMeasureLeft, 26 + 12);
    EXPECT_EQ(second.firstMeasureLeft, 26);
    EXPECT_EQ(layout.measure(1).right - layout.measure(1).left, (700 - 26 - 12) / 4);
    EXPECT_EQ(layout.measure(5).right - layout.measure(5).left, (700 - 26) / 4);
    // Slots start after the meter and 12 free pixels.
    EXPECT_EQ(layout.slot(at(0, 0))->x, layout.measure(0).left + 8 + 12);
    // Consecutive slots of a measure are exactly one slotWidth apart.
    EXPECT_EQ(layout.slot(at(1, 1))->x - layout.slot(at(1, 0))->x, layout.measure(1).slotWidth);
}

TEST(ChartLayoutTest, BandsStackWithoutGaps)
{
    View v;
    const auto& staffs = v.view->layout().staffs();
    // Forty measures at four per staff give ten staffs.
    ASSERT_EQ(staffs.size(), 10u); // 40 measures, 4 to a staff
    const int chordArea = v.view->layout().chordAreaHeight();
    for (std::size_t s = 0; s < staffs.size(); ++s) {
        // Each staff stacks the 12-pixel note band, the chord area, 8, the 16-pixel staff and 19;
        // tops are multiples of the first height, so no gap or overlap is allowed between bands.
        EXPECT_EQ(staffs[s].height, 12 + chordArea + 8 + 16 + 19);
        EXPECT_EQ(staffs[s].top, static_cast<int>(s) * staffs[0].height);
        EXPECT_EQ(staffs[s].line1, staffs[s].top + 8 + chordArea);
        EXPECT_EQ(staffs[s].trackTop, staffs[s].line1 + 20 + 12);
    }
    // Turning position notes off drops the 12-pixel band from every staff's height.
    ChartViewSettings noNotes;
    noNotes.positionNotes = false;
    View plain(noNotes);
    EXPECT_EQ(plain.view->layout().staffs()[0].height, chordArea + 8 + 16 + 19);
}

// A staff with zero measures must still lay out as if it had one, giving a positive minimum width
// and content height.
TEST(ChartLayoutTest, DamagedCountsLayOutAsOne)
{
    View v;
    v.engine.chart().setStaffMeasures(0, 0);
    v.view->relayout();
    EXPECT_GT(ChartLayout::minimumWidth(v.engine.chart()), 0);
    EXPECT_GT(v.view->contentSize().height, 0);
}

// Every example chart is loaded with the built library, laid out at 400 and 900 wide, and the
// centre of each of its slots must hit test to that very slot.
TEST(ChartLayoutTest, EverySlotCentreOfEveryExampleHitsItsSlot)
{
    RhythmLibrary library;
    library.OpenLibrary(test::builtLibraryPaths());
    int charts = 0;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(PTX_SOURCE_DIR) / "examples")) {
        if (file.path().extension() != ".txt")
            continue;
        ScriptedPrompter prompter;
        SongEngine engine(&library, prompter);
        ASSERT_TRUE(loadDocument(engine, &library, file.path()).ok) << file.path();
        FixedTextMetrics metrics;
        // Two widths give two different layouts of the same chart, with different measure widths.
        for (int width : {400, 900}) {
            ChartViewModel view(engine.chart(), engine.knobs(), metrics);
            view.resize({width, 300});
            const ChartData& chart = engine.chart();
            for (int m = 0; m < chart.songLength(); ++m)
                for (int s = 0; s < chart.divisionOf(m); ++s) {
                    const SlotGeometry* slot = view.layout().slot(at(m, s));
                    ASSERT_NE(slot, nullptr);
                    const HitResult hit = view.hitTest(slot->rect.centre());
                    EXPECT_EQ(hit.kind, HitResult::Kind::Slot) << file.path() << " " << m << ":" << s;
                    EXPECT_EQ(hit.position, at(m, s)) << file.path() << " " << m << ":" << s;
                }
        }
        ++charts;
    }
    // At least eight charts must be found, so an empty or missing examples folder fails instead of
    // passing with no checks.
    EXPECT_GE(charts, 8);
}

TEST(ChartLayoutTest, TheRhythmTrackAndTheStaffTopMargin)
{
    View v;
    const StaffGeometry& g = v.view->layout().staffs()[1];
    const SlotGeometry& s = *v.view->layout().slot(at(5, 1));
    // Three pixels below trackTop, at a slot's x, counts as the rhythm track at that slot.
    const HitResult track = v.view->hitTest({s.rect.centre().x, g.trackTop + 3});
    EXPECT_EQ(track.kind, HitResult::Kind::Track);
    EXPECT_EQ(track.position, at(5, 1));
    // Two pixels below a staff's top still hits the slot but sets nearStaffTop, which a click
    // later uses to locate the host.
    const HitResult top = v.view->hitTest({s.rect.centre().x, g.top + 2});
    EXPECT_EQ(top.kind, HitResult::Kind::Slot);
    EXPECT_TRUE(top.nearStaffTop);
    EXPECT_EQ(v.view->hitTest({3, g.line1}).kind, HitResult::Kind::None); // the number margin
}

// ---- Painting --------------------------------------------------------------------------

TEST(ChartPaint, StaffLinesCursorAndBackground)
{
    // Painting the whole content: the first op fills with the window colour, then five staff lines
    // per staff are checked against line1.
    View v;
    const Rect all{0, 0, v.view->contentSize().width, v.view->contentSize().height};
    const DrawList list = v.view->paint(all);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().kind, DrawOp::Kind::Fill);
    EXPECT_EQ(list.front().color, colour::kWindow);
    int staffLines = 0;
    for (const DrawOp& op : list)
        if (op.kind == DrawOp::Kind::Line && op.color == colour::kStaffLine) {
            const StaffGeometry& g = v.view->layout().staffs()[std::size_t(v.view->layout().staffAt(op.a.y))];
            // Staff lines sit at line1, +4, +8, +12 and +16; staffAt maps a line's y back to its
            // staff so the offset can be checked.
            EXPECT_EQ((op.a.y - g.line1) % 4, 0);
            EXPECT_GE(op.a.y, g.line1);
            EXPECT_LE(op.a.y, g.line1 + 16);
            ++staffLines;
        }
    EXPECT_EQ(staffLines, 5 * 10);
    int red = 0;
    for (const DrawOp& op : list)
        if (op.kind == DrawOp::Kind::Line && op.color == colour::kCursor) {
            EXPECT_EQ(op.width, 2);
            EXPECT_EQ(op.a, (Point{v.view->layout().slot(at(0))->x + 4, v.view->layout().staffs()[0].line1 + 4}));
            ++red;
        }
    EXPECT_EQ(red, 1);
    // A ChartEnable message with w of 0 asks for a full repaint and switches the background fill
    // to kNotSource.
    Mail grey;
    grey.kind = MailKind::ChartEnable;
    grey.w = 0;
    EXPECT_TRUE(v.view->onMail(grey).repaintAll);
    EXPECT_EQ(v.view->paint(all).front().color, colour::kNotSource);
}

TEST(ChartPaint, OnlyStaffsInTheRectangleArePainted)
{
    View v;
    const StaffGeometry& second = v.view->layout().staffs()[1];
    // Painting just the second staff's band must draw no staff lines of any other staff.
    const DrawList list = v.view->paint({0, second.top, 700, second.bottom()});
    for (const DrawOp& op : list)
        if (op.kind == DrawOp::Kind::Line && op.color == colour::kStaffLine) {
            EXPECT_EQ(v.view->layout().staffAt(op.a.y), 1);
        }
}

TEST(ChartPaint, ChordSymbolsAndTheEmptyRhythmTrack)
{
    View v;
    const DrawList list = v.view->paint({0, 0, 700, v.view->layout().staffs()[1].bottom()});
    std::vector<std::string> texts;
    for (const DrawOp& op : list)
        if (op.kind == DrawOp::Kind::Text)
            texts.push_back(op.text);
    // Roots and suffixes are separate texts ("G" then "7"), the no-chord paints "NC", the empty
    // track "Rhythm track", and 1 and 5 are the first measures of the two painted staffs counted
    // from one.
    for (const char* expected : {"C", "G", "7", "A", "m", "NC", "F", "Rhythm track", "1", "5"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

// ---- Keys ---------------------------------------------------------------------------------

TEST(ChartKeys, RightWrapsFromTheLastSlotToTheFirst)
{
    // Right from the last slot of the last measure wraps to at(0, 0) and asks for a reveal; Left
    // wraps back; Left from slot 0 goes to slot 3 of the previous measure.
    View v;
    v.view->setCursor(at(39, 3));
    const Effects fx = v.key(Key::Right);
    EXPECT_EQ(v.view->cursor(), at(0, 0));
    EXPECT_TRUE(fx.reveal.has_value());
    v.key(Key::Left);
    EXPECT_EQ(v.view->cursor(), at(39, 3));
    v.view->setCursor(at(5, 0));
    v.key(Key::Left);
    EXPECT_EQ(v.view->cursor(), at(4, 3));
}

TEST(ChartKeys, StringsChordAndHeldAuditions)
{
    View v;
    v.view->setCursor(at(1, 2));
    for (char c = '1'; c <= '6'; ++c) {
        // Each string digit auditions one stroke, 141 plus the digit, at the velocity knob's 90,
        // at the cursor, as a press and not a release.
        const Effects fx = v.key(Key::Digit, c);
        ASSERT_EQ(fx.auditions.size(), 1u);
        EXPECT_EQ(fx.auditions[0], (Audition{141 + (c - '0'), 90, at(1, 2), false}));
    }
    // The fourth field marks an auto-repeat, which sounds nothing.
    EXPECT_TRUE(v.view->keyDown({Key::Digit, '1', NoModifier, true}).auditions.empty()); // not on repeat
    const Effects p = v.key(Key::Letter, 'P');
    ASSERT_EQ(p.auditions.size(), 1u);
    EXPECT_EQ(p.auditions[0].stroke, kStrokeChordAudition);
    // Releasing P sends a release audition, so the chord sounds only while P is held.
    const Effects up = v.release(Key::Letter, 'P');
    ASSERT_EQ(up.auditions.size(), 1u);
    EXPECT_TRUE(up.auditions[0].release);
}

TEST(ChartKeys, OPlaysThePreviousChordWhileHeldThenTheNextOne)
{
    View v;
    v.view->setCursor(at(2, 2)); // Am
    // O moves the cursor to the previous chord and sounds it; its release brings the cursor back,
    // releases that sound and then sounds the chord the cursor came from.
    const Effects down = v.key(Key::Letter, 'O');
    EXPECT_EQ(v.view->cursor(), at(1)); // G7
    ASSERT_EQ(down.auditions.size(), 1u);
    EXPECT_EQ(down.auditions[0], (Audition{152, 90, at(1), false}));
    const Effects up = v.release(Key::Letter, 'O');
    EXPECT_EQ(v.view->cursor(), at(2, 2));
    ASSERT_EQ(up.auditions.size(), 2u);
    EXPECT_TRUE(up.auditions[0].release);
    EXPECT_EQ(up.auditions[1], (Audition{153, 90, at(2, 2), false}));
    // Nothing at the first chord or on a no-chord.
    for (ChartPosition p : {at(0), at(0, 3), at(3, 1)}) {
        v.view->setCursor(p);
        EXPECT_TRUE(v.key(Key::Letter, 'O').auditions.empty()) << p.measure << ":" << p.slot;
        EXPECT_EQ(v.view->cursor(), p);
        EXPECT_TRUE(v.release(Key::Letter, 'O').auditions.empty());
    }
}

TEST(ChartKeys, TabAuditionsOnlyWithTheMasterAndTheArrowsOption)
{
    struct Case {
        int master, arrows;
        bool auditioned;
    };
    // Tab and Ctrl+Right move chord by chord in every case; they audition only when both the
    // master and the arrows knob are 1.
    for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}, Case{0, 0, false}}) {
        View v;
        v.engine.knobs().setValue(kMaster, c.master);
        v.engine.knobs().setValue(kArrows, c.arrows);
        const Effects tab = v.key(Key::Tab);
        EXPECT_EQ(v.view->cursor(), at(1));
        EXPECT_EQ(!tab.auditions.empty(), c.auditioned) << c.master << c.arrows;
        if (c.auditioned) {
            EXPECT_EQ(tab.auditions[0].stroke, kStrokeChordAudition);
        }
        // From at(1), Ctrl+Right reaches Am at at(2, 2) and uses the Next audition stroke, unlike
        // Tab's.
        const Effects ctrlRight = v.key(Key::Right, 0, Ctrl);
        EXPECT_EQ(v.view->cursor(), at(2, 2));
        EXPECT_EQ(!ctrlRight.auditions.empty(), c.auditioned);
        if (c.auditioned) {
            EXPECT_EQ(ctrlRight.auditions[0].stroke, kStrokeChordAuditionNext);
        }
    }
}

TEST(ChartKeys, NavigationByChordsStaffsAndEnds)
{
    View v;
    // End goes to the start of the last chord, F at at(4), not to the last slot of the song.
    v.key(Key::End);
    EXPECT_EQ(v.view->cursor(), at(4));
    v.key(Key::Home);
    EXPECT_EQ(v.view->cursor(), at(0));
    v.key(Key::Tab, 0, Shift);
    EXPECT_EQ(v.view->cursor(), at(0));
    v.view->setCursor(at(2, 3));
    // Shift+Tab from inside a chord goes to its start; from the first chord's start it stays put.
    v.key(Key::Tab, 0, Shift); // inside Am: to its start
    EXPECT_EQ(v.view->cursor(), at(2, 2));
    v.view->setCursor(at(5, 2));
    // Down keeps the x and moves one staff, so measure 5 becomes 9 with four measures to a staff;
    // Up from the first staff stays put.
    v.key(Key::Down);
    EXPECT_EQ(v.view->cursor(), at(9, 2)); // same x, next staff
    v.key(Key::Up);
    EXPECT_EQ(v.view->cursor(), at(5, 2));
    v.view->setCursor(at(1, 2));
    v.key(Key::Up); // no staff above
    EXPECT_EQ(v.view->cursor(), at(1, 2));
    const Effects page = v.key(Key::PageDown);
    // PageDown scrolls by the view's height of 400.
    EXPECT_EQ(page.scrollBy, 400);
}

TEST(ChartKeys, ShiftLocatesTheHostOnlyWhileItIsStopped)
{
    View v;
    // Shift+Right moves the cursor and asks the host to locate there, but only while the host is
    // stopped; plain Right never locates.
    const Effects stopped = v.key(Key::Right, 0, Shift);
    EXPECT_EQ(stopped.locate, at(0, 1));
    v.view->setHostPlaying(true);
    EXPECT_FALSE(v.key(Key::Right, 0, Shift).locate.has_value());
    EXPECT_FALSE(v.key(Key::Right).locate.has_value());
}

TEST(ChartKeys, ALockedChartTakesOnlyTheNavigationAndAuditionKeys)
{
    struct Case {
        KeyPress key;
        bool acts;
    };
    const Case cases[] = {
        {{Key::Tab}, true},          {{Key::Home}, true},         {{Key::End}, true},
        {{Key::Left}, true},         {{Key::Right}, true},        {{Key::Up}, true},
        {{Key::Down}, true},         {{Key::F2}, true},           {{Key::Digit, '1'}, true},
        {{Key::Digit, '6'}, true},   {{Key::Letter, 'P'}, true},  {{Key::Letter, 'O'}, true},
        {{Key::Delete}, false},      {{Key::Backspace}, false},   {{Key::Letter, 'A'}, false},
        {{Key::Letter, 'G'}, false}, {{Key::KeypadPlus}, false},  {{Key::Application}, false},
        {{Key::PageDown}, false},    {{Key::F5}, false},          {{Key::Enter}, false},
    };
    // A locked view handles navigation, F2, the string digits, P and O, and refuses the editing
    // keys, PageDown, F5 and Enter; a fresh View per case keeps one key's effects from reaching
    // the next.
    for (const Case& c : cases) {
        View v;
        v.view->setLocked(true);
        v.view->setCursor(at(1, 1));
        EXPECT_EQ(v.view->keyDown(c.key).handled, c.acts) << int(c.key.key) << " " << c.key.ch;
    }
    View v;
    v.view->setLocked(true);
    // Under lock, releasing Enter opens no menu either.
    EXPECT_FALSE(v.release(Key::Enter).menu.has_value());
}

TEST(ChartKeys, EditingKeysHandTheirRequestOn)
{
    View v;
    v.view->setCursor(at(1, 1));
    // Delete and F2 pass their command numbers on to be run elsewhere.
    EXPECT_EQ(v.key(Key::Delete).command->command, 57632);
    EXPECT_EQ(v.key(Key::F2).command->command, 40007);
    // Shift with a letter asks for the chord-type menu of that root, with raised set.
    const Effects letter = v.key(Key::Letter, 'D', Shift);
    ASSERT_TRUE(letter.menu.has_value());
    EXPECT_EQ(letter.menu->kind, MenuRequest::Kind::ChordType);
    EXPECT_EQ(letter.menu->root, 'D');
    EXPECT_TRUE(letter.menu->raised);
    // Ctrl+KeypadPlus asks for a transpose; plain KeypadMinus moves the position note.
    EXPECT_EQ(v.key(Key::KeypadPlus, 0, Ctrl).edit->kind, EditRequest::Kind::Transpose);
    EXPECT_EQ(v.key(Key::KeypadMinus).edit->kind, EditRequest::Kind::MovePositionNote);
    // Enter and \ act on the release of a press the view saw: the release of
    // the Enter that chose a menu item elsewhere opens nothing.
    EXPECT_FALSE(v.release(Key::Enter).menu.has_value());
    EXPECT_FALSE(v.release(Key::Backslash).menu.has_value());
    // After a press the view saw, releasing Enter opens chord entry and releasing backslash opens
    // the bass menu.
    v.key(Key::Enter);
    EXPECT_EQ(v.release(Key::Enter).menu->kind, MenuRequest::Kind::ChordEntry);
    v.key(Key::Backslash);
    EXPECT_EQ(v.release(Key::Backslash).menu->kind, MenuRequest::Kind::Bass);
    // Backspace from at(1, 1) steps the cursor back to at(1, 0) and asks to delete what is before
    // it.
    const Effects back = v.key(Key::Backspace);
    EXPECT_EQ(v.view->cursor(), at(1, 0));
    EXPECT_EQ(back.edit->kind, EditRequest::Kind::DeleteBefore);
}

TEST(ChartStatus, ChordTextNoChordAndIndexPrefix)
{
    View v;
    v.view->setCursor(at(3, 2));
    // Status text puts a space between root and suffix; the no-chord reads "NC.".
    EXPECT_EQ(v.view->statusText(), "NC.");
    EXPECT_EQ(v.view->setCursor(at(1, 3)).status, "G 7");
    ChartViewSettings indexed;
    // With showChordIndex set, the Am, third chord of the chart, reads "[2] A m".
    indexed.showChordIndex = 1;
    View w(indexed);
    EXPECT_EQ(w.view->setCursor(at(2, 2)).status, "[2] A m");
}

// ---- Mouse and messages -------------------------------------------------------------------

TEST(ChartMouse, ClickMovesAndAuditionsTheSameChordWithTheOption)
{
    View v;
    v.engine.knobs().setValue(kMaster, 1);
    v.engine.knobs().setValue(kMouse, 1);
    const Point g7 = v.view->layout().slot(at(1, 2))->rect.centre();
    // With master and mouse on, the first click only moves the cursor, since the C was under it; a
    // second click inside the same G7 sounds it with the Next stroke.
    const Effects first = v.view->mouseDown({g7});
    EXPECT_EQ(v.view->cursor(), at(1, 2));
    EXPECT_TRUE(first.auditions.empty()); // another chord was under the cursor
    const Effects again = v.view->mouseDown({v.view->layout().slot(at(1, 0))->rect.centre()});
    ASSERT_EQ(again.auditions.size(), 1u);
    EXPECT_EQ(again.auditions[0].stroke, kStrokeChordAuditionNext);
    // With the mouse knob off, clicks move without sounding.
    v.engine.knobs().setValue(kMouse, 0);
    EXPECT_TRUE(v.view->mouseDown({g7}).auditions.empty());
    // A click one pixel below the staff's top asks the host to locate at the slot under it.
    const Point top{g7.x, v.view->layout().staffs()[0].top + 1};
    EXPECT_EQ(v.view->mouseDown({top}).locate, at(1, 2));
}

TEST(ChartMouse, RightClickOpensTheMenusUnlessLocked)
{
    View v;
    const Point g7 = v.view->layout().slot(at(1, 2))->rect.centre();
    // A right-button release on a slot opens the chord context menu, on the rhythm track the
    // pattern menu, and nothing once locked.
    EXPECT_EQ(v.view->mouseUp({g7, MouseButton::Right}).menu->kind, MenuRequest::Kind::ChordContext);
    const int trackY = v.view->layout().staffs()[0].trackTop + 4;
    EXPECT_EQ(v.view->mouseUp({{g7.x, trackY}, MouseButton::Right}).menu->kind, MenuRequest::Kind::Pattern);
    v.view->setLocked(true);
    EXPECT_FALSE(v.view->mouseUp({g7, MouseButton::Right}).menu.has_value());
}

TEST(ChartMessages, TheCursorFollowsTheChartsPositionAndThePlaybackMarkMoves)
{
    View v;
    // SetChordCursor moves the cursor to the slot holding the chart's current tick, updates the
    // status and asks for a reveal.
    v.engine.chart().setCurrentTick(v.engine.chart().tickOf(at(2, 2), 240));
    const Effects moved = v.view->onMail(makeMail(MailKind::SetChordCursor));
    EXPECT_EQ(v.view->cursor(), at(2, 2));
    EXPECT_EQ(moved.status, "A m");
    EXPECT_TRUE(moved.reveal.has_value());
    // After StartStop with -1 the host counts as playing, and the cursor still follows but with no
    // reveal.
    v.view->onMail(makeMail(MailKind::StartStop, -1));
    EXPECT_TRUE(v.view->hostPlaying());
    v.engine.chart().setCurrentTick(v.engine.chart().tickOf(at(4), 240));
    EXPECT_FALSE(v.view->onMail(makeMail(MailKind::SetChordCursor)).reveal.has_value()); // CHfw on
    Mail mark = makeMail(MailKind::SetBbCursor);
    // SetBbCursor carries the playback mark packed in l; it moves the mark and repaints the areas
    // it touches.
    mark.l = packPosition(6, 1);
    const Effects bb = v.view->onMail(mark);
    EXPECT_EQ(v.view->playback(), at(6, 1));
    EXPECT_FALSE(bb.repaint.empty());
    // StartStop with 0 stops the host and clears the mark to (-1, -1).
    v.view->onMail(makeMail(MailKind::StartStop, 0));
    EXPECT_EQ(v.view->playback(), at(-1, -1));
}

} // namespace
} // namespace ptx::editor
