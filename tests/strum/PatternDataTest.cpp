/*
 * Tests the pattern file form. PatternData::encode writes a name, comment, meter, division,
 * optional tempo and PatternEvents as a two-track standard MIDI file. decode reads such bytes
 * back, including files written by other programs: it picks the stroke track, pairs note-ons with
 * note-offs into lengths and splits the name text at "/". Encoding drops events the form does not
 * keep and refuses values no file can hold, and damaged input raises PatternDataError. The tests
 * compare against a hand-built sample, check that decode-then-encode settles after one pass,
 * derive song lengths, and confirm the output with an independent reader.
 */
#include "tests/support/MidoReader.h"
#include "strum/PatternData.h"

#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiTrackCursor.h"
#include "tests/strum/SmfBytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace ptx {
namespace {

using test::Bytes;
using test::smf;

constexpr auto Note = PatternEventKind::Note;
constexpr auto Controller = PatternEventKind::Controller;
constexpr auto Program = PatternEventKind::Program;
constexpr auto PitchBend = PatternEventKind::PitchBend;

// Length runs in file ticks from the note-on to its note-off; a decoded note that never ends
// carries -1.
PatternEvent note(std::int32_t time, std::uint8_t code, std::uint8_t velocity, std::int32_t length,
                  std::uint8_t channel = 0)
{
    return {time, Note, channel, code, velocity, length};
}

// Non-note events carry PatternEvent::kOpenLength; decoded program, controller and bend events
// show -1 in the expectations below.
PatternEvent event(std::int32_t time, PatternEventKind kind, std::uint8_t data1, std::uint8_t data2 = 0)
{
    return {time, kind, 0, data1, data2, PatternEvent::kOpenLength};
}

// "Funk A" / "tight" in 4/4 at 240 per quarter: NORMAL Down and NORMAL Up
// an eighth long, a volume controller the data leaves out.
const std::vector<PatternEvent> kSampleEvents = {
    note(0, 17, 100, 120),
    event(0, Controller, 7, 100),
    note(240, 18, 80, 120),
};

// Format 1, two tracks, 240 per quarter. The conductor holds meter, key and tempo. The stroke
// track holds the name text twice, then the notes, each note-off 0x78 = 120 ticks after its
// note-on. kSampleEvents' volume controller has no bytes here, because encode leaves controller 7
// out.
const Bytes kSampleBytes = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0xF0,
    'M', 'T', 'r', 'k', 0, 0, 0, 0x19,
    0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, // 4/4, 24 clocks, 8 32nds
    0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,             // C major
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // 500000 us: 120.00 bpm
    0x00, 0xFF, 0x2F, 0x00,
    'M', 'T', 'r', 'k', 0, 0, 0, 0x34,
    0x00, 0xFF, 0x03, 0x0C, 'F', 'u', 'n', 'k', '_', 'A', '/', 't', 'i', 'g', 'h', 't',
    0x00, 0xFF, 0x05, 0x0C, 'F', 'u', 'n', 'k', '_', 'A', '/', 't', 'i', 'g', 'h', 't',
    0x00, 0x90, 17, 100,
    0x78, 0x80, 17, 100,
    0x78, 0x90, 18, 80,
    0x78, 0x80, 18, 80,
    0x00, 0xFF, 0x2F, 0x00,
};

TEST(PatternDataEncode, WritesTheSampleExactly)
{
    // The space in "Funk A" is written as an underscore, and name and comment share one text
    // joined by "/".
    EXPECT_EQ(PatternData::encode("Funk A", "tight", {4, 4}, 240, kSampleEvents), kSampleBytes);
}

