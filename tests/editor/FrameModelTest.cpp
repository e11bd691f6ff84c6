// The editor frame's decisions: its size, its menus and accelerators, the
// chart audition switches, the warning gate, the profile values and the
// frame commands with dialogs answered after the command returned.

#include "editor/model/CommandCatalog.h"
#include "editor/model/CommandIds.h"
#include "editor/model/FrameCommands.h"
#include "editor/model/FrameModel.h"
#include "knobs/KnobSet.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "tests/editor/ScriptedDialogs.h"
#include "knobs/KnobIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ptx::editor {
namespace {

// Resolved from a four-letter tag at compile time, so the tests do not depend on the index itself.
constexpr int kMaster = knobIndex("AU__");
// Set and checked together as one group by the audition tests.
constexpr int kOptions[] = {80, 81, 82, 83};

// prompter comes before engine and engine and profile before model, because each later member is
// built from the earlier ones.
struct Frame {
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    Profile profile;
    FrameModel model{engine, profile};
};

TEST(FrameSize, StoredSizesAreCappedAndTheStripIsLeftToTheHost)
{
    // FrameX=1000 and FrameY=900 are capped to 760 by 520. The frame rectangle then leaves the
    // strip to the host: 520 - 20 = 500 rows.
    Profile profile = Profile::parse("[Layout]\nFrameX=1000\nFrameY=900\n");
    const LayoutValues layout = LayoutValues::read(profile);
    const Size editor = editorSizeFor(layout.frameX, layout.frameY);
    EXPECT_EQ(editor, (Size{760, 520}));
    EXPECT_EQ(frameRectFor(editor), (Rect{0, 0, 760, 500}));
    // Values within the caps pass through unchanged.
    EXPECT_EQ(editorSizeFor(682, 400), (Size{682, 400})); // the defaults
}

TEST(FrameSize, DamagedLayoutValuesAreClamped)
{
    // Each damaged value is clamped differently: -40 goes up to 0, 99999999 comes down to 4096,
    // and the non-number "abc" falls back to the default.
    const LayoutValues v = LayoutValues::read(Profile::parse("[Layout]\nFrameX=-40\nChart-all=99999999\nFrameY=abc\n"));
    EXPECT_EQ(v.frameX, 0);
    EXPECT_EQ(v.chartAll, 4096);
    EXPECT_EQ(v.frameY, 400); // not a number: the default
}

TEST(FrameSize, LayoutValuesSurviveTheProfile)
{
    Profile profile;
    LayoutValues v;
    v.chartAll = 210;
    v.parametersAll = 90;
    v.frameX = 700;
    v.sharps = true;
    v.enableAddParameters = true;
    v.write(profile);
    // Round-trips through the profile's text, so parsing and writing are both tested.
    const LayoutValues back = LayoutValues::read(Profile::parse(profile.text()));
    EXPECT_EQ(back.chartAll, 210);
    EXPECT_EQ(back.parametersAll, 90);
    EXPECT_EQ(back.frameX, 700);
    EXPECT_TRUE(back.sharps);
    EXPECT_TRUE(back.enableAddParameters);
}

TEST(Menus, SaveAsFactoryDefaultOnlyWithShowSaveDefaults)
{
    struct Case {
        const char* profile;
        bool offered;
    };
    // An empty profile and an explicit 0 both hide the command; only ShowSaveDefaults=1 offers it.
    for (const Case& c : {Case{"", false}, Case{"[Undocumented]\nShowSaveDefaults=0\n", false},
                          Case{"[Undocumented]\nShowSaveDefaults=1\n", true}}) {
        const GeneralValues general = GeneralValues::read(Profile::parse(c.profile));
        EXPECT_EQ(CommandCatalog(general.showSaveDefaults).offers(cmd::kSaveFactory), c.offered) << c.profile;
    }
}

TEST(Menus, PlaybackSubmenuOfTheChartMenuHoldsTheHiddenCommands)
{
    // Built with ShowSaveDefaults off; the hidden playback commands are offered anyway.
    const CommandCatalog catalog(false);
    for (int id : {cmd::kInstantPlayback, cmd::kSourcePluginAndTrack, cmd::kSourcePluginOnly, cmd::kSourceTrackOnly})
        EXPECT_TRUE(catalog.offers(id)) << id;
    // The third top-level menu is Chart, and its last child is the Playback submenu.
    const MenuItem& chart = catalog.menuBar()[2];
    EXPECT_EQ(chart.text, "&Chart");
    EXPECT_EQ(chart.children.back().text, "Pla&yback");
}

TEST(Menus, AllSeventeenAccelerators)
{
    struct Case {
        KeyPress key;
        int command;
    };
    // Several commands have more than one key: Copy, Cut and Paste have two each and Undo has
    // three, giving 17 entries for 12 commands.
    const Case cases[] = {
        {{Key::Letter, 'A', Ctrl}, cmd::kSelectAll},      {{Key::Letter, 'C', Ctrl}, cmd::kCopy},
        {{Key::Insert, 0, Ctrl}, cmd::kCopy},             {{Key::Letter, 'X', Ctrl}, cmd::kCut},
        {{Key::Delete, 0, Shift}, cmd::kCut},             {{Key::Letter, 'V', Ctrl}, cmd::kPaste},
        {{Key::Insert, 0, Shift}, cmd::kPaste},           {{Key::Letter, 'Z', Ctrl}, cmd::kUndo},
        {{Key::Letter, 'Z', Ctrl | Shift}, cmd::kUndo},   {{Key::Backspace, 0, Alt}, cmd::kUndo},
        {{Key::Letter, 'Y', Ctrl}, cmd::kRedo},           {{Key::Letter, 'E', Ctrl}, cmd::kExportChart},
        {{Key::Letter, 'I', Ctrl}, cmd::kImportChart},    {{Key::F1, 0, NoModifier}, cmd::kHelp},
        {{Key::F1, 0, Shift}, cmd::kContextHelp},         {{Key::F6, 0, NoModifier}, cmd::kNextPane},
        {{Key::F6, 0, Shift}, cmd::kPreviousPane},
    };
    // Matching the count proves the catalog holds no accelerator beyond this table.
    EXPECT_EQ(CommandCatalog::accelerators().size(), std::size(cases));
    for (const Case& c : cases)
        EXPECT_EQ(CommandCatalog::acceleratorFor(c.key), c.command) << c.command;
    // The same letter without Ctrl maps to no command.
    EXPECT_FALSE(CommandCatalog::acceleratorFor({Key::Letter, 'A', NoModifier}));
    EXPECT_EQ(CommandCatalog::shortcutText(cmd::kImportChart), "Ctrl+I");
}

TEST(Menus, RoutingPromptsAndPopups)
{
    // Ownership is checked at the ends of a range: 40151 and 40158 belong to the chord bank, 40000
    // and 40100 to the chart view, and 40160 and 33002 to the frame.
    EXPECT_EQ(CommandCatalog::owner(40151), CommandOwner::ChordBank);
    EXPECT_EQ(CommandCatalog::owner(40158), CommandOwner::ChordBank);
    EXPECT_EQ(CommandCatalog::owner(40000), CommandOwner::ChartView);
    EXPECT_EQ(CommandCatalog::owner(40100), CommandOwner::ChartView);
    EXPECT_EQ(CommandCatalog::owner(40160), CommandOwner::Frame);
    EXPECT_EQ(CommandCatalog::owner(33002), CommandOwner::Frame);
    const CommandText text = CommandCatalog::text(cmd::kInstantPlayback);
    EXPECT_EQ(text.prompt, "Switch between instant and buffered playback modes");
    EXPECT_EQ(text.tooltip, "Instant playback");
    // The bar popup has six entries: the first is a caption and the third is the toolbar switch.
    const auto bars = CommandCatalog::popup(cmd::kMenuControlBars);
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_TRUE(bars[0].caption);
    EXPECT_EQ(bars[2].id, cmd::kToolBar);
    EXPECT_EQ(CommandCatalog::popup(cmd::kMenuAudition).size(), 4u);
}

TEST(KeyPassing, TheSpaceBarWithoutCtrlGoesToTheHost)
{
    // The second argument tells whether the chart view took the key. Space without Ctrl goes to
    // the host, Ctrl+Space stays, P stays and Q goes.
    EXPECT_FALSE(editorKeepsKey({Key::Space}, false));
    EXPECT_TRUE(editorKeepsKey({Key::Space, 0, Ctrl}, false));
    EXPECT_FALSE(editorKeepsKey({Key::KeypadEnter}, false));
    EXPECT_TRUE(editorKeepsKey({Key::Letter, 'P'}, false));
    EXPECT_TRUE(editorKeepsKey({Key::Tab}, false));
    EXPECT_FALSE(editorKeepsKey({Key::Letter, 'Q'}, false));
    // Even when the chart view took the key, Alt+C is passed on to the host.
    EXPECT_TRUE(editorKeepsKey({Key::Left}, true)); // the chart view took it
    EXPECT_FALSE(editorKeepsKey({Key::Letter, 'C', Alt}, true));
}

TEST(Audition, ShiftClickNeverChangesTheMasterSwitch)
{
    Frame f;
    for (int master : {0, 1}) {
        f.engine.knobs().setValue(kMaster, master);
        // On a 300 by 24 toolbar, which is wider than tall, the menu opens at the button's left
        // and bottom edges: (10, 22).
        const AuditionClick wide = f.model.clickAudition(true, {10, 0, 30, 22}, {300, 24});
        EXPECT_EQ(f.engine.knobs().value(kMaster), master);
        EXPECT_FALSE(wide.toggled);
        EXPECT_EQ(wide.menuAt, (Point{10, 22})); // bottom left on a wide toolbar
        // On a 26 by 300 toolbar the menu opens at the button's right and top edges: (24, 40).
        const AuditionClick tall = f.model.clickAudition(true, {0, 40, 24, 62}, {26, 300});
        EXPECT_EQ(tall.menuAt, (Point{24, 40})); // top right on a tall one
        EXPECT_EQ(f.engine.knobs().value(kMaster), master);
    }
}

TEST(Audition, ClickInvertsAndTurnsEveryOptionOnWhenNoneWas)
{
    Frame f;
    f.engine.knobs().setValue(kMaster, 0);
    for (int k : kOptions)
        f.engine.knobs().setValue(k, 0);
    // A plain click places no menu, so both rectangles are empty.
    EXPECT_TRUE(f.model.clickAudition(false, {}, {}).toggled);
    EXPECT_EQ(f.engine.knobs().value(kMaster), 1);
    for (int k : kOptions)
        EXPECT_EQ(f.engine.knobs().value(k), 1) << k;
    // A second click flips the master back to 0.
    f.model.clickAudition(false, {}, {});
    EXPECT_EQ(f.engine.knobs().value(kMaster), 0);
}

TEST(Audition, SwitchingOffTheLastOptionSwitchesTheMasterOff)
{
    for (int masterBefore : {1, 0}) {
        Frame f;
        f.engine.knobs().setValue(kMaster, masterBefore);
        for (int k : kOptions)
            f.engine.knobs().setValue(k, 1);
        // All options are on, so each command's state starts checked; each one is then switched
        // off in turn.
        for (int id = cmd::kAuditionMouse; id <= cmd::kAuditionAuto; ++id) {
            EXPECT_EQ(f.model.state(id, {}).checked, true);
            f.model.toggleAuditionOption(id);
            EXPECT_FALSE(f.model.state(id, {}).checked);
        }
        // Whatever the master was before, it ends off once the last option goes.
        EXPECT_EQ(f.engine.knobs().value(kMaster), 0) << "master was " << masterBefore;
        f.model.toggleAuditionOption(cmd::kAuditionMouse); // one option on again leaves the master alone
        EXPECT_EQ(f.engine.knobs().value(kMaster), 0);
    }
}

TEST(Warnings, AStoredZeroConfirmsWithoutAskingAndOnlyKeyedWarningsOfferTheBox)
{
    Frame f;
    // A keyed warning is shown and offers the "don't show again" box; a keyless one offers no box.
    EXPECT_TRUE(f.model.warningGate("RealTime").show);
    EXPECT_TRUE(f.model.warningGate("RealTime").checkBox);
    EXPECT_FALSE(f.model.warningGate("").checkBox);
    f.model.warningClosed("RealTime", true);
    // The getInt default of 1 shows that a 0 was really written under [Warnings].
    EXPECT_EQ(f.profile.getInt("Warnings", "RealTime", 1), 0);
    EXPECT_FALSE(f.model.warningGate("RealTime").show);
    Frame fresh;
    // Closing a keyless warning with the box ticked writes nothing, so the profile text stays
    // empty.
    fresh.model.warningClosed("", true); // keyless: nothing stored
    EXPECT_EQ(fresh.profile.text(), "");
}

TEST(HelpContexts, EachHelpCommandOpensItsTopic)
{
    EXPECT_EQ(FrameModel::helpContext(cmd::kHelpTopics), 0);
    // Each context is offset by id: 33015 gives 65545 and 33020 gives 65550.
    for (int id = 33015; id <= 33020; ++id)
        EXPECT_EQ(FrameModel::helpContext(id), 65545 + id - 33015);
    EXPECT_EQ(FrameModel::helpContext(cmd::kQuickGuide), 65552);
    EXPECT_EQ(FrameModel::helpContext(cmd::kShortcuts), 65554);
    // -1 means About has no help topic.
    EXPECT_EQ(FrameModel::helpContext(cmd::kAbout), -1);
}

// Dialogs and the launcher record instead of showing anything. replaced counts calls of the
// callback given to FrameServices: one per successful import, none for a failed or cancelled one.
struct CommandRig : Frame {
    test::ScriptedDialogs dialogs;
    test::RecordingLauncher launcher;
    int replaced = 0;
    // One folder per test: ctest runs the tests of this file side by side.
    std::filesystem::path dir = std::filesystem::path(PTX_TEST_TMP)
                                / ("frame_commands-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // dir is declared before commands, so it is already set when FrameServices receives it.
    FrameCommands commands{model, FrameServices{dialogs, launcher, nullptr, nullptr, dir, [this] { ++replaced; }, {}}};
    CommandRig()
    {
        // Emptying the folder first means no file or "Demo songs" folder from an earlier run is
        // found.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
};

TEST(FrameCommandsTest, InstantPlaybackWarnsOnceWithItsKey)
{
    CommandRig r;
    r.engine.setInstant(false);
    // The playback mode changes at once; the warning is only queued.
    ASSERT_TRUE(r.commands.run(cmd::kInstantPlayback));
    EXPECT_TRUE(r.engine.instant());
    ASSERT_EQ(r.dialogs.open.size(), 1u);
    auto warning = r.dialogs.take();
    EXPECT_EQ(warning.kind, "warning");
    EXPECT_TRUE(warning.checkBox);
    EXPECT_NE(warning.text.find("We don't recommend"), std::string::npos);
    // Answering true ticks the box, which stores the key so the warning is not shown again.
    warning.answer(true); // don't show again
    r.commands.run(cmd::kInstantPlayback); // off: no warning
    r.commands.run(cmd::kInstantPlayback); // on again: suppressed
    EXPECT_TRUE(r.dialogs.open.empty());
}

TEST(FrameCommandsTest, AFailedImportKeepsTheChartAndSaysWhy)
{
    CommandRig r;
    r.engine.chart().setSongLength(12);
    const std::filesystem::path missing = r.dir / "gone.cht";
    const std::filesystem::path damaged = r.dir / "damaged.cht";
    // A short file whose contents cannot be read as a chart.
    std::ofstream(damaged, std::ios::binary) << "\x10\x00\x00\x00\xff\xff";
    for (const auto& path : {missing, damaged}) {
        ASSERT_TRUE(r.commands.run(cmd::kImportChart));
        r.dialogs.take().chosen(path);
        ASSERT_EQ(r.dialogs.open.size(), 1u) << path;
        const auto message = r.dialogs.take();
        EXPECT_EQ(message.kind, "message");
        // rfind with position 0 is a starts-with test on "File: <path>  - ".
        EXPECT_EQ(message.text.rfind("File: " + path.string() + "  - ", 0), 0u) << message.text;
        // After either failure, the chart keeps its 12 measures.
        EXPECT_EQ(r.engine.chart().songLength(), 12) << path;
    }
    EXPECT_EQ(r.dialogs.open.size(), 0u);
    EXPECT_EQ(r.replaced, 0);
}

TEST(FrameCommandsTest, ExportedChartImportsBack)
{
    CommandRig r;
    r.engine.chart().setSongLength(9);
    const std::filesystem::path file = r.dir / "nine.cht";
    r.commands.run(cmd::kExportChart);
    const auto chooser = r.dialogs.take();
    // Export asks for a file to save, with the cht suffix.
    EXPECT_EQ(chooser.file.mode, FileRequest::Mode::Save);
    EXPECT_EQ(chooser.file.suffix, "cht");
    chooser.chosen(file);
    // Changed to 3, so a restored 9 can only come from the import.
    r.engine.chart().setSongLength(3);
    r.commands.run(cmd::kImportChart);
    r.dialogs.take().chosen(file);
    EXPECT_EQ(r.engine.chart().songLength(), 9);
    EXPECT_EQ(r.replaced, 1);
    r.commands.run(cmd::kImportChart);
    // nullopt answers the chooser as cancelled.
    r.dialogs.take().chosen(std::nullopt); // cancelled: nothing
    EXPECT_EQ(r.replaced, 1);
}

TEST(FrameCommandsTest, QuestionsActOnlyOnYesAndPagesOpenThroughTheLauncher)
{
    CommandRig r;
    for (int id : {cmd::kResetFactory, cmd::kResetUser, cmd::kSaveUser}) {
        r.commands.run(id);
        auto question = r.dialogs.take();
        EXPECT_EQ(question.kind, "ask");
        EXPECT_NE(question.text.find("Are you sure"), std::string::npos);
        // Each question is answered no, so nothing is reset or saved.
        question.answer(false);
    }
    r.commands.run(cmd::kSaveFactory); // hidden without ShowSaveDefaults: nothing asked
    EXPECT_TRUE(r.dialogs.open.empty());
    // The folder is created before the command, and the launcher is then expected to be handed its
    // path.
    std::filesystem::create_directories(r.dir / "Demo songs");
    r.commands.run(cmd::kDemoSongs);
    ASSERT_EQ(r.launcher.opened.size(), 1u);
    EXPECT_EQ(r.launcher.opened[0], (r.dir / "Demo songs").string());
    r.commands.run(cmd::kQuickGuide); // no help installed: says so
    // 65552 is the Quick Guide's help context, and the missing page is reported in the same "File:
    // ... - " form as a failed import.
    EXPECT_EQ(r.dialogs.take().text, "File: " + (r.dir / "help" / "65552.html").string() + "  - not found.");
    EXPECT_FALSE(r.model.state(cmd::kWebFirst, {}).enabled); // empty address
    // run returns false for a command the frame does not own.
    EXPECT_FALSE(r.commands.run(cmd::kSetDivision));         // the chart view's
}

} // namespace
} // namespace ptx::editor
