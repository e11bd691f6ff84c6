/*
 * Tests the conversion between a chord and a standard MIDI file clip. It checks the exact layout
 * of a written clip and that an external reader reached through runMidoDump sees the same events.
 * It also checks that reading a clip back gives a user chord, and that the opening chord of files
 * built with MidiFile is found. Files with no chord must throw StreamError.
 */
#include "platform/HexText.h"
#include "tests/support/MidoReader.h"
#include "chords/ChordMidiClip.h"
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace ptx {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const Bytes& bytes) { return toHex(bytes); }

// A user chord named "user" whose notes are given in the order the test wants them written.
Chord userChord(std::vector<std::int16_t> notes)
{
    Chord chord;
    chord.setFromMenu(56006, 21101); // E
    chord.isUser = true;
    chord.userName.assign("user");
    chord.setUserNotes(notes);
    return chord;
}

std::vector<int> noteList(const Chord& chord)
{
    return {chord.userNoteList().begin(), chord.userNoteList().end()};
}

TEST(ChordMidiClip, LayoutByteForByte)
{
    // The note-offs follow a delta one bar after the note-ons, and the lyric holds the chord text.
    EXPECT_EQ(hex(toMidiClip(userChord({52, 59, 64}))),
              "4d546864000000060001000200" "60"              // format 1, 2 tracks, 96 per quarter
              "4d54726b00000004" "00ff2f00"                  // track 1: end of track only
              "4d54726b00000028"
              "00ff0507" "45207573657220"                    // lyric "E user "
              "00903464" "00903b64" "00904064"               // note-ons, velocity 100
              "8300803464" "00803b64" "00804064"             // note-offs, the first a bar later
              "00ff2f00");
}

// An independent reader (mido, from Debian's python3-mido) sees the clip as
// the chord's notes sounding for one bar.
TEST(ChordMidiClip, AnIndependentReaderSeesTheChord)
{
    // PTX_TEST_TMP gives the directory where the clip is written for the external reader.
    const std::string path = std::string(PTX_TEST_TMP) + "/chord_clip.mid";
    Chord chord;
    chord.setFromMenu(56002, 22104);
    const std::int16_t voiced[] = {68, 61, 56, 49};
    chord.setUserNotes(voiced);
    {
        FileByteStream file(path, FileByteStream::Mode::Write);
        const Bytes clip = toMidiClip(chord);
        file.write(clip.data(), clip.size());
        file.release();
    }
    const std::string out = test::runMidoDump(path);
    ASSERT_FALSE(out.empty());

    std::vector<std::string> seen;
    // Each JSON entry carries track, tick and the event bytes; they are joined into "track@tick:
    // bytes" lines so one vector comparison checks order and timing.
    for (const auto& m : nlohmann::json::parse(out)) {
        std::string line = std::to_string(m["track"].get<int>()) + "@" + std::to_string(m["tick"].get<int>()) + ":";
        for (int b : m["bytes"])
            line += " " + std::to_string(b);
        seen.push_back(line);
    }
    const std::vector<std::string> expected = {
        "0@0: 255 47 0",
        "1@0: 255 5 6 68 98 32 109 55 32", // "Db m7 "
        "1@0: 144 68 100", "1@0: 144 61 100", "1@0: 144 56 100", "1@0: 144 49 100",
        "1@384: 128 68 100", "1@384: 128 61 100", "1@384: 128 56 100", "1@384: 128 49 100",
        "1@384: 255 47 0",
    };
    EXPECT_EQ(seen, expected);
}

TEST(ChordMidiClip, RoundTripGivesAUserChordOnTheLowestNote)
{
    // The lowest written note, 40, gives root E in octave 3, and the highest, 64, gives the
    // position.
    const Chord read = fromMidiClip(toMidiClip(userChord({64, 59, 55, 52, 47, 40})));
    EXPECT_TRUE(read.isUser);
    EXPECT_EQ(read.userName.view(), "user");
    EXPECT_EQ(noteList(read), (std::vector<int>{64, 59, 55, 52, 47, 40})); // in file order
    EXPECT_EQ(read.root.text(), "E");
    EXPECT_EQ(read.root.octave, 3);
    EXPECT_EQ(read.position.absolutePitch(), 64);
    EXPECT_EQ(read.chordText(), "E user");
}

