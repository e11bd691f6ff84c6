// The generic panel over a real knob set: edits, keys, the enabled state by
// the switches above, radio groups, combos, what a Knob change refreshes,
// the preset combos and buttons shared by instances, and the container's tabs.

#include "knobs/FourCC.h"
#include "knobs/KnobIndex.h"
#include "knobs/KnobSet.h"
#include "knobs/KnobTable.h"
#include "panels/PanelModel.h"
#include "panels/PresetCommands.h"
#include "knobs/PresetRegistryStore.h"
#include "panels/TabsModel.h"

#include <gtest/gtest.h>

#include <deque>

namespace ptx {
namespace {

// Knob indexes come from four-letter codes at compile time. The tests find first controls at 10000
// plus a knob index, and the strum speed edit as a second control at 12000 plus it.
constexpr int kStrumSpeedOn = knobIndex("AR__"); // switch 0x80
constexpr int kStrumSpeed = knobIndex("ARrt"); // 0..150
constexpr int kLowestNote = knobIndex("KBDl"); // note Knob, default 36
constexpr int kUserPreset = knobIndex("USER");
constexpr int kKeyboardPreset = knobIndex("KBRD");

// Questions asked by the preset buttons, answered by the test later.
struct Questions {
    // Pending questions in the order asked, each paired with the callback that takes its answer.
    std::deque<std::pair<std::string, std::function<void(bool)>>> open;
    // Hands out an asker that only queues. This lets the test read the question text and the state
    // before any answer arrives.
    AskYesNo ask()
    {
        return [this](const std::string& q, std::function<void(bool)> answered) { open.emplace_back(q, std::move(answered)); };
    }
    // Answers the oldest open question, which must exist. The entry is taken off the queue before
    // its callback runs, so the callback sees the queue without it.
    void answer(bool yes)
    {
        auto a = std::move(open.front());
        open.pop_front();
        a.second(yes);
    }
};

// Each test builds its own catalog, registry and knob set, so saved presets and values do not
// carry between tests. Members are built in declaration order: the registry takes the catalog, the
// knob set takes both, and both panels share that one knob set and registry. An edit through one
// panel is therefore seen by the other.
class PanelModelTest : public testing::Test {
protected:
    KnobCatalog catalog{knobTableRows(), knobTableShortNames()};
    PresetRegistryStore registry{catalog};
    KnobSet knobs{catalog, &registry};
    PanelModel arpeggiation{*findPanelTemplate(174), knobs, &registry};
    PanelModel main{*findPanelTemplate(171), knobs, &registry};

