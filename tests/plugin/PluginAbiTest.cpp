// Plektora.so as a host sees it: loaded with dlopen, created through
// VSTPluginMain, driven only through the AEffect record.

#include "plugin/vst2/AEffect.h"
#include "plugin/vst2/Events.h"
#include "plugin/vst2/Opcodes.h"
#include "plugin/vst2/PinProperties.h"
#include "plugin/vst2/TimeInfo.h"
#include "tests/plugin/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ptx::test {
namespace {

using namespace ptx::vst2;

// Each test gets a fresh instance from the plug-in library through VSTPluginMain, with the host
// answers reset to their defaults. TearDown closes that instance. The helpers reach the plug-in
// only through its dispatcher, the same way a host would.
class PluginAbi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile is chosen here, before VSTPluginMain builds the instance. The library itself
        // is already loaded, because library_ is a member and is constructed before SetUp runs.
        useProfile("abi-", "plugin_abi_tests");
        // Resetting the shared host answers keeps counters and time settings from an earlier test
        // out of this one. ResumeAsksForMidiEveryTime needs wantMidiCalls to start at zero.
        hostAnswers() = HostAnswers{};
        ASSERT_NE(library_.handle(), nullptr) << library_.error();
        auto entry = library_.entry("VSTPluginMain");
        ASSERT_NE(entry, nullptr);
        // The entry point takes the host callback and returns the plug-in's AEffect record, or
        // null when it refuses.
        effect_ = entry(&testHostCallback);
        ASSERT_NE(effect_, nullptr);
    }

    void TearDown() override
    {
        // When an ASSERT in SetUp stops before an instance exists, effect_ stays null and there is
        // nothing to close.
        if (effect_ != nullptr)
            call(effClose);
    }

    // Every dispatcher call goes through here. The defaults of zero and null let each test pass
    // only the arguments its opcode reads.
    std::intptr_t call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                       float opt = 0)
    {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }

    // The form is passed as the dispatcher index: 0 asks for the bank chunk and 1 for the program
    // chunk. The bytes are copied into a vector so tests can compare them after later calls.
    std::vector<std::uint8_t> chunk(std::int32_t form)
    {
        void* data = nullptr;
        const std::intptr_t size = call(effGetChunk, form, 0, &data);
        EXPECT_GT(size, 0);
        EXPECT_NE(data, nullptr);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return {bytes, bytes + size};
    }

    // The vector is taken by value so that data() gives the non-const pointer that effSetChunk
    // takes. Its size goes in as the value argument.
    std::intptr_t setChunk(std::int32_t form, std::vector<std::uint8_t> bytes)
    {
        return call(effSetChunk, form, static_cast<std::intptr_t>(bytes.size()), bytes.data());
    }

    // PTX_PLUGIN_PATH is passed to LoadedPlugin, which opens the plug-in library with dlopen.
    LoadedPlugin library_{PTX_PLUGIN_PATH};
    AEffect* effect_ = nullptr;
};

