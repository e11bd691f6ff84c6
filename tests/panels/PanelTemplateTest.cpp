// The panel templates as data: every built-in one reads, every user-facing
// Knob stands on exactly one panel, no control names a missing Knob, ids
// stay in their ranges and fit their classes; and the reader names the line
// of each fault.

#include "panels/ControlIds.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobGroup.h"
#include "knobs/FourCC.h"
#include "panels/PanelTemplate.h"
#include "panels/TabsModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace ptx {
namespace {

// All checks read the one shared catalog instance.
const KnobCatalog& catalog() { return KnobCatalog::instance(); }

// The Knobs a user sets: the first 105 rows of the table and the top strum
// speed's two, the rows the table gives with their short names.
std::set<int> userFacingKnobs()
{
    std::set<int> knobs;
    // The set holds each row's knob index, not the row number itself.
    for (int row = 0; row < 105; ++row)
        knobs.insert(catalog().row(row).index);
    knobs.insert({26, 27});
    return knobs;
}

// Knob -> the dialogs whose controls edit it.
std::map<int, std::set<std::int32_t>> panelsOfKnobs()
{
    std::map<int, std::set<std::int32_t>> where;
    // A knob with several controls on one dialog counts that dialog once. Each set's size is
    // therefore a count of panels, not controls.
    for (const PanelTemplate& panel : builtInPanels())
        for (const PanelControl& c : panel.controls)
            if (const auto knob = control::knobOf(c.id))
                where[*knob].insert(panel.dialogId);
    return where;
}

TEST(PanelTemplates, EveryDialogOfTheTabsAndTheEmptyPageIsBuiltIn)
{
    std::set<std::int32_t> ids;
    for (const PanelTemplate& panel : builtInPanels())
        ids.insert(panel.dialogId);
    // The six dialogs behind tabs plus the empty page 224. The rhythm library tab's dialog is not
    // among them and is skipped below; every other tab's panel carries the tab's name.
    EXPECT_EQ(ids, (std::set<std::int32_t>{171, 172, 173, 174, 182, 183, 224}));
    for (const PanelTab& tab : kPanelTabs) {
        if (tab.dialogId == kRhythmLibraryPageId)
            continue;
        const PanelTemplate* panel = findPanelTemplate(tab.dialogId);
        ASSERT_NE(panel, nullptr) << tab.name;
        EXPECT_EQ(panel->name, tab.name);
    }
    EXPECT_TRUE(findPanelTemplate(224)->controls.empty());
}

TEST(PanelTemplates, EveryUserFacingKnobStandsOnExactlyOnePanel)
{
    // Checked both ways: each user-facing knob is on exactly one panel, and any knob on a panel,
    // user-facing or not, sits on one dialog only.
    const auto where = panelsOfKnobs();
    for (int knob : userFacingKnobs()) {
        const auto it = where.find(knob);
        ASSERT_NE(it, where.end()) << "Knob " << knob << " '" << fourCCText(catalog().info(knob).code)
                                   << "' is on no panel";
        EXPECT_EQ(it->second.size(), 1u) << "Knob " << knob << " is on several panels";
    }
    for (const auto& [knob, dialogs] : where)
        EXPECT_EQ(dialogs.size(), 1u) << "Knob " << knob << " is on several panels";
}

TEST(PanelTemplates, TheKeyboardZonesAreOnMainAndTheGraphsKnobsOnVelocity)
{
    const auto where = panelsOfKnobs();
    for (int knob : KnobGroup::find(fourCC("FKBD"))->indexes())
        EXPECT_EQ(where.count(knob) ? *where.at(knob).begin() : 0, 171) << "FKBD Knob " << knob;
    for (int knob = 0; knob < 200; ++knob) {
        // The index ranges this test treats as balance knobs, all expected on dialog 173.
        const bool balance = (knob >= 37 && knob <= 61) || (knob >= 121 && knob <= 124) || (knob >= 128 && knob <= 131);
        if (balance) {
            EXPECT_EQ(where.count(knob) ? *where.at(knob).begin() : 0, 173) << "balance Knob " << knob;
        }
    }
    const PanelTemplate* velocity = findPanelTemplate(173);
    ASSERT_NE(velocity->find(control::kVoiceBalanceGraph), nullptr);
    EXPECT_EQ(velocity->find(control::kVoiceBalanceGraph)->kind, ControlClass::Graph);
}

TEST(PanelTemplates, EveryControlNamesAKnobThatExistsInARangeThatFitsItsClass)
{
    for (const PanelTemplate& panel : builtInPanels()) {
        for (const PanelControl& c : panel.controls) {
            SCOPED_TRACE(panel.name + " line " + std::to_string(c.line) + " id " + std::to_string(c.id));
            // A control bound to a knob, in any role, must name a row that exists in the catalog.
            const control::Binding b = control::bindingOf(c.id);
            if (b.role != control::Role::None) {
                ASSERT_GE(catalog().rowOfIndex(b.knob), 0) << "no Knob " << b.knob;
            }
            switch (c.kind) {
            case ControlClass::Edit:
            case ControlClass::Trackbar:
            case ControlClass::Check:
            case ControlClass::Combo: {
                // Three value-class controls of the output panel are bound to no knob and are
                // exempt from the checks that follow.
                const bool outputControl = panel.dialogId == kOutputPanelId && (c.id == 1000 || c.id == 1001 || c.id == 253);
                if (outputControl)
                    break;
                // Other value controls bind as the first or second control of a knob. A second one
                // needs the first (kKnobFirst plus the knob) on the same panel.
                ASSERT_TRUE(b.role == control::Role::Knob || b.role == control::Role::SecondKnob);
                const KnobInfo& info = catalog().info(b.knob);
                if (b.role == control::Role::SecondKnob) {
                    EXPECT_NE(panel.find(control::kKnobFirst + b.knob), nullptr) << "a second control needs the first";
                }
                // The class must fit the knob: check boxes edit 0/1 knobs, text knobs show in
                // combos, and note-name knobs in edits.
                if (c.kind == ControlClass::Check) {
                    EXPECT_TRUE(info.min == 0 && info.max == 1) << "a check box edits a 0/1 Knob";
                }
                if (isTextKind(info.kind)) {
                    EXPECT_EQ(c.kind, ControlClass::Combo) << "preset names show in combo boxes";
                }
                if ((info.panel & kPanelNoteName) != 0) {
                    EXPECT_EQ(c.kind, ControlClass::Edit) << "note Knobs are typed as names";
                }
                break;
            }
            case ControlClass::Radio:
                // Only the first button of a radio group binds the knob, as Role::Knob; the
                // buttons after it carry id -1.
                EXPECT_EQ(c.groupStart ? b.role : control::Role::None, c.groupStart ? control::Role::Knob : control::Role::None);
                EXPECT_TRUE(c.groupStart || c.id == -1);
                break;
            case ControlClass::Button:
                if (panel.dialogId == kOutputPanelId && c.id == 1002)
                    break;
                // Apart from the output panel's 1002, buttons are the save and delete of a
                // preset-name knob. They sit on the same panel as its combo, captioned S and X.
                ASSERT_TRUE(b.role == control::Role::SavePreset || b.role == control::Role::DeletePreset);
                EXPECT_EQ(catalog().info(b.knob).kind, KnobKind::PresetName);
                EXPECT_NE(panel.find(control::kKnobFirst + b.knob), nullptr) << "the buttons sit by their combo";
                EXPECT_EQ(c.caption, b.role == control::Role::SavePreset ? "S" : "X");
                break;
            // Spin and swatch ids must fall in their own ranges. The graph appears only as the
            // voice balance graph on the velocity panel, and the area only as 254 on the output
            // panel. Labels and group boxes take no id.
            case ControlClass::Spin: EXPECT_TRUE(control::isSpin(c.id)); break;
            case ControlClass::Swatch: EXPECT_TRUE(control::isSwatch(c.id)); break;
            case ControlClass::Graph:
                EXPECT_EQ(c.id, control::kVoiceBalanceGraph);
                EXPECT_EQ(panel.dialogId, kVelocityPanelId);
                break;
            case ControlClass::Area: EXPECT_TRUE(panel.dialogId == kOutputPanelId && c.id == 254); break;
            case ControlClass::Label:
            case ControlClass::Group: EXPECT_EQ(c.id, -1); break;
            }
        }
    }
}

TEST(PanelTemplates, EveryPresetNameKnobOnAPanelHasItsSaveAndDeleteButtons)
{
    for (const PanelTemplate& panel : builtInPanels())
        for (const PanelControl& c : panel.controls)
            if (const auto knob = control::knobOf(c.id); knob && catalog().info(*knob).kind == KnobKind::PresetName) {
                EXPECT_NE(panel.find(control::kSaveFirst + *knob), nullptr) << *knob;
                EXPECT_NE(panel.find(control::kDeleteFirst + *knob), nullptr) << *knob;
            }
}

TEST(PanelTemplates, TheOutputPanelHasItsOwnControls)
{
    const PanelTemplate& output = *findPanelTemplate(kOutputPanelId);
    struct Case {
        int id;
        ControlClass kind;
    };
    // Output-panel ids with their expected classes. 1000, 1001, 1002, 253 and 254 are the exempt
    // controls of the class test above.
    for (const Case& c : {Case{1000, ControlClass::Combo}, Case{1001, ControlClass::Combo}, Case{1002, ControlClass::Button},
                          Case{253, ControlClass::Check}, Case{254, ControlClass::Area}, Case{10012, ControlClass::Edit},
                          Case{10014, ControlClass::Edit}, Case{10015, ControlClass::Edit}, Case{10016, ControlClass::Edit},
                          Case{10017, ControlClass::Edit}, Case{10018, ControlClass::Edit}, Case{10019, ControlClass::Edit},
                          Case{10020, ControlClass::Trackbar}, Case{10021, ControlClass::Trackbar}}) {
        const PanelControl* control = output.find(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->kind, c.kind) << c.id;
    }
    EXPECT_EQ(output.find(1002)->caption, "File");
    EXPECT_EQ(output.find(253)->caption, "Edit");
}

TEST(PanelTemplates, TheReaderNamesTheLineOfEachFault)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // A valid first line for dialog 5 captioned "T", whose width of 100 is what the reach-outside
    // case exceeds.
    const std::string header = "panel 5 \"T\" 100 50\n";
    for (const Case& c : {
             Case{"", "no panel line"},
             Case{"panel x \"T\" 100 50\n", ":1: dialog id 'x' is no number"},
             Case{"panel 5 T 100 50\n", ":1: expected: panel"},
             Case{"#\npanel 5 \"T\" 100 50\n10001 slider 0 0 10 10\n", ":3: unknown control class 'slider'"},
             Case{"panel 5 \"T\" 100 50\n10001 edit 0 0 10 10\n10001 check 0 20 10 10\n", ":3: id 10001 appears twice"},
             Case{"panel 5 \"T\" 100 50\n10001 edit 95 0 10 10\n", ":2: the control reaches outside the panel"},
             Case{"panel 5 \"T\" 100 50\n- radio 0 0 10 10\n", ":2: a radio button outside a group"},
             Case{"panel 5 \"T\" 100 50\n10001 radio 0 0 10 10\n", ":2: a radio button outside a group"},
             Case{"panel 5 \"T\" 100 50\n4000 spin 0 0 10 10 step=1\n", ":2: a spin button needs buddy"},
             Case{"panel 5 \"T\" 100 50\n4000 spin 0 0 10 10 buddy=10001 step=1\n", ":2: buddy 10001 is no edit"},
             Case{"panel 5 \"T\" 100 50\n- label 0 0 10 10 \"open\n", ":2: a caption without its closing quote"},
             Case{"panel 5 \"T\" 100 50\n10001 edit 0 0 10 10 wide\n", ":2: unknown option 'wide'"},
             Case{"panel 5 \"T\" 100 50\n10001 edit -1 0 10 10\n", ":2: x -1 outside"},
             Case{"panel 5 \"T\" 100 50\n10001 edit 0 0 10\n", ":2: expected: <id|->"},
             Case{"panel 5 \"T\" 100 50\n99999999999 edit 0 0 10 10\n", ":2: id '99999999999' is no number"},
         }) {
        // Any text accepted is itself a failure; otherwise a PanelTemplateError is expected.
        try {
            parsePanelTemplate(c.text, "t.panel");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PanelTemplateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // A text that must read. It has an escaped quote inside a caption, the group option opening a
    // radio group continued by a '-' button, and a trailing '#' comment. Its spin takes the edit
    // above as its buddy, with a negative step.
    const PanelTemplate ok = parsePanelTemplate(header + "10066 radio 0 0 10 10 \"L \\\"x\\\"\" group\n- radio 0 20 10 10 \"R\"\n"
                                                         "10025 edit 20 0 30 18 # a comment\n4000 spin 50 0 10 9 buddy=10025 step=-1\n");
    ASSERT_EQ(ok.controls.size(), 4u);
    EXPECT_EQ(ok.controls[0].caption, "L \"x\"");
    EXPECT_TRUE(ok.controls[0].groupStart);
    EXPECT_EQ(ok.controls[3].buddy, 10025);
    EXPECT_EQ(ok.controls[3].step, -1);
}

} // namespace
} // namespace ptx