TEST(PatternDataDecode, ReadsTheSample)
{
    // Decoding splits that text at "/" and keeps "Funk_A" as written. endTime is the last
    // note-off, 240 + 120 = 360, and encoding again gives the same bytes.
    const PatternData d = PatternData::decode(kSampleBytes);
    EXPECT_EQ(d.name, "Funk_A");
    EXPECT_EQ(d.comment, "tight");
    EXPECT_EQ(d.division, 240);
    EXPECT_EQ(d.meter, (MeterFraction{4, 4}));
    const std::vector<PatternEvent> expected = {note(0, 17, 100, 120), note(240, 18, 80, 120)};
    EXPECT_EQ(d.events, expected);
    EXPECT_EQ(d.lowestNote, 17);
    EXPECT_EQ(d.highestNote, 18);
    EXPECT_EQ(d.endTime, 360);
    EXPECT_EQ(d.encode(), kSampleBytes);
}

// A file as another program may write it: format 0 would do, but here three
// tracks, running status, note-ons of velocity 0, a stray note-off, a note
// without note-off, a program change and controllers the data leaves out.
Bytes messyFile()
{
    return smf(1, 96,
               {{0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00},
                {0x00, 0x90, 0x11, 0x40, 0x00, 0xFF, 0x2F, 0x00}, // notes, but not the last track with notes
                {0x00, 0xFF, 0x05, 0x0B, 'M', 'y', ' ', 'F', 'u', 'n', 'k', '/', 'a', '-', 'b',
                 0x00, 0xC1, 0x05,             // program: not written back
                 0x00, 0xB1, 0x07, 0x64,       // volume: not written back
                 0x00, 0xB1, 0x40, 0x7F,       // sustain: kept
                 0x00, 0x91, 0x11, 0x64,       // NORMAL Down
                 0x00, 0x13, 0x50,             // running status: Mute Down
                 0x30, 0x11, 0x00,             // velocity 0 ends NORMAL Down
                 0x10, 0x81, 0x13, 0x40,       // note-off ends Mute Down
                 0x10, 0x81, 0x15, 0x40,       // a note-off without its note
                 0x08, 0xE1, 0x00, 0x40,       // pitch bend
                 0x08, 0x91, 0x12, 0x50,       // NORMAL Up, never ended
                 0x00, 0xFF, 0x2F, 0x00}});
}

TEST(PatternDataDecode, ReadsAFileOfAnotherProgram)
{
    // The third track is read: the second also has a note, but decode takes the last track with
    // notes. On channel 1, the velocity-0 note-on at 48 ends 0x11 (length 48) and the note-off at
    // 64 ends 0x13 (length 64). The stray note-off at 80 vanishes, the bend stays at 88, and 0x12
    // at 96 stays open. endTime is 96, the latest tick among the kept events.
    const PatternData d = PatternData::decode(messyFile());
    EXPECT_EQ(d.name, "My Funk");
    EXPECT_EQ(d.comment, "a-b");
    EXPECT_EQ(d.division, 96);
    EXPECT_EQ(d.meter, (MeterFraction{3, 4}));
    const std::vector<PatternEvent> expected = {
        {0, Program, 1, 5, 0, -1},      {0, Controller, 1, 7, 100, -1}, {0, Controller, 1, 64, 127, -1},
        note(0, 0x11, 100, 48, 1),      note(0, 0x13, 80, 64, 1),       {88, PitchBend, 1, 0, 64, -1},
        note(96, 0x12, 80, -1, 1),
    };
    EXPECT_EQ(d.events, expected);
    EXPECT_EQ(d.lowestNote, 0x11);
    EXPECT_EQ(d.highestNote, 0x13);
    EXPECT_EQ(d.endTime, 96);
}

