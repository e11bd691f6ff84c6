// The knob block and knob files: masks, clamping, skipping what a reader
// does not know, preset-name entries, hostile input.

#include "knobs/KnobBlock.h"
#include "knobs/KnobFiles.h"
#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"
#include "tests/knobs/KnobFileFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace ptx;
using namespace ptx::test;

namespace {

// Each test gets a catalogue of its own built from the table rows, with a preset store on it and a
// KnobSet wired to that store. The KnobSet{catalog} sources built inside the tests have no preset
// store.
class KnobBlockTest : public testing::Test {
protected:
    KnobCatalog catalog{knobTableRows(), knobTableShortNames()};
    PresetRegistryStore presets{catalog};
    KnobSet knobs{catalog, &presets};

    // Serialises from under mask into a fresh byte buffer.
    std::vector<std::uint8_t> write(const KnobSet& from, std::uint32_t mask)
    {
        ByteArrayStream out;
        writeKnobBlock(out, from, mask);
        return out.bytes();
    }
    // Reads into the fixture's knobs. A StreamError is passed on to the caller.
    void read(const std::vector<std::uint8_t>& bytes, std::uint32_t mask)
    {
        MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
        readKnobBlock(in, knobs, mask);
    }
};

// Counts the rows takesPart admits under mask, which is the entry count a written block must
// declare in its second int32.
int knobsUnder(const KnobCatalog& catalog, std::uint32_t mask)
{
    int n = 0;
    for (const KnobInfo& info : catalog.rows())
        n += takesPart(info, mask) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(KnobBlockTest, RoundTripGivesIdenticalBytesUnderEveryMask)
{
    KnobSet source{catalog};
    source.setValue(kTranspose, -12);
    source.setValue(kLowestNote, 40);
    source.setValue(kSplitPoint, 50);
    source.setValue(kAudition, 0);
    source.setText(kUserPreset, "my set", false);
    // Writing, reading back and writing again must give the same bytes under every mask. That
    // holds only if each entry written is one the reader accepts under the same mask.
    for (std::uint32_t mask : {KnobMask::Song, KnobMask::LastState, KnobMask::Globals, KnobMask::UserDefaults,
             KnobMask::FactoryDefaults}) {
        const std::vector<std::uint8_t> bytes = write(source, mask);
        KnobSet copy{catalog};
        MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
        readKnobBlock(in, copy, mask);
        EXPECT_EQ(write(copy, mask), bytes) << std::hex << mask;
        EXPECT_EQ(in.position(), bytes.size());
        // The header is version 1, then the entry count.
        MemoryByteStream header(bytes);
        EXPECT_EQ(header.readInt32(), 1);
        EXPECT_EQ(header.readInt32(), knobsUnder(catalog, mask)) << std::hex << mask;
    }
    // Preset names take part only with the preset-name bit.
    EXPECT_TRUE(takesPart(catalog.info(kUserPreset), KnobMask::LastState));
    EXPECT_FALSE(takesPart(catalog.info(kUserPreset), KnobMask::FactoryDefaults));
}

TEST_F(KnobBlockTest, NumbersAreClampedAndCountedAsASet)
{
    const std::int32_t before = knobs.changeCount();
    // Transpose and velocity-plus both range over -127..127, so 400 is clamped to 127 and -999 to
    // -127. The change counter goes up by one per knob changed, 2 here.
    read(BlockBuilder(2).number("CBkp", 400).number("CBvp", -999).bytes(), KnobMask::LastState);
    EXPECT_EQ(knobs.value(kTranspose), 127);
    EXPECT_EQ(knobs.value(kVelocityPlus), -127);
    EXPECT_EQ(knobs.changeCount(), before + 2);
}

TEST_F(KnobBlockTest, KnobsOutsideTheReadingMaskAreIgnored)
{
    KnobSet source{catalog};
    source.setValue(kTranspose, 5);   // instance
    source.setValue(kLowestNote, 50); // global and song
    // Transpose is written under Song and taken under LastState. Lowest note is written too, but
    // LastState does not take it, so it keeps its default of 36.
    read(write(source, KnobMask::Song), KnobMask::LastState);
    EXPECT_EQ(knobs.value(kTranspose), 5);
    EXPECT_EQ(knobs.value(kLowestNote), 36);
}

TEST_F(KnobBlockTest, UnknownCodesAndMismatchedKindsAreSkippedValueByValue)
{
    // The declared count of 6 matches the six entries. CBvp still ends at 9 after the skipped
    // entries, which shows that each skipped value is read past by its kind alone. The later CBkp
    // text entry leaves the earlier number 7 in place.
    read(BlockBuilder(6)
             .text("zzzz", "from a newer table", 3)
             .number("CBkp", 7)
             .text("CBkp", "a text for a number", 3)
             .number("USER", 5, 0 /* a number for a preset name */)
             .number("qqqq", 1, 1)
             .number("CBvp", 9)
             .bytes(),
        KnobMask::Song);
    EXPECT_EQ(knobs.value(kTranspose), 7);
    EXPECT_EQ(knobs.value(kVelocityPlus), 9);
    // A number entry under the preset-name code is skipped, so no name is set.
    EXPECT_FALSE(knobs.text(kUserPreset));
}

TEST_F(KnobBlockTest, APresetNameEntryAppliesItsPresetOrResetsTheGroup)
{
    knobs.setValue(kLowestNote, 40);
    // The keyboard group's preset "low" records lowest note 40. Moving the note to 60 afterwards
    // shows that reading the name restores the preset's value.
    presets.find(fourCC("KBRD"))->savePreset("low", knobs);
    knobs.setValue(kLowestNote, 60);

    read(BlockBuilder(1).text("KBRD", "low").bytes(), KnobMask::LastState);
    EXPECT_EQ(knobs.text(kKeyboardPreset), "low");
    EXPECT_EQ(knobs.value(kLowestNote), 40);

    // An empty name clears the group's preset name and puts its knobs back to their defaults, 36
    // for lowest note.
    read(BlockBuilder(1).text("KBRD", "").bytes(), KnobMask::LastState);
    EXPECT_FALSE(knobs.text(kKeyboardPreset));
    EXPECT_EQ(knobs.value(kLowestNote), 36);
}

TEST_F(KnobBlockTest, DamagedBlocksFailWithAStreamErrorKeepingWhatWasRead)
{
    auto truncated = BlockBuilder(3).number("CBkp", 3).number("CBvp", 4).bytes();
    // Three entries are declared but only two are written, 8+9+9 = 26 bytes; cutting 2 breaks the
    // second value, while the first stays whole.
    truncated.resize(truncated.size() - 2);
    auto hugeText = BlockBuilder(2).number("CBkp", 3).bytes();
    for (std::uint8_t b : {0x52, 0x45, 0x53, 0x55, 0x02, 0x00, 0x00, 0x10, 0x00}) // "RESU" is 'USER', then 1 MiB
        hugeText.push_back(b);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Each case must throw StreamError rather than crash or read past the end.
    const Case cases[] = {
        {"short header", {1, 0, 0}},
        {"unknown version", BlockBuilder(0, 2).bytes()},
        {"negative count", BlockBuilder(-1).bytes()},
        {"huge count", BlockBuilder(0x7FFFFFFF).number("CBkp", 3).bytes()},
        {"unknown kind", BlockBuilder(2).number("CBkp", 3).number("CBvp", 4, 9).bytes()},
        {"text too long", hugeText},
        {"truncated value", truncated},
    };
    for (const Case& c : cases) {
        KnobSet fresh{catalog};
        MemoryByteStream in{std::span<const std::uint8_t>(c.bytes)};
        EXPECT_THROW(readKnobBlock(in, fresh, KnobMask::Song), StreamError) << c.what;
        // The header is 8 bytes and a number entry is 4+1+4 = 9, so a block longer than 17 bytes
        // holds the whole first CBkp entry, and its value 3 must survive the later failure.
        if (c.bytes.size() > 17) { // the first entry was whole
            EXPECT_EQ(fresh.value(kTranspose), 3) << c.what;
        }
    }
}

TEST_F(KnobBlockTest, RandomAndTruncatedInputNeverCrashes)
{
    KnobSet source{catalog};
    source.setText(kUserPreset, "name", false);
    const std::vector<std::uint8_t> valid = write(source, KnobMask::Song);
    // A fixed seed makes the 300 rounds the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bytes = valid;
        // The length runs from 0 to the whole block, then up to 3 bytes are overwritten. Whatever
        // the reader makes of the result, each number knob must end inside its range.
        bytes.resize(std::size_t(random()) % (valid.size() + 1));
        for (int flips = int(random() % 4); flips > 0 && !bytes.empty(); --flips)
            bytes[random() % bytes.size()] = std::uint8_t(random());
        KnobSet target{catalog, &presets};
        MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
        try {
            readKnobBlock(in, target, KnobMask::Song);
        } catch (const StreamError&) {
        }
        for (const KnobInfo& info : catalog.rows()) {
            if (!isTextKind(info.kind)) {
                ASSERT_EQ(target.value(info.index), clampToRange(info, target.value(info.index)));
            }
        }
    }
}

TEST_F(KnobBlockTest, KnobFilesReadQuietlyAndKeepPreviousValues)
{
    const auto dir = freshFolder("knob_files");
    KnobSet source{catalog};
    source.setValue(kTranspose, 11);
    source.setValue(kVelocityPlus, 22);
    ASSERT_TRUE(saveKnobFile(dir / "a.vnk", source, KnobMask::LastState));

    knobs.setValue(kTranspose, -1);
    knobs.setValue(kVelocityPlus, -2);
    std::string error;
    // A missing file fails without an error text, while damaged files below report their name.
    EXPECT_FALSE(loadKnobFile(dir / "missing.vnk", knobs, KnobMask::LastState, &error));
    EXPECT_EQ(error, "");
    writeBytes(dir / "empty.vnk", {});
    // An empty file fails and leaves transpose at -1.
    EXPECT_FALSE(loadKnobFile(dir / "empty.vnk", knobs, KnobMask::LastState, &error));
    EXPECT_EQ(knobs.value(kTranspose), -1);

    // Cut at any byte, inside the second value too: an error, and every Knob
    // as it was (the saved form before and after is the same).
    const auto bytes = BlockBuilder(2).number("CBkp", 11).number("CBvp", 22).bytes();
    const auto whole = fileBytes(dir / "a.vnk");
    const auto savedForm = [&] {
        ByteArrayStream out;
        writeKnobBlock(out, knobs, KnobMask::LastState);
        return out.takeBytes();
    };
    const auto before = savedForm();
    // Both the hand-built block and the saved file are cut at every length from 1 byte to one
    // short of whole. Comparing the whole LastState form before and after shows that a failed file
    // load changes no knob, unlike readKnobBlock, which keeps the entries it got through.
    for (const auto* file : {&bytes, &whole}) {
        for (std::size_t cut = 1; cut < file->size(); ++cut) {
            writeBytes(dir / "cut.vnk", std::vector<std::uint8_t>(file->begin(), file->begin() + std::ptrdiff_t(cut)));
            EXPECT_FALSE(loadKnobFile(dir / "cut.vnk", knobs, KnobMask::LastState, &error)) << cut;
            EXPECT_NE(error.find("cut.vnk"), std::string::npos) << error;
            ASSERT_EQ(savedForm(), before) << "cut at " << cut;
        }
    }
    EXPECT_EQ(knobs.value(kTranspose), -1);

    EXPECT_TRUE(loadKnobFile(dir / "a.vnk", knobs, KnobMask::LastState));
    EXPECT_EQ(knobs.value(kVelocityPlus), 22);

    // A folder in the file's place makes the save fail, and the error names the path.
    std::filesystem::create_directories(dir / "folder.vnk");
    EXPECT_FALSE(saveKnobFile(dir / "folder.vnk", source, KnobMask::LastState, &error));
    EXPECT_NE(error.find("folder.vnk"), std::string::npos) << error;
}

TEST_F(KnobBlockTest, AnOverlongTextIsCutSoTheBlockStaysReadable)
{
    KnobSet source{catalog};
    source.setText(kUserPreset, std::string(kMaxKnobTextLength + 10, 'n'), false);
    KnobSet copy{catalog};
    const std::vector<std::uint8_t> bytes = write(source, KnobMask::LastState);
    MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
    ASSERT_NO_THROW(readKnobBlock(in, copy, KnobMask::LastState));
    // The writer stores at most kMaxKnobTextLength characters, so the reader accepts the block and
    // gets a name cut to that length.
    EXPECT_EQ(copy.text(kUserPreset)->size(), kMaxKnobTextLength);
}
