/*
 * Exercises Pattern against a real RhythmLibrary. Before each test, the fixture writes a factory
 * SQLite file in a per-test temporary folder, inserts one style and three pattern rows, and opens
 * the library. The library tests call readFromLibrary and check the loaded fields and the computed
 * length. The stream tests encode with writeToStream, decode with readFromStream through
 * ByteArrayStream, and build the expected bytes by hand with recordHead. The last groups check the
 * process-wide temporary identifier counter and the display and listing names, which need no
 * library.
 */
#include "strum/Pattern.h"

#include "library/LibraryPaths.h"
#include "library/LibrarySchema.h"
#include "library/RhythmLibrary.h"
#include "library/SqliteDb.h"
#include "platform/ByteStreams.h"
#include "strum/PatternId.h"
#include "tests/strum/SmfBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

namespace ptx {
namespace {

using test::Bytes;

// Builds a note event at `time` carrying `code`, with the fixed values 0 and 100 between them and
// a default length of 120 ticks; the tests use these events as strokes.
PatternEvent stroke(std::int32_t time, std::uint8_t code, std::int32_t length = 120)
{
    return {time, PatternEventKind::Note, 0, code, 100, length};
}

// Two strokes in 4/4 at 240 per quarter, ending at tick 360.
Bytes funkData()
{
    // The encoded meter is 4/4, so a test that loads this data through the library can tell the
    // library's 3/4 from the file's meter.
    return PatternData::encode("Funk A", "", {4, 4}, 240, std::vector{stroke(0, 17), stroke(240, 18)});
}

// A factory library on disk with one style in 3/4 and three patterns: 42
// with strokes, 43 whose data is no MIDI file, 44 without strokes.
class PatternLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name makes the folder unique, and remove_all first clears whatever an earlier
        // run left there, so every test starts from a freshly created factory file.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto dir = std::filesystem::path(PTX_TEST_TMP) / (std::string("strum_") + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "factory");
        std::filesystem::create_directories(dir / "user");
        const LibraryPaths paths{dir / "factory", dir / "user" / kUserFileName};
        createFactoryFile(paths.factoryFile());
        createUserTemplateFile(paths.templateFile());
        {
            // The inner block ends this connection before OpenLibrary opens the same file.
            SqliteDb db(paths.factoryFile(), SqliteDb::Mode::ReadWrite);
            // Each lookup table gets a single row with id 1, and the loaded pattern 42 reports
            // exactly these texts as its meter, feel, texture and volume.
            db.execute(R"sql(
                INSERT INTO Meters VALUES (1, '3/4');
                INSERT INTO Feels VALUES (1, 'Straight');
                INSERT INTO Textures VALUES (1, 'strum');
                INSERT INTO Volumes VALUES (1, 'Volume 1');
                INSERT INTO Styles VALUES (1, 'Funk', 1, 1, 1, 100, 90, 120, 1, NULL, NULL, NULL);
            )sql");
            addPattern(db, 42, "Funk A", 1, funkData());
            // Starts like an SMF header but stops after one more byte, so decoding fails with a
            // problem naming MThd while the row itself is still found.
            addPattern(db, 43, "Broken", 2, Bytes{'M', 'T', 'h', 'd', 0});
            // Valid data with no events, which makes 44 a factory pattern that still has to be
            // written inline.
            addPattern(db, 44, "Silence", 3, PatternData::encode("", "", {4, 4}, 240, {}));
        }
        library.OpenLibrary(paths);
    }

    static void addPattern(SqliteDb& db, int id, const char* name, int number, const Bytes& data)
    {
        // The placeholders take id, name, number and data in that order; the second column is
        // fixed at 1, matching the first value of the style row.
        SqliteStatement s = db.prepare("INSERT INTO Patterns VALUES (?, 1, ?, ?, ?, 0)");
        s.bindInt(1, id);
        s.bindText(2, name);
        s.bindInt(3, number);
        s.bindBlob(4, data);
        s.run();
    }

    // Loads a row and drops the PatternLoad, for tests that only need a prepared pattern.
    Pattern loaded(std::int32_t id)
    {
        Pattern p;
        p.readFromLibrary(library, id);
        return p;
    }

