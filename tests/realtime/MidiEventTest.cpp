/*
 * Checks the single-event reader and the track cursor built on it against hand-made byte strings.
 * readEvent takes a buffer, a position and a running-status byte, then either fills a MidiEvent
 * and advances both or reports a damage status. MidiTrackCursor alternates delta times with those
 * reads and keeps an absolute tick. The table test pins down each kind of status, running status,
 * the velocity-0 rewrite and each failure code. The cursor tests walk whole tracks, check that an
 * ended walk keeps returning its end status, and feed random bytes to show a walk always stops
 * with payload views inside the buffer.
 */
#include "realtime/MidiEvent.h"
#include "realtime/MidiTrackCursor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ptx;

using Bytes = std::vector<std::uint8_t>;

TEST(ReadEvent, TakesEachKindOfEventApart)
{
    // Each row is one read from position 0. consumed is compared for every row; the event fields
    // and runningAfter are compared only when the read is not damage. In the sysex-escape row, F7
    // 02 takes two payload bytes and stops at 4, leaving the trailing 0x99 unread. In the
    // five-byte-length row, four continuation bytes precede 0x01, which gives LengthTooLong.
    const struct {
        const char* name;
        Bytes data;
        std::uint8_t running; // running status before the read
        MidiReadStatus result;
        std::uint8_t status, data1, data2;
        std::size_t payload;  // payload size
        std::size_t consumed; // bytes the read moved on (0 on failure)
        // Channel statuses are expected to replace running status, while meta, sysex and other
        // system statuses leave it alone. In the velocity-0 rows the event reads as 0x83 or 0x81,
        // but running status stays 0x93 or 0x91, so only the event is rewritten.
        std::uint8_t runningAfter;
    } cases[] = {
        {"note-on", {0x93, 0x3C, 0x64}, 0, MidiReadStatus::Event, 0x93, 0x3C, 0x64, 0, 3, 0x93},
        {"note-on velocity 0 is a note-off", {0x93, 0x3C, 0x00}, 0, MidiReadStatus::Event, 0x83, 0x3C, 0, 0, 3, 0x93},
        {"running status", {0x3E, 0x50}, 0x91, MidiReadStatus::Event, 0x91, 0x3E, 0x50, 0, 2, 0x91},
        {"running note-on velocity 0", {0x3E, 0x00}, 0x91, MidiReadStatus::Event, 0x81, 0x3E, 0, 0, 2, 0x91},
        {"controller", {0xB2, 0x07, 0x64}, 0x91, MidiReadStatus::Event, 0xB2, 0x07, 0x64, 0, 3, 0xB2},
        {"program change has one data byte", {0xC5, 0x18, 0x40}, 0, MidiReadStatus::Event, 0xC5, 0x18, 0, 0, 2, 0xC5},
        {"channel pressure has one data byte", {0xD0, 0x33}, 0, MidiReadStatus::Event, 0xD0, 0x33, 0, 0, 2, 0xD0},
        {"running program change", {0x19}, 0xC5, MidiReadStatus::Event, 0xC5, 0x19, 0, 0, 1, 0xC5},
        {"pitch bend", {0xE1, 0x00, 0x40}, 0, MidiReadStatus::Event, 0xE1, 0x00, 0x40, 0, 3, 0xE1},
        {"sysex", {0xF0, 0x03, 0x7E, 0x01, 0xF7}, 0x90, MidiReadStatus::Event, 0xF0, 0, 0, 3, 5, 0x90},
        {"sysex escape carries a length too", {0xF7, 0x02, 0xF8, 0xFA, 0x99}, 0x90, MidiReadStatus::Event, 0xF7, 0, 0, 2, 4, 0x90},
        {"text meta keeps running status", {0xFF, 0x01, 0x02, 'h', 'i'}, 0x90, MidiReadStatus::Event, 0xFF, 0x01, 0, 2, 5, 0x90},
        {"end of track", {0xFF, 0x2F, 0x00}, 0, MidiReadStatus::EndOfTrack, 0xFF, 0x2F, 0, 0, 3, 0},
        {"other system status carries nothing", {0xF8, 0x3C}, 0x90, MidiReadStatus::Event, 0xF8, 0, 0, 0, 1, 0x90},
        {"data byte without running status", {0x3C, 0x64}, 0, MidiReadStatus::NoRunningStatus, 0, 0, 0, 0, 0, 0},
        {"note cut short", {0x90, 0x3C}, 0, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0},
        {"note number above 127", {0x8F, 0xFF, 0x40}, 0, MidiReadStatus::StatusInData, 0, 0, 0, 0, 0, 0},
        {"velocity above 127", {0x90, 0x3C, 0x80}, 0, MidiReadStatus::StatusInData, 0, 0, 0, 0, 0, 0},
        {"program change without its byte", {0xC0}, 0, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0},
        {"meta without type", {0xFF}, 0, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0},
        {"meta without length", {0xFF, 0x01}, 0, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0},
        {"meta length beyond data", {0xFF, 0x01, 0x05, 'a'}, 0, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0},
        {"sysex length beyond data", {0xF0, 0x81, 0x00, 0x01}, 0, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0},
        {"sysex length of 5 bytes", {0xF0, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, MidiReadStatus::LengthTooLong, 0, 0, 0, 0, 0, 0},
        {"nothing", {}, 0x90, MidiReadStatus::Truncated, 0, 0, 0, 0, 0, 0x90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t pos = 0;
        std::uint8_t running = c.running;
        MidiEvent e;
        // ASSERT rather than EXPECT: a wrong status return ends the whole test before the field
        // checks run.
        ASSERT_EQ(readEvent(c.data, pos, running, e), c.result);
        EXPECT_EQ(pos, c.consumed);
        // On damage the event fields go unchecked, and the running byte must equal its value
        // before the call, so a failed read leaves running status as it was; the empty-input row
        // checks this with 0x90.
        if (isDamage(c.result)) {
            EXPECT_EQ(running, c.running);
            continue;
        }
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.data1, c.data1);
        EXPECT_EQ(e.data2, c.data2);
        EXPECT_EQ(e.payload.size(), c.payload);
        EXPECT_EQ(running, c.runningAfter);
    }
}

TEST(ReadEvent, PayloadPointsIntoTheData)
{
    const Bytes data{0xFF, 0x05, 0x03, 'C', 'm', ' '};
    std::size_t pos = 0;
    std::uint8_t running = 0;
    MidiEvent e;
    ASSERT_EQ(readEvent(data, pos, running, e), MidiReadStatus::Event);
    // The payload is a view into the caller's buffer, starting just after FF 05 03, so an event's
    // payload is only usable while that buffer lives.
    EXPECT_EQ(e.payload.data(), data.data() + 3);
    EXPECT_EQ(std::string(e.payload.begin(), e.payload.end()), "Cm ");
}

namespace {

// One cursor step: the status returned, the cursor's tick after that step, and the event it
// filled.
struct Read {
    MidiReadStatus status;
    std::int64_t tick;
    MidiEvent event;
};

// Calls next until it returns anything but Event and keeps every step, the final one included, so
// three events plus end of track give four entries.
std::vector<Read> walk(const Bytes& track)
{
    std::vector<Read> out;
    MidiTrackCursor cursor(track);
    for (;;) {
        MidiEvent e;
        const MidiReadStatus s = cursor.next(e);
        // The tick is read after next, so it already includes the delta consumed in this step.
        out.push_back({s, cursor.tick(), e});
        if (s != MidiReadStatus::Event)
            return out;
    }
}

} // namespace

TEST(MidiTrackCursor, RunningStatusNoteOnWithVelocity0ReadsAsNoteOff)
{
    // 90 3C 40, then running status: 3C 00 (off), 3E 40 (on again).
    const Bytes track{0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, 0x00, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const auto reads = walk(track);
    ASSERT_EQ(reads.size(), 4u);
    // Running status 0x90 with velocity 0 reads back as 0x80, while the following 3E 40 still uses
    // 0x90 as a note-on.
    EXPECT_EQ(reads[1].event.status, 0x80);
    EXPECT_EQ(reads[1].event.data1, 0x3C);
    // The delta 0x60 is 96, so the note-off lands at tick 96.
    EXPECT_EQ(reads[1].tick, 96);
    EXPECT_EQ(reads[2].event.status, 0x90);
    EXPECT_EQ(reads[2].event.data1, 0x3E);
    EXPECT_EQ(reads[3].status, MidiReadStatus::EndOfTrack);
}

TEST(MidiTrackCursor, A200ByteMetaIsSkippedCompletely)
{
    Bytes track{0x00, 0xFF, 0x01, 0x81, 0x48}; // 200 as a variable-length quantity
    track.insert(track.end(), 200, 0x7F);       // payload bytes that would read as data
    track.insert(track.end(), {0x10, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    // If any of the 200 payload bytes of 0x7F were read as events, there would be more than three
    // reads.
    const auto reads = walk(track);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].event.payload.size(), 200u);
    EXPECT_EQ(reads[1].event.status, 0x90);
    // The meta sits at delta 0 and the next delta 0x10 is 16, so the note-on is at tick 16.
    EXPECT_EQ(reads[1].tick, 16);
    EXPECT_EQ(reads[2].status, MidiReadStatus::EndOfTrack);
}

TEST(MidiTrackCursor, EndedWalkStaysEnded)
{
    // where is the offset at which the record that ended the walk begins. For example, it is 4
    // when the delta 0x81 is cut short after the first four-byte event, and 4 when the data simply
    // ends there.
    const struct {
        const char* name;
        Bytes track;
        MidiReadStatus end;
        std::size_t where; // eventStart at the end
    } cases[] = {
        {"end of track", {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x40}, MidiReadStatus::EndOfTrack, 0},
        {"no end of track", {0x00, 0x90, 0x3C, 0x40}, MidiReadStatus::NoEndOfTrack, 4},
        {"empty track", {}, MidiReadStatus::NoEndOfTrack, 0},
        {"delta cut short", {0x00, 0x90, 0x3C, 0x40, 0x81}, MidiReadStatus::Truncated, 4},
        {"delta of 5 bytes", {0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}, MidiReadStatus::LengthTooLong, 0},
        {"delta without event", {0x00, 0x90, 0x3C, 0x40, 0x00}, MidiReadStatus::Truncated, 4},
        {"data byte first", {0x00, 0x3C, 0x40}, MidiReadStatus::NoRunningStatus, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiTrackCursor cursor(c.track);
        MidiEvent e;
        MidiReadStatus s = MidiReadStatus::Event;
        // At most ten steps: each case ends well within that, and the cap keeps the loop finite if
        // a cursor never ends.
        for (int i = 0; i < 10 && s == MidiReadStatus::Event; ++i)
            s = cursor.next(e);
        EXPECT_EQ(s, c.end);
        EXPECT_TRUE(cursor.ended());
        EXPECT_EQ(cursor.eventStart(), c.where);
        // Further calls after the end must repeat the same status, so callers can keep polling
        // next.
        EXPECT_EQ(cursor.next(e), c.end);
        EXPECT_EQ(cursor.next(e), c.end);
    }
}

TEST(MidiTrackCursor, EveryWalkOfRandomBytesEndsWithinItsLength)
{
    // A fixed seed makes any failing round repeat.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 300);
    for (int round = 0; round < 2000; ++round) {
        Bytes track(static_cast<std::size_t>(length(random)));
        for (auto& b : track)
            b = static_cast<std::uint8_t>(byte(random));
        MidiTrackCursor cursor(track);
        MidiEvent e;
        std::size_t steps = 0;
        while (cursor.next(e) == MidiReadStatus::Event) {
            ++steps;
            // The test allows no more Event steps than there are bytes, which rules out a step
            // that returns Event without moving on.
            ASSERT_LE(steps, track.size());
            ASSERT_LE(cursor.position(), track.size());
            // Only non-empty payloads are checked, since an empty span's data pointer need not
            // point into the track.
            if (!e.payload.empty()) {
                ASSERT_GE(e.payload.data(), track.data());
                ASSERT_LE(e.payload.data() + e.payload.size(), track.data() + track.size());
            }
        }
    }
}
