// The song format: round trips of a song using every item, the versions a
// reader accepts and what each of them carries, the "no song" marker, the
// extension block, and damaged streams (cut anywhere, random bytes, hostile
// sizes), which must fail cleanly and leave every item whole.

#include "song/SongFormat.h"

#include "knobs/KnobBlock.h"
#include "tests/song/SongTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace ptx {
namespace {

using test::SongHolder;

// Writes the song view into memory. The bytes serve both as the written form and as a fingerprint
// of every item the view reaches.
std::vector<std::uint8_t> songBytes(const SongHolder& song)
{
    ByteArrayStream out;
    writeSong(out, song.state);
    return out.takeBytes();
}

// Returns the full SongLoad (ok, error, version, nothing, allPatternsFound), so tests can check
// both the result and what changed.
SongLoad readBytes(SongHolder& song, std::span<const std::uint8_t> bytes)
{
    MemoryByteStream in(bytes);
    return readSong(in, song.state);
}

// Encodes the value exactly as the stream's own writeInt32 does, so tests can patch a version or a
// size without assuming a byte order. Requires at + 4 <= bytes.size().
void putInt32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    ByteArrayStream out;
    out.writeInt32(value);
    std::memcpy(bytes.data() + at, out.bytes().data(), 4);
}

// Runs a write callback against a counting stream to learn how many bytes it would produce,
// without keeping them.
template <typename Write>
std::size_t measured(Write write)
{
    CountingByteStream counter;
    write(counter);
    return counter.count();
}

// A song as an older version wrote it, cut from what this version writes:
// the fields each version added sit at the end, and a version-9 song ends
// after the layout.
std::vector<std::uint8_t> songOfVersion(const SongHolder& song, std::int32_t version)
{
    std::vector<std::uint8_t> bytes = songBytes(song);
    // layoutEnd is the number of bytes from the start of the stream through the layout: the fixed
    // 10, 4 and 30 plus the measured knob block and chart section.
    const std::size_t layoutEnd = 10 + measured([&](ByteStream& s) { writeKnobBlock(s, song.knobs, KnobMask::Song); })
        + measured([&](ByteStream& s) { song.chart.writeChartSection(s); }) + 4 + 30;
    // The extension block is its 8 leading bytes plus its content, and it is the last thing in the
    // stream.
    const std::size_t extension = 8 + song.extension->bytes.size();
    // The bank's size is a leading int32 plus each pattern's stream form.
    const std::size_t bank = measured([&](ByteStream& s) {
        s.writeInt32(0);
        for (const Pattern& p : song.bank)
            p.writeToStream(s);
    });
    // Versions 18 and 19 cut nothing and only get the new version number. For version 15 the cut
    // is extension + 4 + bank, so with 38 extension bytes and a 500-byte bank, 542 bytes are
    // dropped. Version 14 drops 4 more.
    std::size_t cut = 0;
    if (version == 9)
        cut = bytes.size() - layoutEnd;
    else if (version < 18)
        cut = extension + (version < 17 ? 4 : 0) + (version < 16 ? bank : 0) + (version < 15 ? 4 : 0);
    bytes.resize(bytes.size() - cut);
    // The version is the first int32 of the stream.
    putInt32(bytes, 0, version);
    return bytes;
}

// A target whose every item differs from the rich song's, so each test can
// tell what a read replaced.
void fillPriorState(SongHolder& song)
{
    song.chart.setChord({0, 0}, parseChordSymbol("Am"));
    song.currentPattern.patternName = "Before";
    song.bank = {Pattern()};
    song.bank[0].patternName = "Before";
    song.rhythmSource = static_cast<std::int32_t>(RhythmSource::PluginOnly);
    song.instant = false;
    // A three-byte block, which lets the version test see that reads below version 18 leave it in
    // place.
    song.extension = SongExtensionBlock{kOutputBlockTag, {1, 2, 3}};
}

class SongFormatTest : public ::testing::Test {
protected:
    void SetUp() override { test::fillRichSong(source); }

    SongHolder source;
};

