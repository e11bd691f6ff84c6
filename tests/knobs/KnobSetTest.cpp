#include "knobs/FourCC.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobGroup.h"
#include "knobs/KnobSet.h"
#include "knobs/KnobTable.h"
#include "knobs/PresetRegistry.h"
#include "tests/support/AllocationCounter.h"
#include "knobs/KnobIndex.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace ptx;

namespace {

constexpr int kTranspose = knobIndex("CBkp");   // -127..127, instance
constexpr int kProgram = knobIndex("CWpr");     // 1..128, table default 0
constexpr int kUserPreset = knobIndex("USER");   // preset name
constexpr int kKeyboardPreset = knobIndex("KBRD"); // preset name
constexpr int kLowestNote = knobIndex("KBDl");  // 0..127, default 36, global and song

// A knob set that records its notifications.
class RecordingKnobSet : public KnobSet {
public:
    using KnobSet::KnobSet;
    std::vector<int> changed;

protected:
    void knobChanged(int index) noexcept override { changed.push_back(index); }
};

// Stands in for the preset libraries: one library, for 'KBRD', whose
// "presets" are recorded and whose reset really resets the keyboard group.
class FakePresets : public PresetRegistry, public PresetLibrary {
public:
    std::vector<std::string> calls;

    PresetLibrary* libraryForGroup(std::uint32_t code) override { return code == fourCC("KBRD") ? this : nullptr; }
    void applyPreset(KnobSet&, std::string_view name) override { calls.push_back("apply " + std::string(name)); }
    void resetGroupToDefaults(KnobSet& knobs) override
    {
        calls.push_back("reset");
        for (int index : KnobGroup::find(fourCC("KBRD"))->indexes())
            knobs.resetToDefault(index);
    }
};

// Every test gets its own catalogue: taking values as defaults changes the
// catalogue's defaults, which must not leak into other tests.
class KnobSetTest : public testing::Test {
protected:
    KnobCatalog catalog{knobTableRows(), knobTableShortNames()};
    FakePresets presets;
    RecordingKnobSet knobs{catalog, &presets};
};

} // namespace

TEST_F(KnobSetTest, StartsAtTheDefaults)
{
    for (const KnobInfo& row : catalog.rows()) {
        EXPECT_EQ(knobs.value(row.index), isTextKind(row.kind) ? 0 : row.defaultValue) << row.index;
        EXPECT_EQ(knobs.runtimeValue(row.index), 0);
    }
    EXPECT_EQ(knobs.value(kProgram), 1); // the table's 0 lies below the range
    EXPECT_EQ(knobs.changeCount(), 0);
    EXPECT_EQ(knobs.globalChangeCount(), 0);
}

TEST_F(KnobSetTest, ValuesAreComparedBeforeTheyAreClamped)
{
    knobs.setValue(kTranspose, 300);
    EXPECT_EQ(knobs.value(kTranspose), 127);
    EXPECT_EQ(knobs.changeCount(), 1);
    EXPECT_EQ(knobs.changed, std::vector<int>{kTranspose});

    knobs.setValue(kTranspose, 300); // 300 differs from the stored 127
    EXPECT_EQ(knobs.changeCount(), 2);
    EXPECT_EQ(knobs.changed, (std::vector<int>{kTranspose, kTranspose}));

    knobs.setValue(kTranspose, 127);
    knobs.setValue(kTranspose, -1000);
    EXPECT_EQ(knobs.value(kTranspose), -127);
    EXPECT_EQ(knobs.changeCount(), 3);
}

TEST_F(KnobSetTest, GlobalChangesAreCountedByStorageClass)
{
    struct Case {
        int index;
        std::int32_t value;
        bool global;
    };
    const Case cases[] = {
        {kLowestNote, 40, true},   // 0x02 global and song
        {79, 0, true},             // 'AU__' 0x04 global
        {kTranspose, 5, false},    // 0x01 instance
        {27, 10, false},           // 'ARpp' 0x08 defaults only
        {856, 3, false},           // 'chmi' never stored
    };
    for (const Case& c : cases) {
        const std::int32_t before = knobs.globalChangeCount();
        knobs.setValue(c.index, c.value);
        EXPECT_EQ(knobs.globalChangeCount() - before, c.global ? 1 : 0) << c.index;
    }
    EXPECT_EQ(knobs.changeCount(), 5);
}

TEST_F(KnobSetTest, TextsChangeOnlyWhenTheyDiffer)
{
    knobs.setText(kUserPreset, std::nullopt);
    knobs.setText(kUserPreset, "A");
    knobs.setText(kUserPreset, "A");
    EXPECT_EQ(knobs.changed, std::vector<int>{kUserPreset});
    EXPECT_EQ(knobs.text(kUserPreset), "A");
    EXPECT_EQ(knobs.value(kUserPreset), 1);

    knobs.setText(kUserPreset, std::string_view("Ab\0cd", 5)); // a text ends at its NUL
    EXPECT_EQ(knobs.text(kUserPreset), "Ab");
    knobs.setText(kUserPreset, "Ab");
    knobs.setText(kUserPreset, std::nullopt);
    EXPECT_EQ(knobs.changed, (std::vector<int>{kUserPreset, kUserPreset, kUserPreset}));
    EXPECT_FALSE(knobs.text(kUserPreset).has_value());
    EXPECT_EQ(knobs.value(kUserPreset), 0);
    EXPECT_TRUE(presets.calls.empty()); // no library for 'USER'
    EXPECT_FALSE(knobs.text(kTranspose).has_value());
}

