// The binding rules of the panels as tables: trackbar steps, note names
// shown and typed, what an edit reads, the edit keys, combo items and the
// panel mode.

#include "panels/KnobBinding.h"
#include "knobs/KnobCatalog.h"

#include <gtest/gtest.h>

#include <climits>

namespace ptx {
namespace {

// Builds a bare Number knob for the rule tables. min also fills the field that follows max, and
// the panel flags take the ninth place. Every other field is zero or null, so the knob has no
// items of its own.
KnobInfo numberKnob(std::int32_t min, std::int32_t max, std::int32_t panel = 0)
{
    return KnobInfo{KnobKind::Number, 0, 0, min, max, min, 0, 0, panel, nullptr, nullptr};
}

// Each span maps to a fixed step. INT32_MIN..INT32_MAX is a span wider than an int32 can hold, yet
// it still yields the top step of 500.
TEST(PanelBinding, TrackbarStepsFollowTheSpan)
{
    struct Case {
        std::int32_t min, max, step;
    };
    for (const Case& c : {Case{1, 127, 16}, Case{0, 999, 100}, Case{-127, 127, 20}, Case{0, 5000, 500},
                          Case{0, 30, 5}, Case{0, 10, 1}, Case{0, 127, 16}, Case{0, 150, 10}, Case{50, 500, 20},
                          Case{0, 500, 50}, Case{-999, 999, 100}, Case{0, 2000, 100}, Case{0, 19, 1},
                          Case{0, 20, 5}, Case{INT32_MIN, INT32_MAX, 500}}) {
        const TrackbarSteps s = trackbarSteps(numberKnob(c.min, c.max));
        EXPECT_EQ(s.step, c.step) << c.min << ".." << c.max;
        // The small step is a tenth of the big one by integer division. Steps 1 and 5 give a line
        // of 0, and 16 gives 1.
        EXPECT_EQ(s.line, c.step / 10) << c.min << ".." << c.max;
    }
}

TEST(PanelBinding, NoteNamesShowTheOctaveFromMiddleCAtC3)
{
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // The octave is value / 12 minus 2. So 60 gives C3, 0 gives C-2, and 127 (10 octaves plus 7
    // semitones) gives G8. Negative values show as empty text.
    for (const Case& c : {Case{60, "C3"}, Case{0, "C-2"}, Case{61, "C#3"}, Case{36, "C1"}, Case{48, "C2"},
                          Case{127, "G8"}, Case{11, "B-2"}, Case{-1, ""}, Case{-60, ""}})
        EXPECT_EQ(noteNameText(c.value), c.text) << c.value;
}

TEST(PanelBinding, TypedNoteNamesReadBack)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // An odd minimum, so the empty-text case cannot pass by chance against 0 or a real note value.
    constexpr std::int32_t kMin = 7;
    // Traces: "Bb3" is B (11) lowered to 10, plus (3 + 2) × 12, giving 70. "E-1" is 4 + 12 = 16. A
    // name without a readable octave uses octave 5, so "C" is 84 and "C#x" is 85. Plain decimals
    // read as numbers and are not raised to the minimum ("-5"), and overlong ones saturate. Empty
    // text gives the minimum, and other unreadable text gives 24.
    for (const Case& c : {Case{"C3", 60}, Case{"C-2", 0}, Case{"", kMin}, Case{"xyz", 24}, Case{"C#3", 61},
                          Case{"c3", 60}, Case{"Bb3", 70}, Case{"bb3", 70}, Case{"C", 84}, Case{"G8", 127},
                          Case{"E-1", 16}, Case{"60", 60}, Case{"-5", -5}, Case{"12x", 24}, Case{"-", 24},
                          Case{"C#x", 85}, Case{"99999999999999", INT32_MAX}, Case{"-99999999999999", INT32_MIN}})
        EXPECT_EQ(parseNoteName(c.text, kMin), c.value) << '"' << c.text << '"';
    // A name without an octave reads as octave 5 and shows so.
    EXPECT_EQ(noteNameText(parseNoteName("C", 0)), "C5");
}

TEST(PanelBinding, EditTextReadsNumbersClampedToThirtyTwoBits)
{
    struct Case {
        const char* text;
        bool ignored;
        std::int32_t value;
        bool rewrite;
    };
    const KnobInfo number = numberKnob(-127, 127);
    // readEditText clamps only to 32 bits, not to the knob's -127..127: "99999999999" and 2^32
    // both come back as INT32_MAX. A lone minus, with or without spaces, is ignored with no
    // rewrite. Any other unreadable text, including a number with trailing letters, reads as 0 and
    // asks for the field to be rewritten.
    for (const Case& c : {Case{"42", false, 42, false}, Case{" -17 ", false, -17, false}, Case{"+7", false, 7, false},
                          Case{"abc", false, 0, true}, Case{"", false, 0, true}, Case{"12abc", false, 0, true},
                          Case{"-", true, 0, false}, Case{" - ", true, 0, false}, Case{"--3", false, 0, true},
                          Case{"99999999999", false, INT32_MAX, false}, Case{"-99999999999", false, INT32_MIN, false},
                          Case{"4294967296", false, INT32_MAX, false}}) {
        const EditReading r = readEditText(number, c.text);
        EXPECT_EQ(r.ignored, c.ignored) << '"' << c.text << '"';
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(r.rewrite, c.rewrite) << '"' << c.text << '"';
    }
    // The note-name flag switches both reading and showing to note names. An empty note field
    // falls to the knob's minimum, 0, and a negative value shows as nothing.
    const KnobInfo note = numberKnob(0, 127, kPanelNoteName);
    EXPECT_EQ(readEditText(note, "C#3").value, 61);
    EXPECT_EQ(readEditText(note, "").value, 0) << "an empty note field gives the minimum";
    EXPECT_TRUE(readEditText(note, "-").ignored);
    EXPECT_EQ(editText(note, 60), "C3");
    EXPECT_EQ(editText(note, -1), "");
    EXPECT_EQ(editText(number, -17), "-17");
}

TEST(PanelBinding, EditKeysStepAndANoteKnobStepsByOctaves)
{
    struct Case {
        EditKey key;
        int step;
    };
    // Enter reads without stepping. Page keys move 10, arrows and keypad signs move 1, and
    // Home/End give the 16-bit extremes, which the panel then clamps to the knob's ends.
    for (const Case& c : {Case{EditKey::Enter, 0}, Case{EditKey::PageUp, 10}, Case{EditKey::PageDown, -10},
                          Case{EditKey::Home, 32767}, Case{EditKey::End, -32768}, Case{EditKey::Up, 1},
                          Case{EditKey::KeypadPlus, 1}, Case{EditKey::Down, -1}, Case{EditKey::KeypadMinus, -1}})
        EXPECT_EQ(editKeyStep(c.key), c.step) << int(c.key);
    const KnobInfo note = numberKnob(0, 127, kPanelNoteName);
    const KnobInfo number = numberKnob(0, 150);
    // On a note knob a step of ±10 becomes an octave, ±12 (36 gives 48 or 24), while ±1 stays a
    // semitone. A number knob just adds the step: 36 + 10 = 46.
    EXPECT_EQ(steppedValue(note, 36, 10), 48);
    EXPECT_EQ(steppedValue(note, 36, -10), 24);
    EXPECT_EQ(steppedValue(note, 36, 1), 37);
    EXPECT_EQ(steppedValue(number, 36, 10), 46);
    // Sums past either 32-bit edge stop at that edge.
    EXPECT_EQ(steppedValue(number, INT32_MAX, 32767), INT32_MAX) << "saturates, never wraps";
    EXPECT_EQ(steppedValue(number, INT32_MIN, -32768), INT32_MIN);
}

TEST(PanelBinding, ComboItemsAreTheChoicesInValueOrder)
{
    const KnobCatalog& catalog = KnobCatalog::instance();
    const KnobInfo& mode = catalog.info(90); // 'MPmm' 0..3, the fourth value has no name
    // A value without a name shows as its decimal, so value 3 lists as "3" and the range 0..3
    // gives four items.
    const std::vector<ComboItem> items = comboItems(mode);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Normal");
    EXPECT_EQ(items[2].text, "Muted/Sust");
    EXPECT_EQ(items[3].text, "3");
    EXPECT_EQ(comboIndexOf(mode, items, 2), 2);
    EXPECT_EQ(comboValueOf(mode, items, 3), 3);
    const KnobInfo& position = catalog.info(66); // 'KBSp' 1..3
    // Without an item source, index is value minus min and value is min plus index. So 'KBSp'
    // value 1 is index 0, index 2 is value 3, and a value outside 1..3 gives -1.
    EXPECT_EQ(comboIndexOf(position, comboItems(position), 1), 0) << "item v - min";
    EXPECT_EQ(comboIndexOf(position, comboItems(position), 9), -1);
    EXPECT_EQ(comboValueOf(position, comboItems(position), 2), 3);
    EXPECT_TRUE(comboItems(catalog.info(9)).empty()) << "preset names list their library instead";

    KnobInfo sourced = numberKnob(0, 100);
    // An item source replaces the range, and indexes are found by matching item values. 100 is
    // index 1, while 70, though inside 0..100, has no item and gives -1. Index 0 maps to 50.
    sourced.itemSource = [] { return std::vector<KnobItem>{{50, "half"}, {100, "all"}}; };
    const auto sourcedItems = comboItems(sourced);
    EXPECT_EQ(comboIndexOf(sourced, sourcedItems, 100), 1) << "by item data";
    EXPECT_EQ(comboIndexOf(sourced, sourcedItems, 70), -1);
    EXPECT_EQ(comboValueOf(sourced, sourcedItems, 0), 50);
}

TEST(PanelBinding, ThePanelModeNeedsMatchingAvailabilityBits)
{
    struct Case {
        std::int32_t panel;
        std::uint8_t mode;
        bool available;
    };
    // Mode 0 passes whatever the flags. Mode 0x01 needs flag 0x01, so 0x00 and 0x80 fail it. 0x80
    // passes mode 0x40 while 0x01 does not, 0x81 passes mode 0x11, and 0x100 fails mode 0x02.
    for (const Case& c : {Case{0x00, 0x00, true}, Case{0x80, 0x00, true}, Case{0x01, 0x01, true},
                          Case{0x00, 0x01, false}, Case{0x80, 0x01, false}, Case{0x80, 0x40, true},
                          Case{0x01, 0x40, false}, Case{0x81, 0x11, true}, Case{0x100, 0x02, false}})
        EXPECT_EQ(availableInMode(numberKnob(0, 1, c.panel), c.mode), c.available)
            << std::hex << c.panel << " mode " << int(c.mode);
}

} // namespace
} // namespace ptx
