// One instance's knob persistence over real files: the opening sequence,
// saving only what moved, the last-state files shared by instances, and the
// factory folder that is never written.

#include "knobs/KnobFiles.h"
#include "knobs/KnobSet.h"
#include "knobs/KnobStore.h"
#include "knobs/PresetRegistryStore.h"
#include "tests/knobs/KnobFileFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace ptx;
using namespace ptx::test;
namespace fs = std::filesystem;

namespace {

// Stands in for the song engine's chart: counts its changes, writes a
// one-line file, records what it was asked to do.
class FakeChart final : public LastChartFile {
public:
    // Set by a test to make the chart look moved; chartChangeCount reports it, and raising it from
    // 0 to 4 is what makes the next saveLastState write the last chart.
    std::int32_t changes = 0;
    // Counts loadLastChart calls: it stays 0 while no last-chart file exists and rises once a
    // later instance opens after one was written.
    int loads = 0;
    int saves = 0;
    // Each call counts itself and then reports success, since the incremented count is at least 1.
    bool loadLastChart(const fs::path&) override { return ++loads > 0; }
    // Writes a one-byte file at the given path so that the tests can see it appear and see the
    // last close remove it.
    bool saveLastChart(const fs::path& path) override
    {
        ++saves;
        writeBytes(path, {'c'});
        return true;
    }
    // Reports the count the test set, so the store's idea of whether the chart moved is driven
    // from outside.
    std::int32_t chartChangeCount() const override { return changes; }
};

// Every test gets its own catalogue and its own folder named after the test, since opening can
// turn factory values into catalogue defaults and files left by one test would change what the
// next one loads.
class KnobStoreTest : public testing::Test {
protected:
    KnobCatalog catalog{knobTableRows(), knobTableShortNames()};
    PresetRegistryStore registry{catalog};
    fs::path root = freshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    KnobFolders folders{root / "factory", root / "user"};

    // Both folders must exist before a test writes its hand-made files into them or a store saves
    // there.
    void SetUp() override
    {
        fs::create_directories(folders.factoryDir);
        fs::create_directories(folders.userDir);
    }

    // Every file of the user folder with its modification time, made old
    // first so that any rewrite shows.
    std::map<std::string, fs::file_time_type> ageUserFiles()
    {
        std::map<std::string, fs::file_time_type> stamps;
        for (const auto& entry : fs::directory_iterator(folders.userDir)) {
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            // The stamp is read back from the file rather than taken from the time just set, so a
            // filesystem that rounds times still compares equal later.
            stamps[entry.path().filename().string()] = fs::last_write_time(entry.path());
        }
        return stamps;
    }
    // Reads the stamps as they are, without ageing; an empty map means the user folder holds no
    // file at all.
    std::map<std::string, fs::file_time_type> userFiles()
    {
        std::map<std::string, fs::file_time_type> stamps;
        for (const auto& entry : fs::directory_iterator(folders.userDir))
            stamps[entry.path().filename().string()] = fs::last_write_time(entry.path());
        return stamps;
    }
};

} // namespace

TEST_F(KnobStoreTest, OpeningLoadsTheFilesInOrderUnderTheirMasks)
{
    // Hand-made files: each lists the Knobs it wants to show, including ones
    // its mask must drop.
    const auto block = [](std::int32_t transpose, std::int32_t velocity, std::int32_t lowest, std::int32_t split,
                           std::int32_t audition) {
        // The count passed to BlockBuilder matches the number of entries that follow, here five.
        return BlockBuilder(5)
            .number("CBkp", transpose)
            .number("CBvp", velocity)
            .number("KBDl", lowest)
            .number("KBDs", split)
            .number("AU__", audition)
            .bytes();
    };
    // The factory defaults give transpose 1, velocity 2, lowest 40, split 3 and audition 0; each
    // later file may override only the Knobs its mask keeps.
    writeBytes(folders.factoryDir / "Defaults.vnk", block(1, 2, 40, 3, 0));
    writeBytes(folders.userDir / "UserDefaults.vnk", BlockBuilder(1).number("CBvp", 20).bytes());
    writeBytes(folders.userDir / "LastKnobs.vnk", BlockBuilder(2).number("CBkp", 10).number("KBDl", 50).bytes());
    // The globals file also offers instance values (-1, -2) and split 99; the expectations below
    // show all three dropped while lowest 55 and audition 1 are kept.
    writeBytes(folders.userDir / "Globals.vnk", block(-1, -2, 55, 99, 1));

    KnobSet knobs{catalog};
    KnobStore store{knobs, folders, &registry};
    store.open();
    const std::pair<int, std::int32_t> expected[] = {
        {kTranspose, 10},    // last knobs over the defaults
        {kVelocityPlus, 20}, // user defaults; globals hold no instance Knob
        {kLowestNote, 55},   // last knobs hold no global Knob, globals do
        {kSplitPoint, 3},    // defaults only
        {kAudition, 1},      // globals over the defaults
    };
    for (const auto& [index, value] : expected)
        EXPECT_EQ(knobs.value(index), value) << index;
    EXPECT_EQ(catalog.info(kTranspose).defaultValue, 1) << "the factory defaults become the defaults";
    EXPECT_EQ(catalog.info(kVelocityPlus).defaultValue, 2) << "the user defaults do not";
    // An empty error string means every file was read without complaint.
    EXPECT_EQ(store.lastError(), "");
    // Opening also points the preset registry at the presets file in the user folder.
    EXPECT_EQ(registry.path(), folders.userDir / "Presets.vnp");
}