TEST_F(PluginAbi, DeclaresAnInstrumentWithTwoOutputsAndChunks)
{
    EXPECT_EQ(effect_->magic, fourCC("VstP"));
    EXPECT_EQ(effect_->uniqueID, fourCC("VPtx"));
    EXPECT_EQ(effect_->version, 1);
    EXPECT_EQ(effect_->numInputs, 0);
    EXPECT_EQ(effect_->numOutputs, 2);
    EXPECT_EQ(effect_->numPrograms, 0);
    EXPECT_EQ(effect_->numParams, 0);
    // Exact equality means a host sees no flags beyond these four.
    EXPECT_EQ(effect_->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(effect_->ioRatio, 1.0f);
    EXPECT_EQ(effect_->initialDelay, 0);
    EXPECT_NE(effect_->processReplacing, nullptr);
    // The accumulating process entry must also be set, even though it is not expected to write
    // anything (see ProcessBlocksAreSilentWhateverTheHostTime).
    EXPECT_NE(effect_->process, nullptr);
}

TEST_F(PluginAbi, DispatcherAnswersAsTheTableSays)
{
    struct Row {
        const char* what;
        std::int32_t opcode;
        const char* text; // passed as ptr when set
        std::intptr_t expected;
    };
    // In these rows 1 means "yes" for effCanDo and -1 means "no". A misspelt or wrongly cased
    // canDo string must get the same -1 as an unsupported one.
    const Row rows[] = {
        {"open", effOpen, nullptr, 0},
        {"canDo receiveVstEvents", effCanDo, "receiveVstEvents", 1},
        {"canDo receiveVstMidiEvent", effCanDo, "receiveVstMidiEvent", 1},
        {"canDo is case-sensitive", effCanDo, "ReceiveVstEvents", -1},
        {"canDo sendVstEvents", effCanDo, "sendVstEvents", 1},
        {"canDo sendVstMidiEvent", effCanDo, "sendVstMidiEvent", 1}, // scanners count a MIDI output
        {"canDo sendVstMidiEventFlagIsRealtime", effCanDo, "sendVstMidiEventFlagIsRealtime", -1},
        {"canDo empty", effCanDo, "", -1},
        {"idle", effIdle, nullptr, 1},
        {"vendor version", effGetVendorVersion, nullptr, 202},
        {"VST version", effGetVstVersion, nullptr, 2200},
        {"category synth", effGetPlugCategory, nullptr, kPlugCategSynth},
        {"identify", effIdentify, nullptr, fourCC("NvEf")},
        {"process events", effProcessEvents, nullptr, 1},
        {"keys required", effKeysRequired, nullptr, 1},
        {"vu", effGetVu, nullptr, 0},
        {"program", effGetProgram, nullptr, 0},
        {"input properties", effGetInputProperties, nullptr, 0},
        {"editor refuses a null parent", effEditOpen, nullptr, 0},
        {"edit idle", effEditIdle, nullptr, 0},
        {"edit close", effEditClose, nullptr, 0},
        {"tail size", effGetTailSize, nullptr, 0},
        {"shell", effShellGetNextPlugin, nullptr, 0},
        {"unknown opcode", 999, nullptr, 0},
    };
    // Index and value are 0 for every row. The ptr cast is needed only because the dispatcher
    // takes a void pointer.
    for (const Row& row : rows)
        EXPECT_EQ(call(row.opcode, 0, 0, const_cast<char*>(row.text)), row.expected) << row.what;
}

TEST_F(PluginAbi, TextOpcodesFillTheHostBuffers)
{
    struct Row {
        std::int32_t opcode;
        std::intptr_t answer;
        const char* text;
    };
    const Row rows[] = {
        {effGetEffectName, 1, "Plektora"},
        {effGetVendorString, 1, "Velmorin, Inc."},
        {effGetProductString, 1, "Velmorin Plektora for Cubase"},
        {effGetProgramName, 0, ""},
        {effGetParamName, 0, ""},
        {effGetParamLabel, 0, ""},
        {effGetParamDisplay, 0, ""},
    };
    for (const Row& row : rows) {
        char buffer[256];
        // The buffer is filled with 'x' first, so STREQ fails unless the plug-in writes a
        // terminator. This holds for the rows that answer 0 and must still leave an empty string.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(call(row.opcode, 0, 0, buffer), row.answer) << row.text;
        EXPECT_STREQ(buffer, row.text);
    }
    // Index 7 lies past the two declared outputs, yet it gets the same stereo pin as 0 and 1.
    for (std::int32_t index : {0, 1, 7}) {
        VstPinProperties pin;
        // Filling the record with 0x55 means a label left unwritten or unterminated, or a stale
        // flags word, would fail the checks below.
        std::memset(static_cast<void*>(&pin), 0x55, sizeof pin);
        EXPECT_EQ(call(effGetOutputProperties, index, 0, &pin), 1);
        EXPECT_STREQ(pin.label, "Ptx");
        EXPECT_STREQ(pin.shortLabel, "Ptx");
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    }
}

TEST_F(PluginAbi, EditorRectangleIsTheStoredSizeCapped)
{
    ERect* rect = nullptr;
    // The plug-in writes a pointer to its own rectangle through ptr and answers 1. For a 682 by
    // 400 editor, top and left stay 0.
    ASSERT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 400);
    EXPECT_EQ(rect->right, 682);
}