// Reading and then rewriting must reproduce the stream exactly. allPatternsFound holds because
// every reference is in the factory library.
TEST_F(SongFormatTest, RichSongWritesBackIdentically)
{
    const std::vector<std::uint8_t> written = songBytes(source);
    SongHolder copy;
    const SongLoad load = readBytes(copy, written);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.version, kSongVersion);
    EXPECT_TRUE(load.allPatternsFound);
    EXPECT_TRUE(copy.prompter.shown().empty());

    const std::vector<std::uint8_t> again = songBytes(copy);
    EXPECT_EQ(again, written);
    EXPECT_EQ(copy.knobs.value(test::kChordNotesVelocityKnob), 90);
    EXPECT_EQ(copy.chart.chords().size(), source.chart.chords().size());
    EXPECT_EQ(copy.chart.patterns().size(), 3u);
    EXPECT_EQ(copy.chart.settings(), source.chart.settings());
    // Matches the meter that fillRichChart sets at measure 4.
    EXPECT_EQ(copy.chart.meterOf(4), (ChartMeter{3, 4, 3}));
    // The current pattern comes back as a reference to factory pattern B, resolved through the
    // library.
    EXPECT_EQ(copy.currentPattern.id(), test::kFactoryPatternB);
    EXPECT_EQ(copy.currentPattern.data, source.currentPattern.data);
    ASSERT_EQ(copy.bank.size(), 2u);
    EXPECT_EQ(copy.bank[1].data, source.bank[1].data);
    EXPECT_EQ(copy.bank[1].velocityOffset, 12);
    EXPECT_EQ(copy.layout, source.layout);
    EXPECT_EQ(copy.extension, source.extension);
    EXPECT_EQ(copy.rhythmSource, source.rhythmSource);
}

// With no extension block, the write still emits an output block. Read back, it is the block
// version, an empty name and five int32 fields.
TEST_F(SongFormatTest, SongWithoutOutputBlockGetsAnEmptyOneThatReadsBack)
{
    source.extension.reset();
    SongHolder copy;
    ASSERT_TRUE(readBytes(copy, songBytes(source)).ok);
    ASSERT_TRUE(copy.extension.has_value());
    MemoryByteStream block(std::span<const std::uint8_t>(copy.extension->bytes));
    EXPECT_EQ(block.readInt32(), kOutputBlockVersion);
    EXPECT_EQ(block.readText(), "");
    // Skips the five int32 fields after the name. Landing exactly at the end shows the block holds
    // nothing else.
    block.skip(5 * 4);
    EXPECT_EQ(block.position(), copy.extension->bytes.size());
}

TEST_F(SongFormatTest, EachAcceptedVersionReadsItsItemsAndLeavesTheRest)
{
    // The source stores instant as 0, so a read that switches it on shows up as true.
    source.instant = false;
    for (std::int32_t version : {9, 14, 15, 16, 17, 18, 19}) {
        SCOPED_TRACE(version);
        SongHolder target;
        fillPriorState(target);
        const SongLoad load = readBytes(target, songOfVersion(source, version));
        ASSERT_TRUE(load.ok) << load.error;
        EXPECT_FALSE(load.nothing);
        EXPECT_TRUE(target.prompter.shown().empty());

        EXPECT_EQ(target.knobs.value(test::kChordNotesVelocityKnob), 90);
        EXPECT_EQ(target.chart.chords().size(), source.chart.chords().size());
        EXPECT_EQ(target.layout, source.layout);
        EXPECT_EQ(target.currentPattern.patternName, version >= 14 ? source.currentPattern.patternName : "Before");
        EXPECT_EQ(target.chart.patterns().size(), version >= 14 ? 3u : 0u);
        EXPECT_EQ(target.rhythmSource, version >= 15 ? source.rhythmSource : 1);
        // Version 9 stops before the bank and keeps the prior single pattern. Versions 14 and 15
        // carry no bank yet leave it empty. Versions 16 and later read both patterns.
        EXPECT_EQ(target.bank.size(), version == 9 ? 1u : version >= 16 ? 2u : 0u);
        EXPECT_EQ(target.instant, version >= 17); // the stored flag is 0; reading switches it on
        EXPECT_EQ(target.extension->bytes.size(), version >= 18 ? source.extension->bytes.size() : 3u);
    }
}

TEST_F(SongFormatTest, UnsupportedVersionsShowTheMessageAndChangeNothing)
{
    // 10 and 13 lie between accepted versions, and 0, 8 and -2 lie below them. -1 is left out
    // because it is the no-song marker tested next.
    for (std::int32_t version : {10, 13, 0, 8, -2}) {
        SCOPED_TRACE(version);
        SongHolder target;
        fillPriorState(target);
        std::vector<std::uint8_t> bytes = songBytes(source);
        putInt32(bytes, 0, version);
        const SongLoad load = readBytes(target, bytes);
        EXPECT_FALSE(load.ok);
        EXPECT_FALSE(load.nothing);
        const std::string text =
            "Unsupported document version (vers = " + std::to_string(version) + "), contacted developers";
        // Exactly one prompt, of the Message kind, carrying the version that was read.
        EXPECT_EQ(target.prompter.shown(),
                  (std::vector<ScriptedPrompter::Shown>{{ScriptedPrompter::Kind::Message, text}}));
        // The knob, chord and current pattern all keep their prior values, so the refusal happens
        // before any item is taken.
        EXPECT_NE(target.knobs.value(test::kChordNotesVelocityKnob), 90);
        EXPECT_EQ(target.chart.chords().size(), 1u);
        EXPECT_EQ(target.currentPattern.patternName, "Before");
    }
    // unsupportedVersionText builds the same wording on its own.
    EXPECT_EQ(unsupportedVersionText(10), "Unsupported document version (vers = 10), contacted developers");
}