    RhythmLibrary library;
};

// ---- the library ------------------------------------------------------------------

TEST_F(PatternLibraryTest, ReadsTheRowWithItsStylesDescriptionsAndMeter)
{
    Pattern p;
    // An empty dataProblem together with found means both the row and its blob decoded; the length
    // is one 3/4 measure of 3 × 240 = 720 ticks.
    const PatternLoad load = p.readFromLibrary(library, 42);
    EXPECT_TRUE(load.found);
    EXPECT_EQ(load.dataProblem, "");
    EXPECT_EQ(p.id(), 42);
    EXPECT_EQ(p.styleName, "Funk");
    EXPECT_EQ(p.meterText, "3/4");
    EXPECT_EQ(p.feel, "Straight");
    EXPECT_EQ(p.texture, "strum");
    EXPECT_EQ(p.volume, "Volume 1");
    EXPECT_EQ(p.patternName, "Funk A");
    EXPECT_EQ(p.number, 1);
    EXPECT_EQ(p.data.meter, (MeterFraction{3, 4})); // the library's meter, not the file's 4/4
    EXPECT_EQ(p.data.events.size(), 2u);
    EXPECT_EQ(p.length, 720); // strokes end at 360: one 3/4 measure
}

TEST_F(PatternLibraryTest, ARowWithDamagedDataLoadsWithoutStrokes)
{
    Pattern p;
    const PatternLoad load = p.readFromLibrary(library, 43);
    // found stays true even though the blob failed, so a damaged blob costs the strokes but keeps
    // the row's names and identifier.
    EXPECT_TRUE(load.found);
    EXPECT_NE(load.dataProblem.find("MThd"), std::string::npos) << load.dataProblem;
    EXPECT_EQ(p.id(), 43);
    EXPECT_EQ(p.patternName, "Broken");
    EXPECT_FALSE(p.data.hasEvents());
    EXPECT_EQ(p.length, 960); // one measure of the empty data's 4/4
}

TEST_F(PatternLibraryTest, AMissingRowLoadsAsMissed)
{
    Pattern p = loaded(42);
    // The offset is set before the failed read to show that it survives the reset, like the
    // identifier.
    p.velocityOffset = 7;
    const PatternLoad load = p.readFromLibrary(library, 77);
    EXPECT_FALSE(load.found);
    // Every description is cleared, the name becomes "Missed", and the data falls back to a
    // default PatternData with the same 960-tick length as empty data.
    EXPECT_EQ(p.patternName, "Missed");
    EXPECT_EQ(p.styleName, "");
    EXPECT_EQ(p.meterText, "");
    EXPECT_EQ(p.texture, "");
    EXPECT_EQ(p.number, 0);
    EXPECT_EQ(p.data, PatternData{});
    EXPECT_EQ(p.length, 960);
    // The identifier stays 42, not 77: a library read that misses does not take the requested id.
    EXPECT_EQ(p.id(), 42);
    EXPECT_EQ(p.velocityOffset, 7);
}

// ---- the song stream form ------------------------------------------------------------

Bytes written(const Pattern& p)
{
    // Writes one record into a fresh in-memory stream and returns all of its bytes.
    ByteArrayStream out;
    p.writeToStream(out);
    return out.bytes();
}

// int32 2, int16 velocity offset, int32 length, the browse state, the flag.
Bytes recordHead(const Pattern& p, std::int32_t inlineFlag)
{
    ByteArrayStream out;
    out.writeInt32(2);
    out.writeInt16(p.velocityOffset);
    out.writeInt32(p.length);
    p.browseState.Write(out);
    // The flag is 1 when encoded pattern data follows and 0 for a bare reference; a later test
    // shows that the reader rejects any other value.
    out.writeInt32(inlineFlag);
    return out.bytes();
}

