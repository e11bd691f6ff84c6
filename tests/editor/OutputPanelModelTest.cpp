// The output panel's own controls without a window: the list as the
// instance gives it, the entry of the output in use, the separator that
// chooses the entry after it, and an instrument that is not installed.

#include "editor/model/OutputPanelModel.h"
#include "tests/editor/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace ptx::editor {
namespace {

class ListedOutputs final : public OutputChooser {
public:
    std::vector<OutputEntry> outputEntries() override { return entries; }
    OutputChoice currentOutput() const override { return current; }
    std::filesystem::path installedInstrument(std::string_view name) const override
    {
        return name == "Synth A" ? std::filesystem::path("/vst/Synth A.so") : std::filesystem::path();
    }
    void selectOutput(const OutputChoice& choice, const std::filesystem::path& file) override
    {
        current = choice;
        selected.emplace_back(choice, file);
    }
    bool instrumentReady() const override { return false; }

    // The separator is at index 3, so "Synth A" follows it at 4 and "Synth B" is at 5.
    std::vector<OutputEntry> entries{{"Host MIDI output", -2}, {"JACK MIDI Out 1", 0}, {"JACK MIDI Out 2", 1},
                                     {"---VST Instruments---", INT32_MIN}, {"Synth A", -1}, {"Synth B", -1}};
    OutputChoice current{"JACK MIDI Out 2", 1};
    std::vector<std::pair<OutputChoice, std::filesystem::path>> selected;
};

TEST(OutputPanelModel, TheListSelectsTheEntryThatBeginsWithTheOutputsName)
{
    ListedOutputs outputs;
    test::ScriptedDialogs dialogs;
    OutputPanelModel model(&outputs, dialogs);
    model.refresh();
    EXPECT_EQ(model.entries().size(), 6u);
    // The current name "JACK MIDI Out 2" matches entry 2.
    EXPECT_EQ(model.selected(), 2);
    // "JACK MIDI" begins both port entries, and the first of them, 1, wins.
    outputs.current = {"JACK MIDI", 0};
    model.refresh();
    EXPECT_EQ(model.selected(), 1) << "the first entry beginning with the name";
    // Removing entries 1 and 2 takes out both ports, so no entry begins with the current name and
    // the selection becomes -1.
    outputs.entries.erase(outputs.entries.begin() + 1, outputs.entries.begin() + 3);
    model.refresh();
    EXPECT_EQ(model.entries().size(), 4u) << "read anew: the ports went away";
    EXPECT_EQ(model.selected(), -1);
    EXPECT_FALSE(model.instrumentReady());
}

TEST(OutputPanelModel, ChoosingTheSeparatorChoosesTheNextEntryOrTheFirst)
{
    ListedOutputs outputs;
    test::ScriptedDialogs dialogs;
    OutputPanelModel model(&outputs, dialogs);
    model.refresh();
    std::vector<bool> busy;
    int done = 0;
    // Choosing the separator at 3 selects "Synth A" at 4 with the path from installedInstrument.
    // The busy callback gets true and then false around the selection, and done runs once.
    model.choose(3, [&](bool b) { busy.push_back(b); }, [&] { ++done; });
    ASSERT_EQ(outputs.selected.size(), 1u);
    EXPECT_EQ(outputs.selected[0].first, (OutputChoice{"Synth A", -1}));
    EXPECT_EQ(outputs.selected[0].second, "/vst/Synth A.so");
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "the wait cursor around the selection";
    EXPECT_EQ(done, 1);
    EXPECT_EQ(model.selected(), 4);

    // The separator is last here, so choosing it falls back to entry 0.
    outputs.entries = {{"Port", 0}, {"---VST Instruments---", INT32_MIN}};
    model.refresh();
    model.choose(1);
    EXPECT_EQ(outputs.selected.back().first, (OutputChoice{"Port", 0})) << "nothing after it: the first entry";
    // Index 0 selects again (the third selection); index 9 is past the end and selects nothing.
    model.choose(0);
    model.choose(9);
    EXPECT_EQ(outputs.selected.size(), 3u) << "an index beyond the list chooses nothing";
}

TEST(OutputPanelModel, AnInstrumentThatIsNotInstalledIsLookedForAndElseTheUserIsTold)
{
    ListedOutputs outputs;
    test::ScriptedDialogs dialogs;
    OutputPanelModel model(&outputs, dialogs);
    model.refresh();
    // "Synth B" has no installed path, so the model asks for a file with the .so filter and
    // selects nothing until the dialog is answered.
    model.choose(5); // "Synth B" is listed but gone from the disk
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open.front().kind, "file");
    EXPECT_EQ(dialogs.open.front().file.filter, "VST Instruments (*.so)");
    EXPECT_TRUE(outputs.selected.empty()) << "nothing chosen until the user answers";
    // A cancelled file dialog leads to a message, and the name is still selected, with an empty
    // path.
    dialogs.take().chosen(std::nullopt);
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open.front().text, "Sorry, the plugin VST Instrument 'Synth B'\ncannot be found as output for Plektora");
    ASSERT_EQ(outputs.selected.size(), 1u);
    EXPECT_EQ(outputs.selected[0].first, (OutputChoice{"Synth B", -1})) << "the name stays, with no instrument";
    EXPECT_TRUE(outputs.selected[0].second.empty());
    // Closes the message, so the next case starts with no dialog open.
    dialogs.take();

    model.choose(5);
    // A file picked in the dialog is passed on as the instrument's path.
    dialogs.take().chosen(std::filesystem::path("/home/me/Synth B.so"));
    EXPECT_EQ(outputs.selected.back().second, "/home/me/Synth B.so");
    EXPECT_TRUE(dialogs.open.empty());

    {
        // This model is destroyed before its file dialog is answered.
        OutputPanelModel closing(&outputs, dialogs);
        closing.refresh();
        closing.choose(5);
    }
    // The late answer selects nothing and opens no message.
    dialogs.take().chosen(std::nullopt); // answered after the panel closed
    EXPECT_EQ(outputs.selected.size(), 2u);
    EXPECT_TRUE(dialogs.open.empty());
}

} // namespace
} // namespace ptx::editor