TEST_F(SongFormatTest, MinusOneIsNothingAndChangesNothing)
{
    SongHolder target;
    fillPriorState(target);
    std::vector<std::uint8_t> bytes = songBytes(source);
    // Only the version field changes. The rest of the stream is a whole song, yet none of it may
    // be read.
    putInt32(bytes, 0, kNoSongVersion);
    const SongLoad load = readBytes(target, bytes);
    EXPECT_TRUE(load.ok);
    // ok and nothing are both true: the stream is accepted as holding no song, and no prompt is
    // shown.
    EXPECT_TRUE(load.nothing);
    EXPECT_TRUE(target.prompter.shown().empty());
    EXPECT_NE(target.knobs.value(test::kChordNotesVelocityKnob), 90);
    EXPECT_EQ(target.chart.chords().size(), 1u);
    EXPECT_EQ(target.bank.size(), 1u);
}

TEST_F(SongFormatTest, RhythmLibraryPanelComesBackAsTheEmptyPage)
{
    source.layout.panelId = kRhythmLibraryPanelId;
    SongHolder target;
    ASSERT_TRUE(readBytes(target, songBytes(source)).ok);
    // The rhythm library panel is stored, but reading it back gives the empty page.
    EXPECT_EQ(target.layout.panelId, kEmptyPanelId);
}

TEST_F(SongFormatTest, ExtensionBlocksOfOtherTagsAndEmptyOnesAreSkipped)
{
    struct Case {
        std::uint32_t tag;
        std::vector<std::uint8_t> content;
    };
    // The cases are a block of a foreign tag, an empty output block, and tag 0 with no content. In
    // every case the target keeps its prior three-byte block.
    for (const Case& c : {Case{0x12345678, {9, 9, 9, 9, 9}}, Case{kOutputBlockTag, {}}, Case{0, {}}}) {
        SCOPED_TRACE(c.tag);
        source.extension = SongExtensionBlock{c.tag, c.content};
        SongHolder target;
        fillPriorState(target);
        const SongLoad load = readBytes(target, songBytes(source));
        ASSERT_TRUE(load.ok) << load.error;
        EXPECT_EQ(target.extension, (SongExtensionBlock{kOutputBlockTag, {1, 2, 3}}));
        EXPECT_EQ(target.bank.size(), 2u); // read before the block, so the song was read whole
    }
}

TEST_F(SongFormatTest, HostileExtensionSizesFail)
{
    const std::vector<std::uint8_t> whole = songBytes(source);
    // The size field is the four bytes just before the block's content, which ends the stream.
    const std::size_t sizeAt = whole.size() - source.extension->bytes.size() - 4;
    // The sizes are negative, one past the allowed maximum, and 100000.
    for (std::int32_t size : {-1, kMaxExtensionBlockSize + 1, 100000}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes = whole;
        putInt32(bytes, sizeAt, size);
        SongHolder target;
        const SongLoad load = readBytes(target, bytes);
        EXPECT_FALSE(load.ok);
        EXPECT_FALSE(load.error.empty());
    }
}

TEST_F(SongFormatTest, MissingLibraryPatternsWarnOnceAndStay)
{
    // The absent identifier is placed in the chart, the bank and the current pattern: three
    // references to one missing pattern.
    Pattern absent = test::libraryPattern(test::kFactoryPatternA);
    absent.setId(test::kAbsentFactoryPattern);
    source.chart.setPattern({3, 0}, absent);
    source.bank.push_back(absent);
    source.currentPattern = absent;

    SongHolder target;
    const SongLoad load = readBytes(target, songBytes(source));
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_FALSE(load.allPatternsFound);
    // Three references still produce a single Warning.
    EXPECT_EQ(target.prompter.shown(),
              (std::vector<ScriptedPrompter::Shown>{{ScriptedPrompter::Kind::Warning, kMissingPatternsWarning}}));
    // Pins the warning's exact wording, including its trailing space.
    EXPECT_EQ(std::string(kMissingPatternsWarning),
              "The opening song includes references to rhythm patterns missing in the Rhythm Library of your "
              "Plektora plug-in. The song will not sound correctly. ");
    // The unresolved chart pattern is kept, giving four instead of three.
    EXPECT_EQ(target.chart.patterns().size(), 4u);
    EXPECT_EQ(target.currentPattern.patternName, kMissingPatternName);
    // The bank entry keeps its missing identifier, so it is written back as a reference.
    EXPECT_EQ(target.bank.back().id(), test::kAbsentFactoryPattern);
}

