/*
 * Tests the output chooser: the combo list built from host ports and scanned instruments, how a
 * stored choice resolves against what the host offers now, the saved output block with old
 * versions and damaged input, and the folder scan for instruments. kThreePorts and twoInstruments
 * are shared inputs for several tests. The InstrumentScan fixture builds a file tree per test
 * under PTX_TEST_TMP and removes it afterwards.
 */
#include "plugin/outputs/InstrumentScanner.h"
#include "plugin/outputs/OutputBlock.h"
#include "plugin/outputs/OutputList.h"
#include "plugin/outputs/OutputSelection.h"
#include "platform/ByteStreams.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ptx {
namespace {

namespace fs = std::filesystem;

// Handles 11 to 13 differ from positions 0 to 2, so a test can tell a port handle from an item
// index.
const std::vector<HostPort> kThreePorts = {{11, "Port A"}, {12, "Port B"}, {13, "Port C"}};

InstrumentList twoInstruments()
{
    // Given out of order so the expected list shows the builder sorting them.
    return InstrumentList({{"zeta", "/x/zeta.so"}, {"Alpha", "/x/Alpha.so"}});
}

TEST(OutputList, PortsThenSeparatorThenInstrumentsSortedWithoutCase)
{
    const auto list = buildOutputList(kThreePorts, twoInstruments());
    // Ports carry their position as item, the separator INT32_MIN and instruments -1.
    const std::vector<OutputEntry> expected = {{"Port A", 0},  {"Port B", 1}, {"Port C", 2},
                                               {"---VST Instruments---", INT32_MIN},
                                               {"Alpha", -1}, {"zeta", -1}};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(buildOutputList(kThreePorts, {}).size(), 3u) << "no separator without instruments";
    EXPECT_EQ(findOutputEntry(list, "Port B"), 1u);
    EXPECT_EQ(findOutputEntry(list, "Port"), 0u) << "the combo selects by prefix";
    EXPECT_FALSE(findOutputEntry(list, "Gone"));
    // Index 3 is the separator, and choosing it yields 4, the first instrument; in
    // onlySeparatorLast nothing follows the separator, so index 0 comes back.
    EXPECT_EQ(chosenOutputEntry(list, 3), 4u) << "the separator means the first instrument";
    EXPECT_EQ(chosenOutputEntry(list, 1), 1u);
    const auto onlySeparatorLast = std::vector<OutputEntry>{{"Port A", 0}, {kOutputSeparatorText, INT32_MIN}};
    EXPECT_EQ(chosenOutputEntry(onlySeparatorLast, 1), 0u);
}

TEST(OutputList, HostMidiOutputFirstWhenTheHostTakesItAfterThePortsWhenItDoesNotSay)
{
    const OutputEntry hostMidi{kHostMidiOutputName, kHostMidiItem};
    // hostMidiOfferFor(1) puts host MIDI first, 0 puts it after the three ports at index 3, and -1
    // leaves it out.
    EXPECT_EQ(buildOutputList(kThreePorts, {}, hostMidiOfferFor(1)).front(), hostMidi);
    EXPECT_EQ(buildOutputList(kThreePorts, {}, hostMidiOfferFor(0))[3], hostMidi);
    EXPECT_EQ(buildOutputList(kThreePorts, {}, hostMidiOfferFor(-1)).size(), 3u) << "a host that says no";
    const auto list = buildOutputList({}, twoInstruments(), HostMidiOffer::First);
    EXPECT_EQ(list.size(), 4u);
    // With no ports the list is host MIDI, separator, Alpha, zeta, so the separator at 1 maps to
    // Alpha at 2.
    EXPECT_EQ(chosenOutputEntry(list, 1), 2u) << "the separator still means the first instrument";
}

TEST(OutputSelection, HostMidiOutputWhereTheHostTakesIt)
{
    const OutputChoice hostMidi{kHostMidiOutputName, kHostMidiItem};
    struct Case {
        const char* what;
        OutputChoice stored;
        std::vector<HostPort> ports;
        HostMidiOffer offer;
        OutputChoice expected;
    };
    // Read together: with HostMidiOffer::First a stored port that is missing goes to host MIDI,
    // with AfterPorts it is found by its item position, and with None a stored host MIDI falls to
    // the first port, or to an empty choice when there are no ports.
    const Case cases[] = {
        {"fresh, a DAW without ports", {"", 0}, {}, HostMidiOffer::First, hostMidi},
        {"fresh, ports first", {"", 0}, kThreePorts, HostMidiOffer::First, {"Port A", 0}},
        {"fresh, a host that does not say", {"", 0}, {}, HostMidiOffer::AfterPorts, {"", 0}},
        {"a port this DAW lacks", {"Recorder", 1}, {}, HostMidiOffer::First, hostMidi},
        {"a port this DAW lacks, though it has others", {"Recorder", 1}, kThreePorts, HostMidiOffer::First, hostMidi},
        {"a port the silent host lacks: by position", {"Gone", 1}, kThreePorts, HostMidiOffer::AfterPorts, {"Port B", 1}},
        {"a port that exists", {"Port C", 2}, kThreePorts, HostMidiOffer::First, {"Port C", 2}},
        {"host MIDI stored, offered", hostMidi, kThreePorts, HostMidiOffer::AfterPorts, hostMidi},
        {"host MIDI stored, not offered", hostMidi, kThreePorts, HostMidiOffer::None, {"Port A", 0}},
        {"host MIDI stored, nothing at all", hostMidi, {}, HostMidiOffer::None, {"", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfiguredOutput plan = planConfiguredOutput(c.stored, twoInstruments(), c.ports, c.offer);
        EXPECT_EQ(plan.select, c.expected);
        EXPECT_FALSE(plan.message);
    }
    // A missing instrument under HostMidiOffer::First also lands on host MIDI, but unlike the
    // cases above it carries a message.
    const ConfiguredOutput missing = planConfiguredOutput({"Ghost", -1}, twoInstruments(), kThreePorts, HostMidiOffer::First);
    EXPECT_EQ(missing.select, hostMidi);
    EXPECT_TRUE(missing.message);
    EXPECT_TRUE(hostMidi.isHostMidi());
    EXPECT_FALSE(hostMidi.isInstrument());
}

TEST(OutputSelection, StoredPortsResolveToWhatTheHostHas)
{
    struct Case {
        const char* what;
        OutputChoice stored;
        std::vector<HostPort> ports;
        OutputChoice expected;
    };
    // A matching name is returned as stored, item included, even though Port C sits at position 2;
    // a gone name takes the port at the stored item, ends on Only, item 0, when there is just one
    // port, and stays unchanged when there are none.
    const Case cases[] = {
        {"same name", {"Port C", 0}, kThreePorts, {"Port C", 0}},
        {"gone, item 2", {"Old", 2}, kThreePorts, {"Port C", 2}},
        {"gone, one port", {"Old", 2}, {{5, "Only"}}, {"Only", 0}},
        {"no ports", {"Old", 2}, {}, {"Old", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolvePort(c.stored, c.ports), c.expected);
    }
    EXPECT_EQ(portHandleOf("Port B", kThreePorts), 12);
    // Unlike findOutputEntry, a prefix does not match here and 0 comes back.
    EXPECT_EQ(portHandleOf("Port", kThreePorts), 0) << "handles need the exact name";
}

TEST(OutputSelection, StoredInstrumentMissingFallsBackToTheFirstPort)
{
    // Without an offer argument, a missing instrument falls to the first port and the message
    // names it.
    const ConfiguredOutput missing = planConfiguredOutput({"Ghost", -1}, twoInstruments(), kThreePorts);
    EXPECT_EQ(missing.select, (OutputChoice{"Port A", 0}));
    EXPECT_EQ(missing.message, "Can't open 'Ghost' VST Instrument");

    const ConfiguredOutput found = planConfiguredOutput({"ALPHA", -1}, twoInstruments(), kThreePorts);
    // The lookup ignores case, and the stored spelling is kept.
    EXPECT_EQ(found.select, (OutputChoice{"ALPHA", -1}));
    EXPECT_FALSE(found.message);
}

// Four magic bytes, then rest as a big-endian 32-bit length, then the bytes 0, 1, 2 and so on, at
// most 64 of them. For rest = 12 the length bytes are 00 00 00 0C followed by 0 to 11; a length
// above 64 claims more than the bank holds.
std::vector<std::uint8_t> bankBytes(std::uint32_t rest)
{
    std::vector<std::uint8_t> bank = {'C', 'c', 'n', 'K', 0, 0, 0, 0};
    bank[4] = static_cast<std::uint8_t>(rest >> 24);
    bank[5] = static_cast<std::uint8_t>(rest >> 16);
    bank[6] = static_cast<std::uint8_t>(rest >> 8);
    bank[7] = static_cast<std::uint8_t>(rest);
    for (std::uint32_t i = 0; i < rest && i < 64; ++i)
        bank.push_back(static_cast<std::uint8_t>(i));
    return bank;
}

TEST(OutputBlock, RoundTripsPortAndInstrument)
{
    const OutputBlock port{"Port B", 1, std::nullopt, 300, 200, false};
    const OutputBlock instrument{"Alpha", -1, InstrumentState{bankBytes(12), 7}, 640, 480, true};
    for (const OutputBlock& block : {port, instrument}) {
        ByteArrayStream stream;
        writeOutputBlock(stream, block);
        EXPECT_EQ(readOutputBlock(stream), block);
        // Ending exactly at the stream's end shows the reader takes just what the writer wrote.
        EXPECT_EQ(stream.readPosition(), stream.bytes().size());
    }
}

TEST(OutputBlock, OlderVersionsKeepWhatTheyLackAndSmallSizesAreIgnored)
{
    // A version 2 block holds only a name and an item, so instrument, editor size and showEditor
    // must come from current.
    ByteArrayStream v2;
    v2.writeInt32(2);
    v2.writeText("Port A");
    v2.writeInt32(0);
    const OutputBlock current{"x", 0, std::nullopt, 500, 400, true};
    const OutputBlock read2 = readOutputBlock(v2, current);
    EXPECT_EQ(read2, (OutputBlock{"Port A", 0, std::nullopt, 500, 400, true}));

    ByteArrayStream v4;
    v4.writeInt32(4);
    v4.writeText("Port A");
    v4.writeInt32(0);
    v4.writeInt32(0);  // no instrument
    v4.writeInt32(10); // a closed editor's width: ignored
    v4.writeInt32(300);
    // Width 10 is refused as too small, so current's 500 stays, while height 300 is taken.
    const OutputBlock read4 = readOutputBlock(v4, current);
    EXPECT_EQ(read4.editorWidth, 500);
    EXPECT_EQ(read4.editorHeight, 300);
    EXPECT_TRUE(read4.showEditor);
}

TEST(OutputBlock, DamagedBlocksAreErrorsNotAllocations)
{
    // Name bytes are written only for lengths 1 to 9, so for the bad lengths the reader must
    // reject the length before reading a name. After it come item -1 and a 1, where the version 4
    // block writes 0 for no instrument, then the bank bytes.
    auto block = [](std::int32_t version, std::int32_t nameLength, std::vector<std::uint8_t> bank) {
        ByteArrayStream s;
        s.writeInt32(version);
        s.writeInt32(nameLength);
        if (nameLength > 0 && nameLength < 10)
            s.write("abcdefghij", static_cast<std::size_t>(nameLength));
        s.writeInt32(-1);
        s.writeInt32(1);
        s.write(bank.data(), bank.size());
        return s;
    };
    std::vector<std::uint8_t> hugeBank = bankBytes(0);
    // Sets the length's top byte.
    hugeBank[4] = 0x7F; // claims 2 GiB
    std::vector<std::uint8_t> shortBank = bankBytes(0);
    shortBank[7] = 200; // claims 200 bytes, holds none
    std::vector<std::uint8_t> notABank = bankBytes(4);
    notABank[0] = 'X';
    struct Case {
        const char* what;
        ByteArrayStream stream;
    };
    Case cases[] = {
        {"version 0", block(0, 1, bankBytes(0))},
        {"version 6", block(6, 1, bankBytes(0))},
        {"negative name", block(5, -5, bankBytes(0))},
        {"endless name", block(5, 0x7FFFFFFF, bankBytes(0))},
        {"huge bank", block(5, 1, hugeBank)},
        {"short bank", block(5, 1, shortBank)},
        {"no bank magic", block(5, 1, notABank)},
    };
    // Not const, because reading advances each case's stream.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(readOutputBlock(c.stream), StreamError);
    }
}

class InstrumentScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named after the test, so tests do not share a tree; SetUp and TearDown both clear it.
        root = fs::path(PTX_TEST_TMP) / ("scan-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "a" / "deep");
        fs::create_directories(root / "b");
    }
    void TearDown() override { fs::remove_all(root); }
    void touch(const fs::path& p) { std::ofstream(p) << "not really a plug-in"; }

    fs::path root;
};

TEST_F(InstrumentScan, FindsSharedObjectsOnceAndLeavesOurselvesOut)
{
    touch(root / "a" / "Strings.so");
    touch(root / "a" / "deep" / "bass.so");
    touch(root / "a" / "readme.txt");
    touch(root / "b" / "Strings.so"); // same name in a later folder
    touch(root / "Plektora.so");
    fs::create_directory_symlink(root / "a", root / "a" / "deep" / "loop"); // a loop
    fs::create_directory_symlink(root, root / "b" / "up");                  // and another
    fs::create_hard_link(root / "Plektora.so", root / "a" / "CopyOfUs.so");
    fs::create_symlink(root / "Plektora.so", root / "b" / "LinkToUs.so");

    // The expected names show that readme.txt is skipped, b's Strings.so loses to a's, the link
    // loops neither hang nor add entries, the missing folder is tolerated, and both the hard link
    // and the symlink to the plug-in's own file are left out even under other names. The order
    // "bass" before "Strings" holds only when sorting ignores case.
    const InstrumentList list = scanInstruments({root / "a", root / "b", root / "missing"}, root / "Plektora.so");
    std::vector<std::string> names;
    for (const auto& i : list.entries())
        names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<std::string>{"bass", "Strings"}));
    ASSERT_NE(list.find("STRINGS"), nullptr);
    // The found path is the one from the earlier folder.
    EXPECT_EQ(list.find("STRINGS")->path, root / "a" / "Strings.so");
}

TEST(InstrumentFolders, VstPathFirstThenTheUsualOnes)
{
    // VST_PATH is restored before any assertion, so a failing ASSERT cannot leave the changed
    // value behind for later tests.
    const char* old = std::getenv("VST_PATH");
    const std::string saved = old ? old : "";
    ::setenv("VST_PATH", "/one::/two", 1);
    const auto folders = instrumentFolders();
    if (old)
        ::setenv("VST_PATH", saved.c_str(), 1);
    else
        ::unsetenv("VST_PATH");
    ASSERT_GE(folders.size(), 5u);
    // The empty segment between "::" adds no folder, so the two given folders come first.
    EXPECT_EQ(folders[0], "/one");
    EXPECT_EQ(folders[1], "/two");
    EXPECT_EQ(folders.back(), "/usr/lib/x86_64-linux-gnu/vst");
}

} // namespace
} // namespace ptx
