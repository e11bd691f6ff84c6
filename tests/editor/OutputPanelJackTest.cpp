// The output panel of a real instance whose host ports are JACK MIDI ports
// on a private server (jackd -d dummy, stopped by its pid), with a test
// instrument on VST_PATH: the list in its order, the separator choosing the
// instrument, a port chosen and sent to, ports that come between two
// openings of the panel, and a song naming an instrument that is not
// installed.

#include "editor/qt/ParameterPanel.h"
#include "panels/TabsModel.h"
#include "platform/ByteStreams.h"
#include "platform/MonotonicClock.h"
#include "platform/Prompter.h"
#include "plugin/PluginOutput.h"
#include "plugin/PluginOutputChooser.h"
#include "plugin/PtxPlugin.h"
#include "plugin/hostlink/HostLink.h"
#include "plugin/jack/JackMidiPort.h"
#include "plugin/outputs/InstrumentScanner.h"
#include "plugin/outputs/OutputBlock.h"
#include "realtime/RtTimer.h"
#include "tests/editor/OffscreenApp.h"
#include "tests/editor/ScriptedDialogs.h"
#include "tests/hostlink/JackServer.h"
#include "tests/support/PrivateUserFolders.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <fstream>

namespace ptx {
namespace {

namespace fs = std::filesystem;

// Every widget needs the application, and this creates it on the offscreen platform on first use.
QApplication& app() { return ptx::test::offscreenApp(); }

// What the host answers to canDo "receiveVstMidiEvent": -1 no, 1 yes.
std::intptr_t takesVstMidi = -1;

// The host callback handed to PtxPlugin. canDo queries get takesVstMidi, the version query gets
// 2400, and every other opcode gets 0.
std::intptr_t host(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    if (opcode == vst2::audioMasterCanDo)
        return takesVstMidi;
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// A host whose MIDI outputs are the ports of JACK clients on the test's
// server; a client that joins later brings its ports with it.
class JackPortHost final : public HostServices {
public:
    explicit JackPortHost(std::string server) : server_(std::move(server)) {}
    // Opens a session named client on the test's server and adds one MIDI port per given name,
    // with ids out_1, out_2 and so on, then activates it. On any failure it returns false and does
    // not keep the session.
    bool addClient(const std::string& client, const std::vector<std::string>& ports)
    {
        auto session = JackSession::open(client, server_);
        if (!session)
            return false;
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (session->addMidiPort("out_" + std::to_string(i + 1), ports[i]) == nullptr)
                return false;
        if (!session->activate())
            return false;
        sessions_.push_back(std::move(session));
        return true;
    }
    Kind kind() const noexcept override { return Kind::Exports; }
    bool connect(HostEvents&, std::int32_t) override { return true; }
    void disconnect() noexcept override {}
    HostTime time() const noexcept override { return {}; }
    HostTempoList tempoList() const override { return {}; }
    void stopTransport() override {}
    void startTransport() override {}
    void moveTransport(std::int32_t) override {}
    // Handles are 1-based positions counted over sessions in the order they were added, then over
    // ports within each session. For example, the sequencer's two ports get 1 and 2, and a later
    // "drums" port gets 3. The list is rebuilt on each call, so a client added later shows up.
    std::vector<HostPort> ports() override
    {
        std::vector<HostPort> all;
        for (const auto& session : sessions_)
            for (const auto& port : session->ports())
                all.push_back({static_cast<std::intptr_t>(all.size() + 1), port->name()});
        return all;
    }
    // Walks in the same order as ports(), so handle n reaches the port listed with n. Handle 0, or
    // a handle past the end, gets NullMidiPort's instance.
    MidiPort& port(std::intptr_t handle) noexcept override
    {
        std::intptr_t n = 0;
        for (const auto& session : sessions_)
            for (const auto& port : session->ports())
                if (++n == handle)
                    return *port;
        return NullMidiPort::instance();
    }

private:
    std::string server_;
    std::vector<std::unique_ptr<JackSession>> sessions_;
};

// Each row as its text and its int data, so a whole list can be compared at once.
std::vector<std::pair<std::string, int>> listed(QComboBox& combo)
{
    std::vector<std::pair<std::string, int>> items;
    for (int i = 0; i < combo.count(); ++i)
        items.emplace_back(combo.itemText(i).toStdString(), combo.itemData(i).toInt());
    return items;
}

class OutputPanelJack : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests change this global, so each one starts from a host that does not take VST MIDI.
        takesVstMidi = -1;
        PTX_REQUIRE_TOOL(test::JackServer::installed(), "jackd is not installed");
        // No profile, user library or preset of the machine's user takes part.
        const fs::path home = test::usePrivateUserFolders("outputpanel-");
        server_ = std::make_unique<test::JackServer>(48000, 256);
        ASSERT_TRUE(server_->ok()) << "jackd did not come up";
        ports_ = std::make_unique<JackPortHost>(server_->name());
        // These two ports become the first two entries of the output list.
        ASSERT_TRUE(ports_->addClient("sequencer", {"JACK MIDI Out 1", "JACK MIDI Out 2"}));
        // The test instrument: a shared object in a folder on VST_PATH (the
        // list is built without loading anything).
        const fs::path vst = home / "vst";
        fs::create_directories(vst);
        // The file holds no plugin. The scan lists it by its file name alone, which gives the
        // entry "Test Synth".
        std::ofstream(vst / "Test Synth.so") << "not loaded by the scan";
        setenv("VST_PATH", vst.c_str(), 1);
        // The scan below reads only the first instrument folder, so VST_PATH must have put this
        // folder first.
        ASSERT_EQ(instrumentFolders().front(), vst);
        instruments_ = scanInstruments({instrumentFolders().front()}, ownLibraryPath());
        ASSERT_EQ(instruments_.entries().size(), 1u);
        link_ = std::make_shared<HostLink>(*ports_);
        makePlugin();
    }