// A file from elsewhere: a conductor track, then a note track built by `fill`.
Bytes foreignFile(void (*fill)(MidiTrack&), int format = 1)
{
    MidiFile file;
    file.format = static_cast<std::int16_t>(format);
    file.addTrack();
    if (format == 1) {
        file.tracks[0].appendDelta(0);
        file.tracks[0].appendTempo(500000);
        file.tracks[0].appendDelta(0);
        file.tracks[0].appendEndOfTrack();
        file.addTrack();
    }
    fill(file.tracks.back());
    file.tracks.back().appendDelta(0);
    file.tracks.back().appendEndOfTrack();
    ByteArrayStream out;
    file.write(out);
    return out.bytes();
}

// Every note gets delta 0, so all sound at the same tick; the channel is OR'd into the note-on
// status.
void notesOn(MidiTrack& t, std::initializer_list<int> notes, std::uint8_t channel = 0)
{
    for (int n : notes) {
        t.appendDelta(0);
        t.appendEvent(static_cast<std::uint8_t>(kStatusNoteOn | channel), static_cast<std::uint8_t>(n), 90);
    }
}

TEST(ChordMidiClip, ReadsTheOpeningChordOfForeignFiles)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<int> notes;
    };
    // The reader must skip a program change, keep only six notes, and stop at the first velocity-0
    // note-on or note-off.
    const Case cases[] = {
        {"program change first, channel 3", foreignFile([](MidiTrack& t) {
             t.appendDelta(0);
             t.appendEvent(0xC3, 25);
             notesOn(t, {48, 55, 60}, 3);
         }),
         {48, 55, 60}},
        {"more than six notes", foreignFile([](MidiTrack& t) { notesOn(t, {40, 45, 50, 55, 59, 64, 67, 71}); }),
         {40, 45, 50, 55, 59, 64}},
        {"a note-on of velocity 0 ends the chord", foreignFile([](MidiTrack& t) {
             notesOn(t, {60, 64});
             t.appendDelta(96);
             t.appendEvent(kStatusNoteOn, 60, 0);
             notesOn(t, {67});
         }),
         {60, 64}},
        {"a note-off ends the chord", foreignFile([](MidiTrack& t) {
             notesOn(t, {57});
             t.appendDelta(10);
             t.appendEvent(kStatusNoteOff, 57, 0);
             notesOn(t, {60, 64});
         }),
         {57}},
        {"format 0, one track", foreignFile([](MidiTrack& t) { notesOn(t, {62, 57}); }, 0), {62, 57}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chord chord = fromMidiClip(c.file);
        EXPECT_EQ(noteList(chord), c.notes);
        // The root comes from the lowest note and the position from the highest, whatever their
        // order in the file.
        EXPECT_EQ(chord.root.absolutePitch(), *std::min_element(c.notes.begin(), c.notes.end()));
        EXPECT_EQ(chord.position.absolutePitch(), *std::max_element(c.notes.begin(), c.notes.end()));
    }
}

TEST(ChordMidiClip, FilesWithoutAChordAreRefused)
{
    const Bytes text = {'h', 'e', 'l', 'l', 'o'};
    const Bytes noTracks = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96};
    Bytes truncated = toMidiClip(userChord({60}));
    truncated.resize(30);
    // Refused inputs: empty bytes, non-MIDI text, a header declaring no tracks, a clip cut to 30
    // bytes, a track holding only a lyric, and a track holding only a note-off.
    const Bytes cases[] = {
        {},
        text,
        noTracks,
        truncated,
        foreignFile([](MidiTrack& t) {
            t.appendDelta(0);
            t.appendMetaText(kMetaLyric, "C ");
        }),
        foreignFile([](MidiTrack& t) { t.appendDelta(0), t.appendEvent(kStatusNoteOff, 60, 64); }),
    };
    for (const Bytes& bytes : cases)
        EXPECT_THROW(fromMidiClip(bytes), StreamError) << hex(bytes);
}

} // namespace
} // namespace ptx
