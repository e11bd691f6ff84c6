// Preset libraries and the presets file: order, the preset commands, the
// file with its backup, unknown groups and hostile input.

#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"
#include "tests/knobs/KnobFileFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace ptx;
using namespace ptx::test;

namespace {

// Each test gets a fresh catalog, a registry built on it, and a KnobSet wired to that registry.
// Members are initialized in the order they are declared, and each one uses those above it.
// keyboard and user dereference find directly, so the KBRD and USER libraries must exist.
class PresetStoreTest : public testing::Test {
protected:
    KnobCatalog catalog{knobTableRows(), knobTableShortNames()};
    PresetRegistryStore registry{catalog};
    KnobSet knobs{catalog, &registry};
    PresetStore& keyboard = *registry.find(fourCC("KBRD"));
    PresetStore& user = *registry.find(fourCC("USER"));
};

// Turns the registry into bytes in memory, so the tests can compare it with the file on disk or
// with another registry.
std::vector<std::uint8_t> fileOf(const PresetRegistryStore& registry)
{
    ByteArrayStream out;
    registry.write(out);
    return out.bytes();
}

} // namespace

TEST_F(PresetStoreTest, LibrariesAreTheFourGroupsInRegistryOrder)
{
    std::vector<std::string> codes;
    for (const PresetStore& library : registry.libraries())
        codes.push_back(fourCCText(library.code()));
    EXPECT_EQ(codes, (std::vector<std::string>{"CHRT", "KBRD", "USER", "MSTR"}));
    // A group code that has no library of its own gives null.
    EXPECT_EQ(registry.libraryForGroup(fourCC("FKBD")), nullptr);

    const KnobGroup& userGroup = user.group();
    const KnobGroup& masterGroup = registry.find(fourCC("MSTR"))->group();
    EXPECT_GE(userGroup.position(kTranspose), 0);
    EXPECT_EQ(userGroup.position(kUserPreset), -1) << "preset names are no members";
    EXPECT_EQ(userGroup.position(kLowestNote), -1);
    EXPECT_GE(masterGroup.position(kSplitPoint), 0);
    // The group lists its members in catalog row order.
    EXPECT_TRUE(std::is_sorted(userGroup.indexes().begin(), userGroup.indexes().end(),
        [&](int a, int b) { return catalog.rowOfIndex(a) < catalog.rowOfIndex(b); }));
}

TEST_F(PresetStoreTest, NamesSortByteWiseShorterFirst)
{
    for (const char* name : {"b", "ab", "\xC3\xA9t\xC3\xA9", "a", "B"})
        keyboard.savePreset(name, knobs);
    // Byte order puts "B" (0x42) before "a" (0x61), puts "a" before "ab" because it is a prefix,
    // and puts the UTF-8 name last because its first byte is 0xC3.
    EXPECT_EQ(keyboard.names(), (std::vector<std::string>{"B", "a", "ab", "b", "\xC3\xA9t\xC3\xA9"}));
}