TEST_F(PluginAbi, WithoutADisplayTheEditorStaysClosedAndPlaybackGoesOn)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    // Without DISPLAY the editor has nowhere to open. The previous value was saved first so it can
    // be put back at the end.
    unsetenv("DISPLAY");
    // A non-null parent handle is passed so that this exercises the missing-display path, not the
    // null-parent refusal covered in the dispatcher table.
    EXPECT_EQ(call(effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x1234})), 0);
    call(effEditIdle);
    call(effEditClose);
    call(effMainsChanged, 0, 1);
    std::vector<float> left(256), right(256);
    float* outputs[] = {left.data(), right.data()};
    // Eight 256-frame blocks run while resumed. Inputs are null because the plug-in declares none.
    // The test passes as long as the calls return.
    for (int block = 0; block < 8; ++block)
        effect_->processReplacing(effect_, nullptr, outputs, 256);
    call(effMainsChanged, 0, 0);
    // DISPLAY is restored only when it held a non-empty value; otherwise it stays unset.
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(PluginAbi, ResumeAsksForMidiEveryTime)
{
    call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    call(effSetBlockSize, 0, 256);
    // Three resume/suspend pairs (effMainsChanged with value 1, then 0) must give exactly three
    // wantMidi calls on the host side, one per resume.
    for (int i = 0; i < 3; ++i) {
        call(effMainsChanged, 0, 1);
        call(effMainsChanged, 0, 0);
    }
    EXPECT_EQ(hostAnswers().wantMidiCalls, 3);
}

TEST_F(PluginAbi, HostEventsAreAcceptedAndIgnored)
{
    VstMidiEvent note;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    // A four-slot list carries one note-on (status 0x90, key 60, velocity 100). The plug-in must
    // answer 1 for it.
    VstEventBlock<4> list;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    EXPECT_EQ(call(effProcessEvents, 0, 0, list.list()), 1);
}

TEST_F(PluginAbi, ChunkRoundTripsInBothForms)
{
    for (std::int32_t form : {0, 1}) {
        const std::vector<std::uint8_t> first = chunk(form);
        EXPECT_EQ(setChunk(form, first), 1) << "form " << form;
        EXPECT_EQ(chunk(form), first) << "form " << form;
        // Whichever form was written, the other form then reads back the same bytes.
        EXPECT_EQ(chunk(1 - form), first) << "bank and program carry the same song";
    }
}

TEST_F(PluginAbi, HostileChunksAreRefusedAndKeepTheState)
{
    const std::vector<std::uint8_t> original = chunk(0);
    std::vector<std::vector<std::uint8_t>> hostile;
    // The truncated copies cut at 1, 3, 4 and 12 bytes, at half the chunk and one byte short. Each
    // one must be refused.
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{12}, original.size() / 2,
                            original.size() - 1})
        hostile.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    // The fixed seed gives the same noise on every run, so a failure can be reproduced.
    std::mt19937 random(1234);
    for (std::size_t size : {std::size_t{5}, std::size_t{64}, original.size()}) {
        std::vector<std::uint8_t> noise(size);
        for (auto& byte : noise)
            byte = static_cast<std::uint8_t>(random());
        hostile.push_back(noise);
    }
    for (const auto& bytes : hostile) {
        // Each refusal must answer 0, and the chunk read back afterwards must still equal the
        // original.
        EXPECT_EQ(setChunk(0, bytes), 0) << bytes.size() << " bytes";
        EXPECT_EQ(chunk(0), original);
    }
    // Huge lengths anywhere in the stream: read or refused, never a crash, and
    // a refused chunk leaves the state alone.
    for (std::size_t at = 4; at + 4 <= original.size(); at += 7) {
        // At each offset (4, 11, 18 and so on) four bytes become FF FF FF 7F. Read as a
        // little-endian 32-bit length, that is 0x7FFFFFFF. The loop bound keeps all four writes
        // inside the chunk.
        std::vector<std::uint8_t> bytes = original;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = i == 3 ? 0x7F : 0xFF;
        if (setChunk(0, bytes) == 0)
            EXPECT_EQ(chunk(0), original) << "length at " << at;
        else
            setChunk(0, original);
    }
    // A null pointer with a positive size, and a negative size with real data, must both be
    // refused.
    EXPECT_EQ(call(effSetChunk, 0, 100, nullptr), 0);
    EXPECT_EQ(call(effSetChunk, 0, -5, const_cast<std::uint8_t*>(original.data())), 0);
}