TEST_F(KnobStoreTest, TheUserFoldersDefaultsReplaceTheFactoryOnes)
{
    // Both folders hold a Defaults.vnk; the factory one sets velocity 2, which must not show after
    // opening.
    writeBytes(folders.factoryDir / "Defaults.vnk", BlockBuilder(2).number("CBkp", 1).number("CBvp", 2).bytes());
    writeBytes(folders.userDir / "Defaults.vnk", BlockBuilder(1).number("CBkp", 7).bytes());
    KnobSet knobs{catalog};
    KnobStore store{knobs, folders};
    store.open();
    EXPECT_EQ(knobs.value(kTranspose), 7);
    EXPECT_EQ(knobs.value(kVelocityPlus), 0) << "the factory file is not read at all";
}

TEST_F(KnobStoreTest, SavingWritesOnlyWhatMovedAndClosingUnchangedWritesNothing)
{
    FakeChart chart;
    KnobSet first{catalog};
    KnobStore a{first, folders, &registry, &chart};
    a.open();
    EXPECT_EQ(chart.loads, 0) << "no last chart yet";
    // Nothing has moved since opening, so saving succeeds and writes no file.
    EXPECT_TRUE(a.saveLastState());
    EXPECT_TRUE(userFiles().empty()) << "nothing changed, nothing written";

    first.setValue(kTranspose, 3); // an instance Knob: the globals did not move
    a.saveLastState();
    EXPECT_EQ(userFiles().size(), 1u);
    EXPECT_TRUE(fs::exists(folders.userDir / "LastKnobs.vnk"));

    first.setValue(kAudition, 0); // a global Knob moves both counts
    // Raising the chart's count from 0 makes this save write the last chart too, exactly once.
    chart.changes = 4;
    a.saveLastState();
    EXPECT_TRUE(fs::exists(folders.userDir / "Globals.vnk"));
    EXPECT_TRUE(fs::exists(folders.userDir / "LastChart.vnc"));
    EXPECT_EQ(chart.saves, 1);

    // A second instance starts from the state the first left, and closing it
    // unchanged rewrites nothing.
    const auto before = ageUserFiles();
    // The second store reads the last-state files the first one wrote, and the chart file now
    // present makes it call loadLastChart.
    KnobSet second{catalog};
    KnobStore b{second, folders, &registry, &chart};
    b.open();
    EXPECT_EQ(second.value(kTranspose), 3);
    EXPECT_EQ(chart.loads, 1);
    // Two stores are open on this folder; the spelling with a trailing '.' counts the same stores.
    EXPECT_EQ(KnobStore::openInstances(folders.userDir / "."), 2);
    // Nothing changed in the second set, so closing writes no file and keeps the chart's save
    // count at 1.
    b.close();
    EXPECT_EQ(userFiles(), before);
    EXPECT_EQ(chart.saves, 1);

    // The last instance to close removes the last-state files, not the globals.
    a.close();
    // Closing an already closed store again must leave the count at 0.
    a.close();
    EXPECT_EQ(KnobStore::openInstances(folders.userDir), 0);
    EXPECT_FALSE(fs::exists(folders.userDir / "LastKnobs.vnk"));
    EXPECT_FALSE(fs::exists(folders.userDir / "LastChart.vnc"));
    EXPECT_TRUE(fs::exists(folders.userDir / "Globals.vnk"));
}