// Only a factory row whose strokes reach past tick 0 is written as a bare reference. Temporary and
// user-range identifiers, silent data and data ending at tick 0 all carry their encoded data, and
// a pattern whose row was missing keeps its reference.
TEST_F(PatternLibraryTest, FactoryPatternsWithStrokesAreWrittenByReferenceOthersInline)
{
    const Pattern factory = loaded(42);
    Pattern temporary = factory;
    temporary.setId(-3);
    Pattern userStored = factory;
    userStored.setId(100001);
    Pattern silent = loaded(44); // a factory pattern whose data ends before tick 1
    Pattern onlyAtStart = factory;
    onlyAtStart.data.events = {stroke(0, 17, 0)};
    // With endTime 0 the lone zero-length stroke ends at tick 0, which the writer treats like
    // having no strokes.
    onlyAtStart.data.endTime = 0;
    Pattern missed = factory;
    missed.readFromLibrary(library, 77);
    Pattern missedUserStored = factory; // a reference read from a stream whose row no library has
    missedUserStored.setId(100001);
    // 100001 has no row in the factory file, so this read misses and leaves the identifier as set.
    missedUserStored.readFromLibrary(library, 100001);

    // Holds references to the patterns above, which outlive the loop.
    struct Case {
        const char* what;
        const Pattern& pattern;
        bool inlineData;
    };
    const Case cases[] = {
        {"factory 42 with strokes", factory, false},
        {"temporary -3", temporary, true},
        {"user-stored", userStored, true},
        {"factory without strokes", silent, true},
        {"factory ending at tick 0", onlyAtStart, true},
        {"factory row missing: the reference is kept", missed, false},
        {"row outside the factory range missing: the reference is kept", missedUserStored, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pattern.writesInline(), c.inlineData);
        // A reference is the head alone; an inline record appends the pattern data's own encoding
        // right after the flag.
        Bytes expected = recordHead(c.pattern, c.inlineData ? 1 : 0);
        if (c.inlineData) {
            const Bytes data = c.pattern.data.encode();
            expected.insert(expected.end(), data.begin(), data.end());
        }
        EXPECT_EQ(written(c.pattern), expected);
    }
}

// Also asserts that the reader stopped exactly at the end, so reader and writer agree on the size
// of the record.
PatternLoad readBack(Pattern& into, const Bytes& bytes, RhythmLibrary& library)
{
    ByteArrayStream in(bytes);
    const PatternLoad load = into.readFromStream(in, library);
    EXPECT_EQ(in.readPosition(), bytes.size());
    return load;
}

TEST_F(PatternLibraryTest, AnInlinePatternReadsBackWhole)
{
    Pattern original;
    original.data = PatternData::decode(funkData());
    original.velocityOffset = -12;
    original.length = 1920; // the user made it two measures
    original.browseState.m_SelStyleName = "Funk";
    // styleName is library text that inline records do not carry, so it reads back empty.
    original.styleName = "not stored";

    Pattern p;
    const PatternLoad load = readBack(p, written(original), library);
    EXPECT_TRUE(load.found);
    // An inline record keeps the negative temporary identifier of the pattern that wrote it.
    EXPECT_EQ(p.id(), original.id());
    EXPECT_EQ(p.data, original.data);
    EXPECT_EQ(p.velocityOffset, -12);
    EXPECT_EQ(p.length, 1920);
    EXPECT_EQ(p.browseState, original.browseState);
    EXPECT_EQ(p.styleName, "");
}

TEST_F(PatternLibraryTest, AReferenceIsReadFromTheLibraryAndKeepsItsStoredLength)
{
    Pattern original = loaded(42);
    // 1440 differs from the computed 720, which proves that a reference keeps the length stored in
    // the song instead of recomputing it.
    original.length = 1440;
    original.velocityOffset = 3;
    Pattern p;
    const PatternLoad load = readBack(p, written(original), library);
    EXPECT_TRUE(load.found);
    EXPECT_EQ(p, original);
}

TEST_F(PatternLibraryTest, AReferenceToAMissingRowStaysAReference)
{
    Pattern original = loaded(42);
    // The reference's identifier travels in the browse state, so changing m_PatternID points the
    // record at row 77, which does not exist.
    original.browseState.m_PatternID = 77;
    Pattern p;
    const PatternLoad load = readBack(p, written(original), library);
    EXPECT_FALSE(load.found);
    EXPECT_EQ(p.patternName, "Missed");
    EXPECT_EQ(p.id(), 77);
    EXPECT_FALSE(p.data.hasEvents());
    EXPECT_EQ(p.length, 720); // the stored length
    EXPECT_FALSE(p.writesInline());
}