    // The chooser is made from *plugin_, so it is dropped before the plugin and made again after
    // it. Tests that change takesVstMidi call this to get a plugin that asks the host anew.
    void makePlugin()
    {
        chooser_.reset();
        plugin_.reset();
        PluginSetup setup;
        setup.link = link_;
        setup.timer = &timer_;
        setup.instruments = &instruments_;
        plugin_ = std::make_unique<PtxPlugin>(&host, nullptr, prompter_, setup);
        ASSERT_FALSE(plugin_->failed());
        chooser_ = std::make_unique<PluginOutputChooser>(*plugin_);
    }

    // Releases in reverse order of construction, so each object goes before the one it was built
    // from, with the server last.
    void TearDown() override
    {
        chooser_.reset();
        plugin_.reset();
        link_.reset();
        ports_.reset();
        server_.reset(); // stopped by its pid
    }

    // A new panel on each call, so its output list is read from the plugin as it stands at that
    // moment.
    std::unique_ptr<editor::ParameterPanel> openPanel()
    {
        app();
        editor::PanelServices services;
        services.dialogs = &dialogs_;
        services.outputs = chooser_.get();
        return std::make_unique<editor::ParameterPanel>(*findPanelTemplate(kOutputPanelId), plugin_->engine().knobs(),
                                                        services);
    }

    // The static_cast relies on the control under kOutputCombo being a combo box.
    static QComboBox& outputList(editor::ParameterPanel& panel)
    {
        return *static_cast<QComboBox*>(panel.control(editor::kOutputCombo));
    }