// Encoding what was decoded is a fixed point after the first pass: what the
// pattern form drops (program changes, volume, stray note-offs) is dropped
// once, names get their underscores once, and then nothing changes.
TEST(PatternDataRoundTrip, EncodeOfDecodeIsStable)
{
    for (const Bytes& original : {kSampleBytes, messyFile()}) {
        // The first pass drops what the form does not keep. A second pass must reproduce that
        // pass's bytes and events unchanged.
        const Bytes once = PatternData::decode(original).encode();
        const PatternData reread = PatternData::decode(once);
        EXPECT_EQ(reread.encode(), once);
        EXPECT_EQ(PatternData::decode(reread.encode()), reread);
    }
    const PatternData messy = PatternData::decode(PatternData::decode(messyFile()).encode());
    // Both the space and the hyphen come back as underscores.
    EXPECT_EQ(messy.name, "My_Funk");
    EXPECT_EQ(messy.comment, "a_b");
    ASSERT_EQ(messy.events.size(), 5u); // program and volume left out
    EXPECT_EQ(messy.events.back(), note(96, 0x12, 80, -1, 1)); // still open: no note-off was made up
}

TEST(PatternDataEncode, LeavesOutProgramsBankVolumeAndPanControllers)
{
    std::vector<PatternEvent> events;
    // In MIDI's controller numbering, 0 and 32 are bank select, 7 and 39 volume, and 10 and 42
    // pan; modulation 1, expression 11 and sustain 64 survive.
    for (std::uint8_t controller : {0, 1, 7, 10, 11, 32, 39, 42, 64})
        events.push_back(event(0, Controller, controller, 5));
    events.push_back(event(0, Program, 3));
    std::vector<int> kept;
    for (const PatternEvent& e : PatternData::decode(PatternData::encode("", "", {4, 4}, 240, events)).events)
        kept.push_back(e.data1);
    EXPECT_EQ(kept, (std::vector<int>{1, 11, 64}));
}

TEST(PatternDataEncode, LeavesOutEventsMidiCannotHold)
{
    const std::vector<PatternEvent> events = {
        note(-1, 17, 100, 10),               // before the start
        note(0, 128, 100, 10),               // no note number
        note(0, 17, 200, 10),                // no velocity
        note(0, 17, 0, 10),                  // would read back as a note-off
        note(0, 17, 100, 10, 16),            // no channel
        note(kMaxPatternTick, 17, 100, 1),   // its note-off beyond the largest delta
        {0, static_cast<PatternEventKind>(9), 0, 1, 1, -1},
        note(5, 18, 90, 10),                 // the one that stays
    };
    const PatternData d = PatternData::decode(PatternData::encode("", "", {4, 4}, 240, events));
    EXPECT_EQ(d.events, (std::vector<PatternEvent>{note(5, 18, 90, 10)}));
}

TEST(PatternDataEncode, OrdersEventsAndEndsNotesBeforeTheNextBegins)
{
    // Out of order, and the same stroke twice back to back.
    const std::vector<PatternEvent> events = {note(240, 17, 90, 240), note(0, 17, 100, 240), note(480, 17, 80, 0)};
    const Bytes bytes = PatternData::encode("", "", {4, 4}, 240, events);
    MidiFile file;
    MemoryByteStream in(bytes);
    ASSERT_TRUE(file.read(in).ok());
    // tracks[1] is the stroke track; the cursor yields each event with its absolute tick.
    MidiTrackCursor cursor(file.tracks[1].bytes);
    MidiEvent e;
    std::vector<std::pair<std::int64_t, int>> seen; // tick, status
    while (cursor.next(e) == MidiReadStatus::Event)
        seen.emplace_back(cursor.tick(), e.status);
    // At 240 the first note's off comes before the same key's next on. At 480 the length-0 note
    // writes its on and off at one tick, after the second note's off.
    const std::vector<std::pair<std::int64_t, int>> expected = {
        {0, 0x90}, {240, 0x80}, {240, 0x90}, {480, 0x80}, {480, 0x90}, {480, 0x80}};
    EXPECT_EQ(seen, expected);
    const PatternData d = PatternData::decode(bytes);
    // Decoding returns the notes in time order with their lengths, including the zero length.
    EXPECT_EQ(d.events, (std::vector<PatternEvent>{note(0, 17, 100, 240), note(240, 17, 90, 240), note(480, 17, 80, 0)}));
}