// A stored length of -1 asks for the length; 0 or less would make a
// pattern that never moves on when it loops.
TEST_F(PatternLibraryTest, StoredLengthsBelowOneAreComputed)
{
    for (const bool reference : {false, true}) {
        for (const std::int32_t stored : {-1, 0, -500}) {
            SCOPED_TRACE(testing::Message() << (reference ? "reference " : "inline ") << stored);
            Pattern original = loaded(42); // 3/4 from the library: 720
            // The identifier -5 forces the inline form; otherwise pattern 42 writes a reference.
            if (!reference)
                original.setId(-5);
            original.length = stored;
            Pattern p;
            readBack(p, written(original), library);
            EXPECT_EQ(p.length, 720); // inline data carries the 3/4 in its time signature
        }
    }
}

TEST_F(PatternLibraryTest, InlineDataThatIsNoPatternLeavesThePatternWithoutStrokes)
{
    Pattern original;
    // The record is assembled by hand so that its inline part can be an SMF the decoder rejects:
    // version 2, offset 0, length -1, the browse state, flag 1, then that file.
    ByteArrayStream out;
    out.writeInt32(2);
    out.writeInt16(0);
    out.writeInt32(-1);
    original.browseState.Write(out);
    out.writeInt32(1);
    const Bytes division0 = test::smf(1, 0, {{0x00, 0xFF, 0x2F, 0x00}});
    out.write(division0.data(), division0.size());
    out.writeInt32(1234); // what follows the record

    ByteArrayStream in(out.bytes());
    // Starting from a loaded library pattern shows that the inline read replaces its names and
    // data.
    Pattern p = loaded(42);
    const PatternLoad load = p.readFromStream(in, library);
    // A bad inline body is reported in dataProblem rather than thrown, unlike a damaged record.
    EXPECT_NE(load.dataProblem.find("division 0"), std::string::npos) << load.dataProblem;
    EXPECT_FALSE(p.data.hasEvents());
    EXPECT_EQ(p.patternName, "");
    EXPECT_EQ(p.length, 960);
    // The reader still skipped the whole SMF and left the stream at the value that follows it.
    EXPECT_EQ(in.readInt32(), 1234);
}

TEST_F(PatternLibraryTest, ADamagedRecordIsAnErrorAndChangesNothing)
{
    Pattern temporary = loaded(42);
    temporary.setId(-9);
    const Bytes whole = written(temporary);
    // Flag 7 is neither of the two values the reader accepts.
    Bytes badFlag = recordHead(loaded(42), 7);

    const Pattern before = loaded(44);
    // Each strict prefix of a complete inline record, from empty up to one byte short, must throw.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        Pattern p = before;
        ByteArrayStream in(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_THROW(p.readFromStream(in, library), StreamError);
        // The pattern equals its earlier state after the throw, so a failed read leaves no partial
        // fields behind.
        EXPECT_EQ(p, before);
    }
    Pattern p = before;
    ByteArrayStream in(badFlag);
    EXPECT_THROW(p.readFromStream(in, library), StreamError);
    EXPECT_EQ(p, before);
}

// ---- identifiers ----------------------------------------------------------------------

TEST(TemporaryPatternIds, CountDownByTwoAndStepBelowWhatWasRead)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // take starts at -1 and steps down by two, so fresh identifiers are odd negatives.
    TemporaryPatternIds ids;
    EXPECT_EQ(ids.take(), -1);
    EXPECT_EQ(ids.take(), -3);
    EXPECT_EQ(ids.take(), -5);

    struct Case {
        std::int32_t read;
        std::int32_t next; // what take() gives afterwards
    };
    // After -5 the next is -7. Reading -13 when the next is also -13 is not below it, so take
    // gives -14. The next is then -16, not below -20, so take gives -21.
    const Case cases[] = {
        {-3, -7},            // already below: unchanged
        {42, -9},            // stored patterns never move it
        {0, -11},
        {-13, -14},          // not below: one below the read identifier
        {-20, -21},
        {kMin + 1, kMin},    // the last identifier of the range
        {0, -1},             // ... after which the count starts over
        {kMin, -1},          // nothing lies below the smallest: start over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        ids.noteRead(c.read);
        EXPECT_EQ(ids.take(), c.next);
    }
}