TEST_F(KnobSetTest, PresetNamesApplyTheirPresetOrResetTheGroup)
{
    knobs.setValue(kLowestNote, 50);
    knobs.setText(kKeyboardPreset, "A");
    knobs.setText(kKeyboardPreset, "A");            // unchanged, but applied again
    knobs.setText(kKeyboardPreset, "B", false);     // changed, not applied
    EXPECT_EQ(presets.calls, (std::vector<std::string>{"apply A", "apply A"}));
    EXPECT_EQ(knobs.value(kLowestNote), 50);

    knobs.setText(kKeyboardPreset, std::nullopt);   // no name: the group goes back to its defaults
    EXPECT_EQ(presets.calls.back(), "reset");
    EXPECT_EQ(knobs.value(kLowestNote), 36);
    EXPECT_FALSE(knobs.text(kKeyboardPreset).has_value());
    EXPECT_EQ(knobs.changed, (std::vector<int>{kLowestNote, kKeyboardPreset, kKeyboardPreset, kKeyboardPreset,
                                 kLowestNote}));

    knobs.setValue(kKeyboardPreset, 0);             // 0 is "no text" for a text Knob
    EXPECT_EQ(presets.calls.size(), 4u);
}

TEST_F(KnobSetTest, ResetAllGivesBackTheValuesTakenAsDefaults)
{
    knobs.setPresetRegistry(nullptr);
    knobs.setValue(kTranspose, -12);
    knobs.setValue(kLowestNote, 48);
    knobs.setValue(84, 3);
    knobs.setText(kUserPreset, "Mine");
    knobs.setRuntimeValue(kTranspose, 99); // runtime values are no defaults
    std::vector<std::int32_t> taken;
    for (const KnobInfo& row : catalog.rows())
        taken.push_back(knobs.value(row.index));

    knobs.takeValuesAsDefaults();
    for (const KnobInfo& row : catalog.rows()) {
        if (isTextKind(row.kind))
            knobs.setText(row.index, "other");
        else
            knobs.setValue(row.index, row.max == row.defaultValue ? row.min : row.max);
    }
    knobs.resetAll();

    for (int n = 0; n < catalog.count(); ++n)
        EXPECT_EQ(knobs.value(catalog.row(n).index), taken[std::size_t(n)]) << catalog.row(n).index;
    EXPECT_EQ(knobs.text(kUserPreset), "Mine");
    EXPECT_FALSE(knobs.text(10).has_value());
    EXPECT_EQ(knobs.runtimeValue(kTranspose), 99);

    const RecordingKnobSet fresh(catalog); // the defaults are the catalogue's, shared by every set
    EXPECT_EQ(fresh.value(kTranspose), -12);
    EXPECT_EQ(fresh.text(kUserPreset), "Mine");
}

TEST_F(KnobSetTest, ResetToAClampedDefaultIsNoChange)
{
    knobs.resetToDefault(kProgram);
    knobs.resetAll();
    EXPECT_EQ(knobs.value(kProgram), 1);
    EXPECT_EQ(knobs.changeCount(), 0);
}

TEST_F(KnobSetTest, RuntimeValuesAreCountedButNotClamped)
{
    knobs.setRuntimeValue(kTranspose, 1000);
    knobs.setRuntimeValue(kTranspose, 1000);
    knobs.setRuntimeValue(kLowestNote, 7);
    EXPECT_EQ(knobs.runtimeValue(kTranspose), 1000);
    EXPECT_EQ(knobs.value(kTranspose), 0);
    EXPECT_EQ(knobs.changeCount(), 2);
    EXPECT_EQ(knobs.globalChangeCount(), 1);
    EXPECT_EQ(knobs.changed, (std::vector<int>{kTranspose, kLowestNote}));
}

TEST(NoAllocScope, ReportsAnAllocationInsideIt)
{
    static void* volatile sink = nullptr;
    EXPECT_NONFATAL_FAILURE(
        {
            ptx::test::NoAllocScope scope("the probe");
            sink = ::operator new(16);
            ::operator delete(sink);
        },
        "the probe allocated 1 time(s)");
}

TEST_F(KnobSetTest, RealTimeAccessDoesNotAllocate)
{
    KnobSet plain(catalog); // notifies nobody, so only the set itself is measured
    std::int64_t sum = 0;
    {
        ptx::test::NoAllocScope scope("value() and runtime values");
        for (const KnobInfo& row : catalog.rows()) {
            sum += plain.value(row.index) + plain.runtimeValue(row.index);
            plain.setRuntimeValue(row.index, 1);
        }
    }
    EXPECT_NE(sum, 0);
}

// One thread writes as the editor does while another reads as the generator
// does; the sanitizers watch, and every value read must be one that was set.
TEST_F(KnobSetTest, ReaderSeesOnlyValuesThatWereSet)
{
    KnobSet shared(catalog);
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::int32_t v = shared.value(kTranspose);
            if (v != 0 && v != 12 && v != -127)
                ++badReads;
            shared.setRuntimeValue(kLowestNote, v); // the generator's own slot
        }
    });
    for (int i = 0; i < 20000; ++i)
        shared.setValue(kTranspose, i % 2 == 0 ? 12 : -500);
    done = true;
    reader.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(shared.value(kTranspose), -127);
    EXPECT_GE(shared.changeCount(), 20000);
}