TEST(PatternDataEncode, NamesWithoutStrokesSurvive)
{
    const PatternData d = PatternData::decode(PatternData::encode("Break", "", {4, 4}, 240, {}));
    EXPECT_EQ(d.name, "Break");
    EXPECT_TRUE(d.events.empty());
    // With no events endTime is -1, which songLength still counts as one measure.
    EXPECT_EQ(d.endTime, -1);
    EXPECT_EQ(PatternData::decode(PatternData::encode("", "only a comment", {4, 4}, 240, {})).comment,
              "only_a_comment");
}

TEST(PatternDataEncode, RefusesWhatNoFileCanSay)
{
    struct Case {
        MeterFraction meter;
        std::int32_t division;
        std::int32_t tempo;
    };
    // Refused: division 0 and 40000, a meter of 0 or 300 beats, and tempo 0 and 300. Each case
    // changes one field from values that encode.
    for (const Case c : {Case{{4, 4}, 0, 12000}, Case{{4, 4}, 40000, 12000}, Case{{0, 4}, 240, 12000},
                         Case{{300, 4}, 240, 12000}, Case{{4, 4}, 240, 0}, Case{{4, 4}, 240, 300}}) {
        SCOPED_TRACE(c.division);
        EXPECT_THROW(PatternData::encode("", "", c.meter, c.division, kSampleEvents, c.tempo), PatternDataError);
    }
    // A tempo of its own and a meter the time signature writes as a power of two.
    const Bytes bytes = PatternData::encode("", "", {6, 8}, 480, {}, 9000);
    // Bytes 22 to 29 are the first conductor event, after the 14-byte header and the 8-byte track
    // header. The 6-byte key signature follows, so the tempo event sits at 36 to 42.
    EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.begin() + 30), (Bytes{0x00, 0xFF, 0x58, 0x04, 6, 3, 0x18, 0x08}));
    EXPECT_EQ(Bytes(bytes.begin() + 36, bytes.begin() + 43), (Bytes{0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A}));
}

// ---- which track, which meter --------------------------------------------------

const Bytes kConductor44 = {0x00, 0xFF, 0x2F, 0x00};
Bytes strokeTrack(std::uint8_t code)
{
    // A note-on at 0 and its note-off 0x60 = 96 ticks later, one quarter at division 96.
    return {0x00, 0x90, code, 0x64, 0x60, 0x80, code, 0x40, 0x00, 0xFF, 0x2F, 0x00};
}