    std::unique_ptr<test::JackServer> server_;
    std::unique_ptr<JackPortHost> ports_;
    InstrumentList instruments_;
    std::shared_ptr<HostLink> link_;
    ManualClock clock_;
    RtTimer timer_{clock_, RtTimer::Mode::Manual};
    ScriptedPrompter prompter_;
    test::ScriptedDialogs dialogs_;
    std::unique_ptr<PtxPlugin> plugin_;
    std::unique_ptr<PluginOutputChooser> chooser_;
};

TEST_F(OutputPanelJack, TheSeparatorChoosesTheInstrumentAndAPortIsSentTo)
{
    auto panel = openPanel();
    QComboBox& list = outputList(*panel);
    // Ports carry their index as data, the separator carries INT32_MIN, and an instrument carries
    // -1.
    EXPECT_EQ(listed(list), (std::vector<std::pair<std::string, int>>{
                                {"JACK MIDI Out 1", 0}, {"JACK MIDI Out 2", 1}, {"---VST Instruments---", INT32_MIN},
                                {"Test Synth", -1}}));
    EXPECT_EQ(list.currentIndex(), 0) << "a fresh instance sends to the first port";
    for (int id : {editor::kProgramCombo, editor::kInstrumentFileButton, editor::kInstrumentEditCheck, editor::kInstrumentArea})
        EXPECT_FALSE(panel->control(id)->isEnabled()) << id << ": no instrument is ready";

    // The separator sits at row 2, so the choice falls on row 3, the instrument after it. No file
    // dialog is needed because the scan found that instrument.
    emit list.activated(2); // the separator
    EXPECT_EQ(plugin_->output()->choice(), (OutputChoice{"Test Synth", -1}));
    EXPECT_EQ(list.currentIndex(), 3);
    EXPECT_TRUE(dialogs_.open.empty()) << "an installed instrument needs no file chooser";

    // Choosing a port also switches the port the output sends to, not just the recorded choice.
    emit list.activated(1);
    EXPECT_EQ(plugin_->output()->choice(), (OutputChoice{"JACK MIDI Out 2", 1}));
    EXPECT_EQ(plugin_->output()->port().name(), "JACK MIDI Out 2");
    EXPECT_EQ(list.currentIndex(), 1);

    // The song carries the choice.
    ByteArrayStream song;
    // Writes the song and reads it into a second engine. The choice is stored in the song's
    // extension block as an OutputBlock.
    plugin_->engine().writeSong(song);
    ScriptedPrompter prompter;
    SongEngine reread(nullptr, prompter);
    MemoryByteStream in(song.bytes());
    ASSERT_TRUE(reread.readSong(in).ok);
    const std::vector<std::uint8_t>& stored = reread.extension()->bytes;
    MemoryByteStream block{std::span<const std::uint8_t>(stored)};
    const OutputBlock output = readOutputBlock(block);
    EXPECT_EQ(output.name, "JACK MIDI Out 2");
    EXPECT_EQ(output.item, 1);
}

// With canDo answered yes, the rebuilt plugin puts a "Host MIDI output" entry with data -2 in
// front, which makes five rows.
TEST_F(OutputPanelJack, AHostThatTakesVstMidiListsTheHostMidiOutputFirst)
{
    takesVstMidi = 1;
    makePlugin();
    auto panel = openPanel();
    ASSERT_EQ(outputList(*panel).count(), 5);
    EXPECT_EQ(listed(outputList(*panel))[0], (std::pair<std::string, int>{"Host MIDI output", -2}));
    emit outputList(*panel).activated(0);
    EXPECT_TRUE(plugin_->output()->choice().isHostMidi());
    EXPECT_TRUE(plugin_->hostMidiActive());
}

// Four rows at first: two ports, the separator and Test Synth. A client added later brings one
// more port, which is listed after the sequencer's ports and before the separator.
TEST_F(OutputPanelJack, TheListIsReadAnewEachTimeThePanelOpens)
{
    EXPECT_EQ(outputList(*openPanel()).count(), 4);
    ASSERT_TRUE(ports_->addClient("drums", {"Drum Out"}));
    auto panel = openPanel();
    EXPECT_EQ(outputList(*panel).count(), 5);
    EXPECT_EQ(outputList(*panel).itemText(2), "Drum Out");
}

TEST_F(OutputPanelJack, ASongNamingAMissingInstrumentSaysSoAndFallsBackToTheFirstPort)
{
    // Chooses the second port first, so that falling back to the first port can be seen.
    emit outputList(*openPanel()).activated(1);
    ScriptedPrompter scratch;
    SongEngine source(nullptr, scratch);
    OutputBlock gone;
    gone.name = "Gone Synth";
    gone.item = -1;
    ByteArrayStream block;
    writeOutputBlock(block, gone);
    // The extension of a fresh song names an instrument (item -1) that the scan never found.
    source.extension() = SongExtensionBlock{kOutputBlockTag, block.takeBytes()};
    ByteArrayStream song;
    source.writeSong(song);
    std::vector<std::uint8_t> bytes = song.takeBytes();
    ASSERT_EQ(plugin_->setChunk(bytes.data(), std::int32_t(bytes.size()), false), 1);

    // Loading that song gives one prompt naming the instrument and moves the output back to the
    // first port. A newly opened panel shows that port.
    ASSERT_FALSE(prompter_.shown().empty());
    EXPECT_EQ(prompter_.shown().back().text, "Can't open 'Gone Synth' VST Instrument");
    EXPECT_EQ(plugin_->output()->choice(), (OutputChoice{"JACK MIDI Out 1", 0}));
    EXPECT_EQ(outputList(*openPanel()).currentIndex(), 0);
}

} // namespace
} // namespace ptx