TEST_F(PluginAbi, ProcessBlocksAreSilentWhateverTheHostTime)
{
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        bool available;
        double samplePos, sampleRate, ppqPos, tempo;
        std::int32_t numerator, denominator;
    };
    // Each row becomes the time info the host reports. The rows range from no time info at all to
    // NaN, infinite, negative and huge values. The flags below claim every field is valid, even
    // for the garbage rows.
    const Row rows[] = {
        {"no time info", false, 0, 0, 0, 0, 0, 0},
        {"all zero", true, 0, 0, 0, 0, 0, 0},
        {"ordinary", true, 1024, 44100, 2.5, 120, 4, 4},
        {"not a number", true, kNan, kNan, kNan, kNan, 4, 4},
        {"infinite", true, kInf, kInf, -kInf, kInf, 4, 4},
        {"negative", true, -1e12, -44100, -1e300, -120, -3, -8},
        {"huge", true, 1e300, 1e300, 1e300, 1e300, 1 << 30, 1 << 30},
    };
    for (const Row& row : rows) {
        HostAnswers& answers = hostAnswers();
        answers.timeAvailable = row.available;
        // Clearing the whole record first means fields not set from the row are zero and not left
        // over from the previous row.
        answers.time = {};
        answers.time.samplePos = row.samplePos;
        answers.time.sampleRate = row.sampleRate;
        answers.time.ppqPos = row.ppqPos;
        answers.time.tempo = row.tempo;
        answers.time.timeSigNumerator = row.numerator;
        answers.time.timeSigDenominator = row.denominator;
        answers.time.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
        for (std::int32_t frames : {0, 1, 64, 4096}) {
            // There is one more sample than the largest block, all set to 1.0. That lets the test
            // see both untouched output and any write past the frame count.
            std::vector<float> left(4097, 1.0f), right(4097, 1.0f);
            float* outputs[] = {left.data(), right.data()};
            effect_->process(effect_, nullptr, outputs, frames);
            // Only left[0] is checked after process. With zero frames, this and the past-n check
            // are the only assertions for that block.
            EXPECT_EQ(left[0], 1.0f) << "accumulating leaves the buffers: " << row.what;
            effect_->processReplacing(effect_, nullptr, outputs, frames);
            for (std::int32_t i = 0; i < frames; ++i)
                ASSERT_EQ(left[static_cast<std::size_t>(i)] + right[static_cast<std::size_t>(i)], 0.0f) << row.what;
            EXPECT_EQ(left[static_cast<std::size_t>(frames)], 1.0f) << "nothing past n";
        }
    }
}

TEST(PluginLibrary, ExportsOnlyTheTwoEntryPoints)
{
    // nm -D --defined-only lists the symbols the library defines in its dynamic table, one per
    // line, with the name last.
    const CommandResult nm = runCommand("nm -D --defined-only " + shellQuote(PTX_PLUGIN_PATH));
    ASSERT_EQ(nm.exitCode, 0) << nm.output;
    std::set<std::string> names;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);)
        if (auto space = line.rfind(' '); space != std::string::npos)
            names.insert(line.substr(space + 1));
    // The set must be exactly these two names, so any other exported symbol fails the test.
    EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main"}));
}

TEST(PluginLibrary, MainAndVSTPluginMainAreTheSameEntry)
{
    useProfile("abi-", "plugin_abi_tests");
    LoadedPlugin library(PTX_PLUGIN_PATH);
    ASSERT_NE(library.handle(), nullptr) << library.error();
    for (const char* name : {"main", "VSTPluginMain"}) {
        // Each entry builds its own instance. Each one is closed right away, so the two never
        // overlap.
        AEffect* effect = library.entry(name)(&testHostCallback);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_EQ(effect->uniqueID, fourCC("VPtx"));
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    }
}

TEST(PluginLibrary, HostWithoutVersionGetsNothing)
{
    useProfile("abi-", "plugin_abi_tests");
    hostAnswers() = HostAnswers{};
    // A host that reports version 0 must get a null effect from the entry point.
    hostAnswers().version = 0;
    LoadedPlugin library(PTX_PLUGIN_PATH);
    ASSERT_NE(library.handle(), nullptr) << library.error();
    EXPECT_EQ(library.entry("VSTPluginMain")(&testHostCallback), nullptr);
    // The defaults are restored because this test sits outside the fixture, and it is the
    // fixture's SetUp that resets them.
    hostAnswers() = HostAnswers{};
}

} // namespace
} // namespace ptx::test
