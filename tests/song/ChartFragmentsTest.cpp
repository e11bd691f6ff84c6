// The clipboard fragments: chords and pattern entries out and back, pasting
// chords by time, and bytes that are no fragment.

#include "song/ChartFragments.h"

#include "chords/ChordEncoding.h"
#include "tests/song/SongTestSupport.h"

#include <gtest/gtest.h>

namespace ptx {
namespace {

// Offsets 0, 480 and 960 go with a plain chord, a chord with a slash bass, and a user chord that
// carries its own name and four notes, so one round trip covers the user fields as well.
std::vector<std::pair<Chord, std::int32_t>> threeChords()
{
    Chord user = parseChordSymbol("D");
    user.isUser = true;
    user.userName.assign("open D");
    const std::int16_t notes[] = {50, 57, 62, 66};
    user.setUserNotes(notes);
    return {{parseChordSymbol("C"), 0}, {parseChordSymbol("F#m7/C#"), 480}, {user, 960}};
}

TEST(ChartFragmentsTest, ChordsComeBackAndPasteHalfANoteApart)
{
    const auto chords = threeChords();
    // Writing and then reading back must give the same chords, in the same order, with the same
    // tick offsets.
    const auto read = readChordFragment(writeChordFragment(chords));
    ASSERT_EQ(read.size(), chords.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_TRUE(read[i].first.equals(chords[i].first)) << i;
        EXPECT_EQ(read[i].second, chords[i].second);
    }
    // The user name must also come back as the text it was given.
    EXPECT_EQ(read[2].first.userName.view(), "open D");

    KnobSet knobs;
    ChartData chart(knobs);
    // Pasting at measure 1 puts offset 480 two slots on, at {1, 2}, and offset 960 on the next
    // measure's first slot. So a slot here is 240 ticks, a measure is 960, and {1, 1} stays empty.
    chart.placeChordsByTime({1, 0}, read);
    EXPECT_TRUE(chart.chordStartsAt({1, 0}));
    EXPECT_TRUE(chart.chordStartsAt({1, 2}));
    EXPECT_TRUE(chart.chordStartsAt({2, 0}));
    EXPECT_FALSE(chart.chordStartsAt({1, 1}));
}

TEST(ChartFragmentsTest, PatternsComeBackByReferenceAndInline)
{
    const std::vector<std::pair<Pattern, std::int32_t>> patterns = {
        {test::libraryPattern(test::kFactoryPatternA), 0}, {test::songOnlyPattern(test::kFactoryPatternB, 7), 1920}};
    // The first entry is written by reference and found again in the factory library. The second
    // entry is written inline.
    const auto read = readPatternFragment(writePatternFragment(patterns), &test::factoryLibrary());
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].first.id(), patterns[i].first.id()) << i;
        EXPECT_EQ(read[i].first.data, patterns[i].first.data) << i;
        EXPECT_EQ(read[i].first.velocityOffset, patterns[i].first.velocityOffset) << i;
        EXPECT_EQ(read[i].second, patterns[i].second);
    }
    EXPECT_EQ(read[0].first.styleName, patterns[0].first.styleName); // from the library row

    // With no library, the entry written by reference comes back flagged as missing. The inline
    // entry still carries its own data.
    const auto withoutLibrary = readPatternFragment(writePatternFragment(patterns), nullptr);
    EXPECT_TRUE(withoutLibrary[0].first.missingFromLibrary);
    EXPECT_EQ(withoutLibrary[1].first.data, patterns[1].first.data);
}

TEST(ChartFragmentsTest, BytesThatAreNoFragmentThrow)
{
    const std::vector<std::uint8_t> whole = writeChordFragment(threeChords());
    // Every proper prefix, the empty one included, must be refused with StreamError rather than
    // read short.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_THROW(readChordFragment(std::span(whole).first(size)), StreamError) << size;

    // A stream that holds only a chord count of -1.
    ByteArrayStream negativeCount;
    negativeCount.writeInt16(-1);
    EXPECT_THROW(readChordFragment(negativeCount.bytes()), StreamError);

    // One chord whose tick offset, -240, lies before the paste point.
    ByteArrayStream negativeOffset;
    negativeOffset.writeInt16(1);
    writeRecord(negativeOffset, parseChordSymbol("C"));
    negativeOffset.writeInt32(-240);
    EXPECT_THROW(readChordFragment(negativeOffset.bytes()), StreamError);

    // The sixteen zero bytes past the end are ignored, because the reader stops after the three
    // chords the count names.
    std::vector<std::uint8_t> padded = whole; // clipboard blocks may come rounded up
    padded.resize(padded.size() + 16);
    EXPECT_EQ(readChordFragment(padded).size(), 3u);

    // One item over the limit makes the writer throw std::length_error.
    const std::vector<std::pair<Chord, std::int32_t>> tooMany(kMaxFragmentItems + 1);
    EXPECT_THROW(writeChordFragment(tooMany), std::length_error);
}

} // namespace
} // namespace ptx