TEST_F(PresetStoreTest, SaveApplyEqualsDelete)
{
    std::vector<std::uint32_t> told;
    // Records the library code of every change; the returned id is used later to remove the
    // listener.
    const int id = registry.addAllChangedListener([&](std::uint32_t code) { told.push_back(code); });

    knobs.setValue(kLowestNote, 40);
    keyboard.savePreset("low", knobs);
    knobs.setValue(kLowestNote, 45);
    keyboard.savePreset("low", knobs); // replaces
    EXPECT_EQ(keyboard.names(), std::vector<std::string>{"low"});
    EXPECT_TRUE(keyboard.equalsPreset("low", knobs));

    knobs.setValue(kLowestNote, 60);
    EXPECT_FALSE(keyboard.equalsPreset("low", knobs));
    keyboard.applyPreset(knobs, "low");
    EXPECT_EQ(knobs.value(kLowestNote), 45);
    // Applying an unknown name changes no knob.
    keyboard.applyPreset(knobs, "nothing such");
    EXPECT_EQ(knobs.value(kLowestNote), 45);

    // Through the preset-name Knob, as the panel's combo box does it.
    knobs.setValue(kLowestNote, 70);
    // Setting the preset-name knob's text applies that preset.
    knobs.setText(kKeyboardPreset, "low");
    EXPECT_EQ(knobs.value(kLowestNote), 45);

    EXPECT_FALSE(keyboard.deletePreset("other"));
    // The two saves count as changes; a failed delete does not.
    EXPECT_EQ(keyboard.changeCount(), 2);
    EXPECT_TRUE(keyboard.deletePreset("low"));
    EXPECT_EQ(keyboard.find("low"), nullptr);
    EXPECT_EQ(keyboard.changeCount(), 3);
    // Three changes, and each one is reported with the keyboard library's code.
    EXPECT_EQ(told, std::vector<std::uint32_t>(3, fourCC("KBRD")));

    registry.removeAllChangedListener(id);
    keyboard.savePreset("again", knobs);
    // After the listener is removed, the fourth change reaches it no more.
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(PresetStoreTest, QuestionsShowTheNameCutTo254Bytes)
{
    EXPECT_EQ(replacePresetQuestion("Warm"), "Are you sure you want to replace preset \"Warm\"?");
    EXPECT_EQ(deletePresetQuestion("Warm"), "Are you sure you want to delete preset \"Warm\"?");
    const std::string longName(300, 'x');
    // A 300-byte name is shown cut to its first 254 bytes.
    EXPECT_EQ(replacePresetQuestion(longName),
        "Are you sure you want to replace preset \"" + std::string(254, 'x') + "\"?");
    // A cut never splits a character: 253 bytes, then a two-byte one.
    const std::string accented = std::string(253, 'x') + "\xC3\xA9" + "yyy";
    EXPECT_EQ(deletePresetQuestion(accented),
        "Are you sure you want to delete preset \"" + std::string(253, 'x') + "\"?");
}

TEST_F(PresetStoreTest, PresetsFileRoundTripsAndKeepsABackup)
{
    const auto dir = freshFolder("presets_file");
    const auto path = dir / "Presets.vnp";
    EXPECT_TRUE(registry.load(path)); // missing: nothing to read, no error
    knobs.setValue(kLowestNote, 40);
    keyboard.savePreset("low", knobs); // writes the file at once
    ASSERT_TRUE(std::filesystem::exists(path));
    // On the first write there is no earlier file, so no backup is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "Presets.bak"));
    const auto firstFile = fileBytes(path);

    knobs.setValue(kTranspose, -5);
    knobs.setText(kUserPreset, "x", false);
    user.savePreset("transposed", knobs);
    // The backup holds the file as it was before this save, and the new file matches write's
    // output byte for byte.
    EXPECT_EQ(fileBytes(dir / "Presets.bak"), firstFile);
    EXPECT_EQ(fileBytes(path), fileOf(registry));

    PresetRegistryStore reread{catalog};
    EXPECT_TRUE(reread.load(path));
    EXPECT_EQ(fileOf(reread), fileOf(registry));
    KnobSet other{catalog, &reread};
    // The preset name is looked up in the reread registry, so this proves that the loaded preset
    // carries its values.
    other.setText(kUserPreset, "transposed");
    EXPECT_EQ(other.value(kTranspose), -5);

    // Nothing changed since the load: no write.
    const auto stamp = std::filesystem::last_write_time(path);
    // The file's time is set back an hour. Any rewrite would move it, so a true result with the
    // time left untouched shows that nothing was written.
    std::filesystem::last_write_time(path, stamp - std::chrono::hours(1));
    EXPECT_TRUE(reread.saveIfChanged());
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp - std::chrono::hours(1));
}