    // Looks a control up by id and reports a missing id as a failure, naming the id.
    const PanelControl& control(const PanelModel& panel, int id)
    {
        const PanelControl* c = panel.panel().find(id);
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }
};

TEST_F(PanelModelTest, EditKeysStepTheKnob)
{
    // The lowest note's default 36 shows as C1. Page Up passes +10, which a note knob turns into
    // an octave (36 to 48), shown as C2.
    const PanelControl& lowest = control(main, 10000 + kLowestNote);
    const PanelControl& speed = control(arpeggiation, 12000 + kStrumSpeed);
    EXPECT_EQ(main.view(lowest).text, "C1");
    main.readEdit(lowest, main.view(lowest).text, editKeyStep(EditKey::PageUp));
    EXPECT_EQ(knobs.value(kLowestNote), 48) << "Page Up in a note edit is an octave";
    EXPECT_EQ(main.view(lowest).text, "C2");

    struct Case {
        const char* typed;
        EditKey key;
        std::int32_t value;
        bool rewrite;
    };
    // Each case restarts from 77, so only the typed text and the key decide. The text is read
    // first, then stepped and clamped to 0..150: "20" with Home ends at 150 and with End at 0, and
    // "30" with Page Down is 20. "abc" reads as 0 and asks for a rewrite. An overflowing number,
    // already INT32_MAX after reading, is clamped to 150 without a rewrite.
    for (const Case& c : {Case{"20", EditKey::Home, 150, false}, Case{"20", EditKey::End, 0, false},
                          Case{"30", EditKey::Enter, 30, false}, Case{"30", EditKey::PageDown, 20, false},
                          Case{"30", EditKey::Up, 31, false}, Case{"30", EditKey::KeypadMinus, 29, false},
                          Case{"abc", EditKey::Enter, 0, true}, Case{"99999999999", EditKey::Enter, 150, false}}) {
        knobs.setValue(kStrumSpeed, 77);
        bool rewrite = false;
        // readEdit returns the index of the knob it set.
        EXPECT_EQ(arpeggiation.readEdit(speed, c.typed, editKeyStep(c.key), &rewrite), kStrumSpeed);
        EXPECT_EQ(knobs.value(kStrumSpeed), c.value) << c.typed;
        EXPECT_EQ(rewrite, c.rewrite) << c.typed;
    }
    knobs.setValue(kStrumSpeed, 77);
    // A lone minus changes nothing and returns no knob. The trackbar bound to the same knob still
    // sits at 77.
    EXPECT_EQ(arpeggiation.readEdit(speed, "-"), std::nullopt) << "a lone minus is ignored";
    EXPECT_EQ(knobs.value(kStrumSpeed), 77);
    EXPECT_EQ(arpeggiation.view(control(arpeggiation, 10000 + kStrumSpeed)).value, 77) << "the trackbar's position";
}

TEST_F(PanelModelTest, TurningStrumSpeedOffDisablesExactlyTheKnobsThatRequireIt)
{
    // Collects the knob of each bound control whose view is disabled. A knob with several controls
    // enters the set once.
    auto disabledKnobs = [&] {
        std::set<int> disabled;
        for (const PanelControl& c : arpeggiation.panel().controls)
            if (const auto knob = arpeggiation.knobOf(c); knob && !arpeggiation.view(c).enabled)
                disabled.insert(*knob);
        return disabled;
    };
    for (int on : {28, 30, 32, 35})
        knobs.setValue(on, 1); // the inner switches on: only 'AR__' decides below
    const std::set<int> before = disabledKnobs();
    EXPECT_EQ(before, (std::set<int>{27})) << "the top strum speed waits for its own switch";
    // The switch is turned off through the panel's check-box path, not directly on the knob set.
    arpeggiation.readCheck(control(arpeggiation, 10000 + kStrumSpeedOn), false);
    ASSERT_EQ(knobs.value(kStrumSpeedOn), 0);
    // 'ARrt', 'ARf_', 'ARfp', 'ARm_', 'ARmp', 'ARi_', 'ARip', 'ARiv', 'ASR_', 'ASRt': every row below
    // 'AR__' that requires 0x80 — not the top strum ('ARp_' has its own switch) nor the others.
    EXPECT_EQ(disabledKnobs(), (std::set<int>{25, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}));
    // The controls refreshed for the switch are not the same set as the disabled ones. 24 is in
    // it, while 27, disabled by its own switch either way, is not.
    std::set<int> refreshed;
    for (const PanelControl* c : arpeggiation.refreshed(kStrumSpeedOn))
        refreshed.insert(*arpeggiation.knobOf(*c));
    EXPECT_EQ(refreshed, (std::set<int>{24, 25, 28, 29, 30, 31, 32, 33, 34, 35, 36}));

    // Turning the switch back on re-enables strum speed. A row that needs two switches still goes
    // off when the inner one, knob 28, is cleared.
    arpeggiation.readCheck(control(arpeggiation, 10000 + kStrumSpeedOn), true);
    EXPECT_TRUE(arpeggiation.view(control(arpeggiation, 12000 + kStrumSpeed)).enabled);
    knobs.setValue(28, 0);
    EXPECT_FALSE(arpeggiation.view(control(arpeggiation, 10029)).enabled) << "'ARfp' also needs 'ARf_'";
}

TEST_F(PanelModelTest, RadioGroupsCombosAndChecksReadBack)
{
    // Radio views show the index within the group, which is value minus min. 'KBSp' starts at 1,
    // so the view shows index 0, and choosing the third button stores 3.
    const PanelControl& left = control(main, 10066); // 'KBSp' 1..3: Left, Right, Off
    ASSERT_EQ(main.radioGroup(left).size(), 3u);
    EXPECT_EQ(main.view(left).value, 0);
    main.readRadio(left, 2);
    EXPECT_EQ(knobs.value(66), 3);
    EXPECT_EQ(main.view(left).value, 2);

    // With a minimum of 0, combo index and knob value coincide, so index 5 stores 5.
    const PanelControl& source = control(main, 10084); // 'MPcs' 0..7
    EXPECT_EQ(main.items(source).at(1).text, "Kbd AsIs");
    main.readCombo(source, 5);
    EXPECT_EQ(knobs.value(84), 5);
    EXPECT_EQ(main.view(source).value, 5);

    // Takes the first spin whose step is positive and gives it its buddy edit's current text. From
    // the fresh default the knob becomes default + 1, held inside the knob's range.
    const PanelControl& spinUp = *std::find_if(main.panel().controls.begin(), main.panel().controls.end(),
                                               [](const PanelControl& c) { return c.kind == ControlClass::Spin && c.step > 0; });
    const PanelControl& buddy = control(main, spinUp.buddy);
    const int knob = *main.knobOf(buddy);
    main.spin(spinUp, main.view(buddy).text);
    EXPECT_EQ(knobs.value(knob), std::clamp(knobs.info(knob).defaultValue + 1, knobs.info(knob).min, knobs.info(knob).max));
}

TEST_F(PanelModelTest, PresetCombosShowUnknownNamesInItalics)
{
    // Preset-name knobs show as text combos. The combo text is the knob's name, shown in italics
    // while the registry holds no preset of that name. Saving 'Ballad' into the 'USER' store
    // clears the italics, lists it as the only item and selects index 0.
    const PanelControl& user = control(main, 10000 + kUserPreset);
    EXPECT_TRUE(main.isTextCombo(user));
    EXPECT_EQ(main.view(user).text, "");
    EXPECT_FALSE(main.view(user).italic);
    knobs.setText(kUserPreset, "Ballad", false);
    EXPECT_EQ(main.view(user).text, "Ballad");
    EXPECT_TRUE(main.view(user).italic) << "no preset of that name";
    registry.find(fourCC("USER"))->savePreset("Ballad", knobs);
    EXPECT_FALSE(main.view(user).italic);
    EXPECT_EQ(main.view(user).value, 0);
    ASSERT_EQ(main.items(user).size(), 1u);
    EXPECT_EQ(main.items(user)[0].text, "Ballad");
    // Every preset combo refreshes on any Knob change.
    const auto refreshed = main.refreshed(kLowestNote);
    // Compared by address: refreshed returns pointers to the panel's own controls.
    EXPECT_NE(std::find(refreshed.begin(), refreshed.end(), &user), refreshed.end());
}

TEST_F(PanelModelTest, SavingAPresetAsksBeforeReplacingAndSortsNames)
{
    Questions questions;
    PresetStore& keyboard = *registry.find(fourCC("KBRD"));
    // An empty name saves nothing and asks nothing.
    savePresetCommand(knobs, keyboard, kKeyboardPreset, "", questions.ask());
    EXPECT_TRUE(keyboard.names().empty()) << "an empty name saves nothing";
    // New names save without a question. The store lists names sorted, and the knob's text becomes
    // the name saved last, "a".
    for (const char* name : {"b", "ab", "a"})
        savePresetCommand(knobs, keyboard, kKeyboardPreset, name, questions.ask());
    EXPECT_TRUE(questions.open.empty()) << "new names save at once";
    EXPECT_EQ(keyboard.names(), (std::vector<std::string>{"a", "ab", "b"}));
    EXPECT_EQ(knobs.text(kKeyboardPreset), std::optional<std::string_view>("a")) << "the Knob takes the name";

    // With the lowest note moved to 40, saving over "ab" waits for an answer. The stored value
    // stays at the default 36 until the answer is Yes.
    knobs.setValue(kLowestNote, 40);
    savePresetCommand(knobs, keyboard, kKeyboardPreset, "ab", questions.ask());
    ASSERT_EQ(questions.open.size(), 1u);
    EXPECT_EQ(questions.open.front().first, "Are you sure you want to replace preset \"ab\"?");
    questions.answer(false);
    // The lowest note's slot in the store's group, used as the index into a preset's values.
    const int position = keyboard.group().position(kLowestNote);
    EXPECT_EQ(keyboard.find("ab")->values[std::size_t(position)].number, 36) << "No keeps the library";
    savePresetCommand(knobs, keyboard, kKeyboardPreset, "ab", questions.ask());
    questions.answer(true);
    EXPECT_EQ(keyboard.find("ab")->values[std::size_t(position)].number, 40);

    // A 300-character name is stored cut to 254. The first save is new and asks nothing; the
    // second finds the cut name and asks with it.
    const std::string longName(300, 'n');
    savePresetCommand(knobs, keyboard, kKeyboardPreset, longName, questions.ask());
    savePresetCommand(knobs, keyboard, kKeyboardPreset, longName, questions.ask());
    EXPECT_EQ(questions.open.front().first, "Are you sure you want to replace preset \"" + std::string(254, 'n') + "\"?");
    questions.answer(false);
}

TEST_F(PanelModelTest, DeletingAPresetAsksAndChoosingOneAppliesIt)
{
    Questions questions;
    PresetStore& keyboard = *registry.find(fourCC("KBRD"));
    // Choosing a name in the preset combo loads that preset's values into the knobs, moving 50
    // back to 40.
    knobs.setValue(kLowestNote, 40);
    savePresetCommand(knobs, keyboard, kKeyboardPreset, "low", questions.ask());
    knobs.setValue(kLowestNote, 50);
    main.chooseName(control(main, 10000 + kKeyboardPreset), "low");
    EXPECT_EQ(knobs.value(kLowestNote), 40) << "choosing a name applies the preset";

    bool cleared = false;
    // The last argument runs only once the delete is confirmed; No leaves both the preset and the
    // callback untouched. Yes removes the preset, runs the callback and clears the knob's name,
    // but values already loaded stay.
    deletePresetCommand(knobs, keyboard, kKeyboardPreset, "low", questions.ask(), [&] { cleared = true; });
    EXPECT_EQ(questions.open.front().first, "Are you sure you want to delete preset \"low\"?");
    questions.answer(false);
    EXPECT_NE(keyboard.find("low"), nullptr);
    EXPECT_FALSE(cleared);
    deletePresetCommand(knobs, keyboard, kKeyboardPreset, "low", questions.ask(), [&] { cleared = true; });
    questions.answer(true);
    EXPECT_EQ(keyboard.find("low"), nullptr);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(knobs.text(kKeyboardPreset), std::nullopt);
    EXPECT_EQ(knobs.value(kLowestNote), 40) << "the values stay";
}

TEST_F(PanelModelTest, APresetSavedInOneInstanceIsListedInAnother)
{
    // A second knob set and panel on the same registry. Presets live in the registry, so a save
    // through one instance appears in the other's combo.
    KnobSet other{catalog, &registry};
    PanelModel otherMain{*findPanelTemplate(171), other, &registry};
    Questions questions;
    savePresetCommand(knobs, *registry.find(fourCC("USER")), kUserPreset, "Shared", questions.ask());
    const auto items = otherMain.items(*otherMain.panel().find(10000 + kUserPreset));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "Shared");
}

TEST(TabsModelTest, TheStoredPageShowsFirstAndChoosingATabStoresIt)
{
    // The tabs model writes the chosen dialog into this variable. With the empty page id stored,
    // showStored builds dialog 224 and shows no tab.
    std::int32_t stored = kEmptyPageId;
    std::vector<std::int32_t> built;
    int resized = 0;
    // The callbacks build a page and resize. resized counts 2 after showStored and one choose.
    TabsModel tabs(stored, {[&](std::int32_t page) { built.push_back(page); }, [&] { ++resized; }});
    tabs.showStored();
    EXPECT_EQ(built, (std::vector<std::int32_t>{224}));
    EXPECT_EQ(tabs.currentTab(), std::nullopt);

    EXPECT_TRUE(tabs.choose(*tabNamed("Velocity")));
    EXPECT_EQ(stored, 173);
    EXPECT_EQ(built.back(), 173);
    EXPECT_EQ(resized, 2);
    // Choosing the tab already shown returns false and builds nothing.
    EXPECT_FALSE(tabs.choose(4)) << "the tab shown: nothing happens";
    EXPECT_EQ(built.size(), 2u);

    // The rhythm library tab stores 407 but builds the empty page 224 in its place.
    EXPECT_TRUE(tabs.choose(*tabNamed("Rhythm Library")));
    EXPECT_EQ(stored, 407);
    EXPECT_EQ(built.back(), 224) << "the library's panel comes later: the empty page";
    // Indexes past the seven tabs, or below zero, are refused.
    EXPECT_FALSE(tabs.choose(7));
    EXPECT_FALSE(tabs.choose(-1));

    // A stored id that names no tab falls back to the empty page. The resize callback may be left
    // empty here.
    std::int32_t damaged = 999;
    TabsModel fromSong(damaged, {[&](std::int32_t page) { built.push_back(page); }, {}});
    fromSong.showStored();
    EXPECT_EQ(built.back(), 224);
    EXPECT_EQ(fromSong.shownDialog(), 224);
}

TEST(TabsModelTest, TabsInTheirOrderByNameOrDialog)
{
    std::vector<std::string_view> names;
    for (const PanelTab& tab : kPanelTabs)
        names.push_back(tab.name);
    // Tabs keep this fixed order. tabNamed matches a name exactly, case included, or a dialog id
    // typed in decimal: "183" finds the first tab, while "224" (the empty page) and "17x" find
    // none.
    EXPECT_EQ(names, (std::vector<std::string_view>{"Output", "Main", "Rhythm Library", "Arpeggiation", "Velocity",
                                                    "Voice control", "Chart settings"}));
    EXPECT_EQ(tabNamed("183"), 0);
    EXPECT_EQ(tabNamed("Velocity"), 4);
    EXPECT_EQ(tabNamed("velocity"), std::nullopt);
    EXPECT_EQ(tabNamed("224"), std::nullopt);
    EXPECT_EQ(tabNamed("17x"), std::nullopt);
}

} // namespace
} // namespace ptx