TEST_F(SongFormatTest, WithoutALibraryReferencesReadAsMissingAndWriteBackUnchanged)
{
    const std::vector<std::uint8_t> written = songBytes(source);
    // With no library, every reference counts as missing.
    SongHolder target(nullptr);
    const SongLoad load = readBytes(target, written);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_FALSE(load.allPatternsFound);
    EXPECT_EQ(target.prompter.shown().size(), 1u);
    EXPECT_EQ(target.currentPattern.patternName, kMissingPatternName);
    EXPECT_EQ(target.bank[1].data, source.bank[1].data); // inline patterns need no library
    // The rewrite is byte for byte the input, so unresolved references keep their identifiers.
    EXPECT_EQ(songBytes(target), written);
}

TEST_F(SongFormatTest, SongWithoutChartDocumentReadsPastTheChart)
{
    SongHolder noChart;
    // Set before fillRichSong, so the view has no chart even though the member chart gets filled.
    noChart.state.chart = nullptr;
    test::fillRichSong(noChart);
    // The {4, 4} content must be replaced by the read, which proves the reader got past the chart
    // section to the block.
    noChart.extension->bytes = {4, 4};
    const std::vector<std::uint8_t> written = songBytes(source);
    const SongLoad load = readBytes(noChart, written);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(noChart.extension, source.extension);

    SongHolder target;
    fillPriorState(target);
    ASSERT_TRUE(readBytes(target, songBytes(noChart)).ok);
    // Writing with no chart omits the chart section. The following items are still read in order.
    EXPECT_EQ(target.chart.chords().size(), 1u); // no chart section: the chart stays
    EXPECT_EQ(target.bank.size(), 2u);
}

// Cut inside an item, the item stays as it was; the items before the cut are read.
// A song cut anywhere is refused whole: the instance keeps every item it
// had (its saved form is byte for byte the same) and the load says why.
TEST_F(SongFormatTest, ASongCutAnywhereChangesNothing)
{
    // Cuts run from 0 up to one byte short of the whole stream. Unlike the empty file, an empty
    // stream fails at this level.
    const std::vector<std::uint8_t> whole = songBytes(source);
    SongHolder target;
    fillPriorState(target);
    // Makes the knob differ from the source's 90, so a partial read of the knob block would be
    // visible.
    target.knobs.setValue(test::kChordNotesVelocityKnob, 33);
    const std::vector<std::uint8_t> before = songBytes(target);
    // The change counts catch writes the byte comparison could miss, such as setting an item to
    // the value it already had.
    const std::int32_t knobChanges = target.knobs.changeCount();
    const std::int32_t chartChanges = target.chart.changeCount();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const SongLoad load = readBytes(target, std::span(whole).first(size));
        ASSERT_FALSE(load.ok) << "cut at " << size;
        ASSERT_FALSE(load.error.empty()) << "cut at " << size;
        ASSERT_EQ(songBytes(target), before) << "cut at " << size;
    }
    EXPECT_EQ(target.knobs.changeCount(), knobChanges);
    EXPECT_EQ(target.chart.changeCount(), chartChanges);
    EXPECT_EQ(target.bank[0].patternName, "Before");
}

TEST_F(SongFormatTest, RandomBytesFailCleanly)
{
    // The fixed seed makes every run damage the same bytes.
    std::mt19937 random(20240611);
    const std::vector<std::uint8_t> whole = songBytes(source);
    SongHolder target;
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        // Half the rounds keep a valid head and damage the rest, to get past the version check.
        std::vector<std::uint8_t> bytes = round % 2 ? whole : std::vector<std::uint8_t>(random() % 256);
        // Odd rounds begin damage after the first four bytes so the version survives. Even rounds
        // may damage every byte.
        const std::size_t from = round % 2 ? 4 + random() % (bytes.size() - 4) : 0;
        // Bytes are overwritten at random strides of 1 to 64.
        for (std::size_t i = from; i < bytes.size(); i += 1 + random() % 64)
            bytes[i] = static_cast<std::uint8_t>(random());
        // The before-state is taken every round, because a successful earlier round may have
        // replaced the target's items.
        const std::vector<std::uint8_t> before = songBytes(target);
        const SongLoad load = readBytes(target, bytes);
        if (!load.ok) {
            EXPECT_FALSE(load.error.empty());
            EXPECT_EQ(songBytes(target), before) << round << ": a damaged song changed the instance";
            continue;
        }
        // What was taken is a whole song: it writes out and reads back the same.
        ++loaded;
        const std::vector<std::uint8_t> written = songBytes(target);
        SongHolder back;
        ASSERT_TRUE(readBytes(back, written).ok) << round;
        EXPECT_EQ(songBytes(back), written) << round;
    }
    // At least one round must load, or the round-trip branch was never exercised.
    EXPECT_GT(loaded, 0);
}

} // namespace
} // namespace ptx