TEST_F(KnobStoreTest, APresetsFileThatFailedToWriteIsSavedWithTheLastState)
{
    KnobSet knobs{catalog};
    KnobStore store{knobs, folders, &registry};
    store.open();
    EXPECT_EQ(knobs.presetRegistry(), &registry);
    // A folder at the presets file's path makes the registry's write fail.
    fs::create_directories(folders.userDir / "Presets.vnp"); // in the way
    // Saving a preset writes the presets file at once; here the write fails and the registry keeps
    // an error naming the file.
    registry.find(fourCC("CHRT"))->savePreset("p", knobs);
    EXPECT_NE(registry.lastError().find("Presets.vnp"), std::string::npos) << registry.lastError();
    fs::remove(folders.userDir / "Presets.vnp");
    // With the folder gone, saving the last state also writes the presets file whose write failed
    // before; a fresh registry then finds the preset in it.
    EXPECT_TRUE(store.saveLastState());
    PresetRegistryStore reread{catalog};
    EXPECT_TRUE(reread.load(folders.userDir / "Presets.vnp"));
    EXPECT_NE(reread.find(fourCC("CHRT"))->find("p"), nullptr);
}

TEST_F(KnobStoreTest, UserDefaultsAndResetsSaveTheLastState)
{
    KnobSet knobs{catalog};
    KnobStore store{knobs, folders, &registry};
    store.open();
    knobs.setValue(kTranspose, 12);
    knobs.setValue(kLowestNote, 48);
    registry.find(fourCC("KBRD"))->savePreset("keys", knobs);
    // The preset name is set without applying it, so the values stay as they are and the name is
    // saved with them.
    knobs.setText(kKeyboardPreset, "keys", false);
    EXPECT_TRUE(store.saveUserDefaults());

    knobs.setValue(kTranspose, 0);
    knobs.setValue(kLowestNote, 30);
    // Recalling brings back all three values and also writes them as the last state, which the
    // file load below confirms.
    store.recallUserDefaults();
    EXPECT_EQ(knobs.value(kTranspose), 12);
    EXPECT_EQ(knobs.text(kKeyboardPreset), "keys");
    EXPECT_EQ(knobs.value(kLowestNote), 48);
    KnobSet saved{catalog};
    ASSERT_TRUE(loadKnobFile(folders.userDir / "LastKnobs.vnk", saved, KnobMask::LastState));
    EXPECT_EQ(saved.value(kTranspose), 12);

    // With no factory file in this test, the factory defaults are the table's: transpose 0, no
    // keyboard preset, lowest note 36; the last state is written again.
    store.resetToFactoryDefaults();
    EXPECT_EQ(knobs.value(kTranspose), 0);
    EXPECT_FALSE(knobs.text(kKeyboardPreset));
    EXPECT_EQ(knobs.value(kLowestNote), 36);
    ASSERT_TRUE(loadKnobFile(folders.userDir / "LastKnobs.vnk", saved, KnobMask::LastState));
    EXPECT_EQ(saved.value(kTranspose), 0);
}

TEST_F(KnobStoreTest, FactoryDefaultsAreSavedToTheUserFolderOnly)
{
    writeBytes(folders.factoryDir / "Defaults.vnk", BlockBuilder(1).number("CBkp", 1).bytes());
    const auto factoryBytes = fileBytes(folders.factoryDir / "Defaults.vnk");
    KnobSet knobs{catalog};
    KnobStore store{knobs, folders};
    store.open();
    knobs.setValue(kTranspose, 9);
    // The factory defaults go to the user folder; the factory file's bytes are checked below to be
    // untouched.
    EXPECT_TRUE(store.saveFactoryDefaults());
    store.close();
    EXPECT_EQ(fileBytes(folders.factoryDir / "Defaults.vnk"), factoryBytes);

    // A fresh catalogue shows that the user folder's Defaults.vnk is read on opening and becomes
    // the catalogue's default.
    KnobCatalog fresh{knobTableRows(), knobTableShortNames()};
    KnobSet next{fresh};
    KnobStore reopened{next, folders};
    reopened.open();
    EXPECT_EQ(next.value(kTranspose), 9);
    EXPECT_EQ(fresh.info(kTranspose).defaultValue, 9);
}

TEST_F(KnobStoreTest, AFailedSaveIsReportedAndRetried)
{
    KnobSet knobs{catalog};
    KnobStore store{knobs, folders};
    store.open();
    knobs.setValue(kTranspose, 5);
    fs::create_directories(folders.userDir / "LastKnobs.vnk"); // in the way
    // The save fails and the store's error names the blocked file.
    EXPECT_FALSE(store.saveLastState());
    EXPECT_NE(store.lastError().find("LastKnobs.vnk"), std::string::npos) << store.lastError();
    fs::remove(folders.userDir / "LastKnobs.vnk");
    // The failed save left the transpose change pending, so the retry writes the file.
    EXPECT_TRUE(store.saveLastState());
    EXPECT_TRUE(fs::is_regular_file(folders.userDir / "LastKnobs.vnk"));
}