TEST(PatternIds, NewPatternsTakeTheProcessCounterAndReadingMovesIt)
{
    // The counter is shared by the whole process, so only relative values are checked: two new
    // patterns differ by two.
    const Pattern a;
    const Pattern b;
    EXPECT_LT(a.id(), 0);
    EXPECT_EQ(b.id(), a.id() - 2);

    Pattern fromSong;
    fromSong.setId(-100001);
    // A default RhythmLibrary that was never opened; the inline read succeeds without it.
    RhythmLibrary closed; // an inline pattern never asks the library
    Pattern p;
    ByteArrayStream in(written(fromSong));
    p.readFromStream(in, closed);
    EXPECT_EQ(p.id(), -100001);
    // Reading -100001 moved the shared counter, so the next new pattern gets the identifier just
    // below it.
    EXPECT_EQ(Pattern().id(), -100002);
}

// ---- names ------------------------------------------------------------------------------

TEST(PatternNames, DisplayAndListingNames)
{
    Pattern p;
    p.setId(42);
    p.styleName = "Funk";
    p.meterText = "4/4";
    p.feel = "Straight";
    p.texture = "strum";
    p.volume = "Volume 1";
    p.patternName = "Funk A";
    p.number = 1;
    p.data.name = "Funk_A";

    // shortName joins the texture's upper-cased first letter, the number padded to two digits, an
    // underscore and the style: "s", 1 and "Funk" give S01_Funk.
    EXPECT_EQ(p.shortName(), "S01_Funk");
    EXPECT_EQ(p.nameWithPatternName(), "S01_Funk_(Funk A)");
    EXPECT_EQ(p.bankName(), "S01_(Funk A)");

    struct Case {
        PatternListing listing;
        const char* factory;
    };
    const Case cases[] = {
        {PatternListing::LyricName, "Funk_A"},
        {PatternListing::WithDescriptions, "Funk_A [Funk, 4/4, Straight, strum, Volume 1]"},
        {PatternListing::StyleAndNumber, "Funk_S01 [strum, Volume 1]"},
        {PatternListing::TextureAndFeelFirst, "[strum, Straight] Funk_A"},
        {PatternListing::WithPatternName, "Funk_A (Funk A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factory);
        p.setId(42);
        EXPECT_EQ(p.listingName(c.listing), c.factory);
        // Only the factory identifier 42 gets a decorated listing; temporary, zero and user
        // identifiers fall back to the data's name.
        for (const std::int32_t other : {-3, 0, 100000}) {
            p.setId(other);
            EXPECT_EQ(p.listingName(c.listing), "Funk_A");
        }
    }

    p.setId(42);
    p.feel.clear();
    p.volume.clear();
    // Empty descriptions are left out of the bracket instead of leaving empty slots.
    EXPECT_EQ(p.listingName(PatternListing::StyleAndNumber), "Funk_S01 [strum]");
    p.texture.clear();
    // With texture and feel both empty, the bracket disappears altogether.
    EXPECT_EQ(p.listingName(PatternListing::TextureAndFeelFirst), "Funk_A");
    // Without a texture there is no leading letter.
    EXPECT_EQ(p.shortName(), "01_Funk");
    p.texture = "\xC3\xA9lan"; // a texture starting with a letter beyond ASCII keeps it whole
    // The whole multi-byte first character is copied, and 123 already has three digits, so it is
    // printed unpadded.
    p.number = 123;
    EXPECT_EQ(p.shortName(), "\xC3\xA9" "123_Funk");
}

TEST(PatternNames, LyricNameIsNoNameOnlyForStrokesWithoutAName)
{
    Pattern p;
    // With no events and no name, the lyric name is empty.
    EXPECT_EQ(p.lyricName(), "");
    p.data.events = {stroke(0, 17)};
    // Strokes without a name get NoName.
    EXPECT_EQ(p.lyricName(), "NoName");
    p.data.name = "Ska";
    EXPECT_EQ(p.lyricName(), "Ska");
}

} // namespace
} // namespace ptx