TEST_F(PresetStoreTest, UnknownGroupsAndMembersAreSkipped)
{
    ByteArrayStream file;
    file.writeInt32(1);
    file.writeUInt32(fourCC("ZZZZ")); // a group of a newer version, with one preset
    file.writeInt32(1);
    file.writeInt32(2);
    file.writeUInt32(fourCC("aaaa"));
    file.writeUInt8(3);
    file.writeUInt32(fourCC("bbbb"));
    file.writeUInt8(0);
    file.writeInt32(1);
    file.writeText("p");
    file.writeText("text");
    file.writeInt32(5);
    file.writeUInt32(fourCC("KBRD")); // members: one unknown, 'KBDl' out of range
    file.writeInt32(1);
    file.writeInt32(2);
    file.writeUInt32(fourCC("zzzz"));
    file.writeUInt8(0);
    file.writeUInt32(fourCC("KBDl"));
    file.writeUInt8(0);
    file.writeInt32(1);
    file.writeText("high");
    file.writeInt32(99);
    file.writeInt32(500);
    file.writeInt32(0);
    MemoryByteStream in(file.bytes());
    // The whole ZZZZ group and its preset are skipped, yet the KBRD preset after it is still read.
    registry.read(in);
    ASSERT_NE(keyboard.find("high"), nullptr);
    keyboard.applyPreset(knobs, "high");
    // The file holds 99 and 500 for the two members, yet the knob reads 127, so a stored value out
    // of range is not used as it stands.
    EXPECT_EQ(knobs.value(kLowestNote), 127);
    EXPECT_EQ(knobs.value(64), 96) << "a member the file lacks keeps its default";
    EXPECT_EQ(registry.changeCount(), 0) << "reading is no change";
}

TEST_F(PresetStoreTest, HostilePresetsFilesNeverCrash)
{
    knobs.setValue(kLowestNote, 40);
    keyboard.savePreset("one", knobs);
    user.savePreset("two", knobs);
    const std::vector<std::uint8_t> valid = fileOf(registry);

    // Cut anywhere (a spread of places and the very end): an error, and no
    // preset is left half read.
    std::vector<std::size_t> cuts{valid.size() - 4, valid.size() - 1};
    // The step 1 + size/150 spreads about 150 cuts across the file; for a 600-byte file it is 5.
    for (std::size_t cut = 0; cut < valid.size(); cut += 1 + valid.size() / 150)
        cuts.push_back(cut);
    for (std::size_t cut : cuts) {
        PresetRegistryStore target{catalog};
        MemoryByteStream in(std::span(valid.data(), cut));
        EXPECT_THROW(target.read(in), StreamError) << cut;
        const Preset* one = target.find(fourCC("KBRD"))->find("one");
        // A preset that was read must carry its full value, never a half-read one.
        if (one != nullptr) {
            EXPECT_EQ(one->values[0].number, 40) << cut;
        }
        if (cut == valid.size() - 4) { // only the end marker is missing
            EXPECT_NE(target.find(fourCC("USER"))->find("two"), nullptr);
        }
    }
    // Bytes changed at random: refused, or read into a store that writes
    // itself out and reads back to the same bytes (nothing half-formed).
    std::mt19937 random(11);
    int loaded = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> bytes = valid;
        // The fixed seed makes each run repeat. One to four random bytes are overwritten with
        // random values.
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            bytes[random() % bytes.size()] = std::uint8_t(random());
        PresetRegistryStore target{catalog};
        MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
        try {
            target.read(in);
        } catch (const StreamError&) {
            continue;
        }
        ++loaded;
        const std::vector<std::uint8_t> written = fileOf(target);
        PresetRegistryStore back{catalog};
        MemoryByteStream again{std::span<const std::uint8_t>(written)};
        ASSERT_NO_THROW(back.read(again)) << round;
        // A store that accepted damaged bytes must write out a file that reads back to the very
        // same bytes.
        EXPECT_EQ(fileOf(back), written) << round;
    }
    // At least one damaged file must load, or the round-trip check above never runs.
    EXPECT_GT(loaded, 0);
    const auto dir = freshFolder("presets_hostile");
    auto damaged = valid;
    damaged.resize(valid.size() / 2);
    writeBytes(dir / "Presets.vnp", damaged);
    PresetRegistryStore target{catalog};
    std::string error;
    // A truncated file on disk makes load return false, with an error text that names the file.
    EXPECT_FALSE(target.load(dir / "Presets.vnp", &error));
    EXPECT_NE(error.find("Presets.vnp"), std::string::npos);
}