TEST(PatternDataDecode, TakesTheLastLaterTrackWithNotes)
{
    struct Case {
        const char* what;
        std::vector<Bytes> tracks;
        int code; // of the stroke read, 0 for none, -c for controller c
    };
    const Bytes noNotes = {0x00, 0xB0, 0x40, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    // A negative code means the first event read is controller -code. The cases show which track
    // is read: the last one after the first that has notes; the first when only it has notes; the
    // last when none has notes.
    const Case cases[] = {
        {"second of two", {kConductor44, strokeTrack(17)}, 17},
        {"last of three", {kConductor44, strokeTrack(17), strokeTrack(19)}, 19},
        {"a later track without notes does not count", {kConductor44, strokeTrack(17), noNotes}, 17},
        {"format 0: the first track", {strokeTrack(21)}, 21},
        {"notes only in the first track", {strokeTrack(22), noNotes}, 22},
        {"no tracks", {}, 0},
        {"no notes at all: the last track, where the name is", {kConductor44, noNotes}, -64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PatternData d = PatternData::decode(smf(1, 96, c.tracks));
        if (c.code == 0) {
            EXPECT_TRUE(d.events.empty());
            continue;
        }
        ASSERT_FALSE(d.events.empty());
        EXPECT_EQ(d.events.front().data1, std::abs(c.code));
    }
}

TEST(PatternDataDecode, MeterComesFromTheCallerTheTimeSignatureOr44)
{
    struct Case {
        const char* what;
        Bytes conductor;
        std::optional<MeterFraction> given;
        MeterFraction expected;
    };
    const Bytes threeFour = {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00};
    // A caller's meter wins over the time signature, but {0, 0} counts as none and gives 4/4, not
    // the file's 3/4. Zero beats and a denominator exponent of 9 also fall back to 4/4.
    const Case cases[] = {
        {"time signature", threeFour, std::nullopt, {3, 4}},
        {"none", kConductor44, std::nullopt, {4, 4}},
        {"the caller's meter wins", threeFour, MeterFraction{6, 8}, {6, 8}},
        {"a caller's meter of nothing is 4/4", threeFour, MeterFraction{0, 0}, {4, 4}},
        {"0 beats", {0x00, 0xFF, 0x58, 0x04, 0, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00}, std::nullopt, {4, 4}},
        {"denominator 2^9", {0x00, 0xFF, 0x58, 0x04, 3, 9, 24, 8, 0x00, 0xFF, 0x2F, 0x00}, std::nullopt, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PatternData::decode(smf(1, 96, {c.conductor, strokeTrack(17)}), c.given).meter, c.expected);
    }
}

// ---- lengths -----------------------------------------------------------------

TEST(PatternDataLength, WholeMeasuresAt240PerQuarter)
{
    struct Case {
        MeterFraction meter;
        std::int32_t division;
        std::int32_t endTime;
        std::int32_t length;
    };
    // songLength counts whole measures at 240 per quarter until they pass endTime scaled to 240.
    // For 4/4 at 480, 2000 becomes 1000, over 960, so two measures: 1920. For 3/4 at 96, 300
    // becomes 750, over 720, so 1440. For 7/5, 7 × 960 / 5 = 1344. At division 1, a 1/64 measure
    // is raised to one file tick, 240, so endTime 5 needs five: 1200.
    const Case cases[] = {
        {{4, 4}, 480, 2000, 1920}, // strokes ending in the second measure: two measures
        {{4, 4}, 240, -1, 960},    // no strokes: one measure
        {{4, 4}, 240, 0, 960},     // strokes only at the start: still one measure, never 0
        {{4, 4}, 240, 960, 960},
        {{4, 4}, 240, 961, 1920},
        {{3, 4}, 96, 300, 1440},
        {{6, 8}, 480, 1500, 1440},
        {{7, 5}, 240, 100, 1344},  // a library meter that is no power of two
        {{0, 0}, 240, 100, 960},   // no meter: 4/4
        {{1, 64}, 1, 5, 1200},     // a measure shorter than a tick counts as one tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.meter.numerator << "/" << c.meter.denominator << " division "
                                        << c.division << " end " << c.endTime);
        PatternData d;
        d.meter = c.meter;
        d.division = c.division;
        d.endTime = c.endTime;
        EXPECT_EQ(d.songLength(), c.length);
    }
}

TEST(PatternDataLength, AFourFourPatternEndingAt2000In480IsTwoMeasures)
{
    const Bytes bytes = smf(1, 480, {kConductor44, {0x00, 0x90, 17, 100, 0x8F, 0x50, 0x80, 17, 100, 0x00, 0xFF, 0x2F, 0x00}});
    const PatternData d = PatternData::decode(bytes); // the note-off: delta 0x0F50 = 2000
    EXPECT_EQ(d.endTime, 2000);
    // measureTicks is in file ticks, 4 × 480 = 1920 for one measure. songLength is two measures at
    // 240 per quarter, 2 × 960, which is the same number.
    EXPECT_EQ(d.measureTicks(), 1920);
    EXPECT_EQ(d.songLength(), 1920);
}

// ---- hostile data ------------------------------------------------------------------

TEST(PatternDataDecode, DamagedDataIsAClearError)
{
    // kMaxPatternEvents + 1 sustain controller events, one past the limit.
    Bytes manyEvents;
    for (std::size_t i = 0; i <= kMaxPatternEvents; ++i)
        manyEvents.insert(manyEvents.end(), {0x00, 0xB0, 0x40, 0x00});
    manyEvents.insert(manyEvents.end(), {0x00, 0xFF, 0x2F, 0x00});
    // 0xFF 0xFF 0xFF 0x7F is the largest four-byte delta; the note-off one tick after it goes past
    // the largest time.
    const Bytes farDeltas = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 17, 100, 0x01, 0x80, 17, 0, 0x00, 0xFF, 0x2F, 0x00};
    Bytes truncatedHeader = kSampleBytes;
    truncatedHeader.resize(10);
    Bytes truncatedTrack = kSampleBytes;
    // Dropping the last 6 bytes leaves the track header promising more bytes than remain.
    truncatedTrack.resize(kSampleBytes.size() - 6);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // Messages name the damaged track counting from 1, and damage in a track with no strokes is
    // still reported. At division 1, the largest delta scaled to 240 per quarter is longer than a
    // song holds.
    const Case cases[] = {
        {"nothing", {}, "MThd"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, "MThd"},
        {"truncated header", truncatedHeader, "header"},
        {"truncated track", truncatedTrack, "beyond the data"},
        {"division 0", smf(1, 0, {kConductor44, strokeTrack(17)}), "division 0"},
        {"time-code division", smf(1, -7400, {kConductor44, strokeTrack(17)}), "time-code"},
        {"data byte without status", smf(1, 96, {kConductor44, {0x00, 0x11, 0x40}}), "running status"},
        {"event cut off", smf(1, 96, {kConductor44, {0x00, 0x90, 0x11}}), "track 2"},
        {"damage in a track that holds no strokes", smf(1, 96, {{0x00, 0xFF, 0x58, 0x09, 1}, strokeTrack(17)}),
         "track 1"},
        {"note number above 127", smf(1, 96, {kConductor44, {0x00, 0x9F, 17, 100, 0x10, 0x8F, 0xFF, 0x40, 0x00, 0xFF, 0x2F, 0x00}}),
         "status byte where a data byte was due"},
        {"delta of five bytes", smf(1, 96, {kConductor44, {0x80, 0x80, 0x80, 0x80, 0x01, 0x90, 1, 1}}), "track 2"},
        {"too many events", smf(1, 96, {kConductor44, manyEvents}), "more than 65536 events"},
        {"beyond the largest time", smf(1, 96, {kConductor44, farDeltas}), "beyond"},
        {"longer than a song holds", smf(1, 1, {kConductor44, {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 17, 100, 0x00, 0xFF, 0x2F, 0x00}}),
         "longer than a song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            PatternData::decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const PatternDataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(PatternDataDecode, AFileEndingWithoutEndOfTrackIsReadAsItStands)
{
    // The track stops after the note-off with no end-of-track event; the note still reads with
    // length 96.
    const PatternData d = PatternData::decode(smf(1, 96, {kConductor44, {0x00, 0x90, 17, 100, 0x60, 0x80, 17, 0}}));
    EXPECT_EQ(d.events, (std::vector<PatternEvent>{note(0, 17, 100, 96)}));
}

// Every cut through a pattern either decodes or is refused; nothing else
// (the sanitizers watch the reads).
// A file cut anywhere is refused, or decodes to the events the whole file
// begins with: a truncation never invents or changes a stroke (a note whose
// note-off was cut keeps length -1). Cuts inside the 14-byte header are
// always refused.
TEST(PatternDataDecode, EveryTruncationIsDecodedOrRefused)
{
    for (const Bytes& whole : {kSampleBytes, messyFile()}) {
        const PatternData full = PatternData::decode(whole);
        ASSERT_FALSE(full.events.empty());
        int refused = 0;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(size);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            try {
                const PatternData part = PatternData::decode(cut);
                // Each cut inside the 14-byte header must be refused. A cut that decodes may hold
                // fewer events, but each one must match the full file's event at the same index.
                EXPECT_GE(size, 14u) << "a cut header decoded";
                ASSERT_LE(part.events.size(), full.events.size());
                for (std::size_t i = 0; i < part.events.size(); ++i) {
                    const PatternEvent& a = part.events[i];
                    const PatternEvent& b = full.events[i];
                    EXPECT_EQ(a.time, b.time);
                    EXPECT_EQ(a.kind, b.kind);
                    EXPECT_EQ(a.channel, b.channel);
                    EXPECT_EQ(a.data1, b.data1);
                    EXPECT_EQ(a.data2, b.data2);
                    // A cut between a note-on and its note-off leaves that note open with -1.
                    EXPECT_TRUE(a.length == b.length || a.length == -1) << "event " << i;
                }
            } catch (const PatternDataError&) {
                ++refused;
            }
        }
        // At least the 14 header cuts are refused.
        EXPECT_GE(refused, 14);
    }
}

TEST(PatternDataRead, ReadsOneFileFromAStreamAndStopsAfterIt)
{
    Bytes stream = kSampleBytes;
    // Four bytes after the file, which readInt32 reads low byte first as 42.
    stream.insert(stream.end(), {0x2A, 0, 0, 0});
    ByteArrayStream in(stream);
    // read stops right after the file's last byte, so the next read sees the trailing integer.
    EXPECT_EQ(PatternData::read(in).endTime, 360);
    EXPECT_EQ(in.readInt32(), 42);

    Bytes cut(kSampleBytes.begin(), kSampleBytes.end() - 3);
    ByteArrayStream short_(cut);
    // Three bytes short, the stream runs out, which surfaces as StreamError, not PatternDataError.
    EXPECT_THROW(PatternData::read(short_), StreamError);
}

// ---- an independent reader -------------------------------------------------------------


TEST(PatternDataEncode, AnIndependentReaderReadsTheFile)
{
    std::vector<PatternEvent> events = kSampleEvents;
    events.push_back(event(300, PitchBend, 0x00, 0x48));
    const std::string path = std::string(PTX_TEST_TMP) + "/strum_pattern_mido.mid";
    {
        FileByteStream out(path, FileByteStream::Mode::Write);
        const Bytes bytes = PatternData::encode("Funk A", "tight", {3, 4}, 480, events);
        out.write(bytes.data(), bytes.size());
        out.release();
    }
    // With allow_exceptions false, output that is not JSON parses to a discarded value, which
    // fails the comparison instead of throwing.
    const nlohmann::json seen = nlohmann::json::parse(test::runMidoDump(path), nullptr, false);
    // Each event as track, absolute tick and raw bytes. The 3/4 meter at 480 shows only in the
    // time signature. The ticks are the event times as given, so the bend at 300 sits between the
    // second note's on at 240 and its off at 360.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"track": 0, "tick": 0, "bytes": [255, 88, 4, 3, 2, 24, 8]},
        {"track": 0, "tick": 0, "bytes": [255, 89, 2, 0, 0]},
        {"track": 0, "tick": 0, "bytes": [255, 81, 3, 7, 161, 32]},
        {"track": 0, "tick": 0, "bytes": [255, 47, 0]},
        {"track": 1, "tick": 0, "bytes": [255, 3, 12, 70, 117, 110, 107, 95, 65, 47, 116, 105, 103, 104, 116]},
        {"track": 1, "tick": 0, "bytes": [255, 5, 12, 70, 117, 110, 107, 95, 65, 47, 116, 105, 103, 104, 116]},
        {"track": 1, "tick": 0, "bytes": [144, 17, 100]},
        {"track": 1, "tick": 120, "bytes": [128, 17, 100]},
        {"track": 1, "tick": 240, "bytes": [144, 18, 80]},
        {"track": 1, "tick": 300, "bytes": [224, 0, 72]},
        {"track": 1, "tick": 360, "bytes": [128, 18, 80]},
        {"track": 1, "tick": 360, "bytes": [255, 47, 0]}
    ])");
    EXPECT_EQ(seen, expected) << seen.dump();
}

} // namespace
} // namespace ptx
