// Chords as MIDI, read back by an independent reader (mido): lyrics naming
// the chords, note-ons of the voiced notes, note-offs after the duration
// the knobs allow, velocities, and the last chord's measure end.

#include "song/ChordsAsMidi.h"

#include "chords/ChordSymbolParser.h"
#include "chords/ChordVoicer.h"
#include "knobs/KnobSet.h"
#include "platform/ByteStreams.h"
#include "song/ChartData.h"
#include "strum/StrumKnobs.h"
#include "tests/song/SongTestSupport.h"
#include "tests/support/MidoReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ptx {
namespace {

constexpr int kDurationKnob = 74; // CHmd
constexpr int kBalanceKnob = 75;  // CHmb

using Message = test::MidoMessage;

// Writes the file and reads it back with mido.
std::vector<Message> exportAndRead(std::span<const std::pair<Chord, std::int32_t>> chords, const KnobSet* knobs,
                                   const ChartData* chart = nullptr, std::int32_t baseTick = 0)
{
    // mido reads from a path, so the bytes are first written to a file in the scratch directory.
    ByteArrayStream out;
    writeChordsAsMidi(out, chords, knobs, chart, baseTick);
    const auto path = test::songScratchDir() / "chords.mid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes().data()), static_cast<std::streamsize>(out.bytes().size()));
    return test::readMidoMessages(path.string());
}

// Parses the symbol and voices it with the given knobs, so the chord has notes to export.
Chord voiced(std::string_view symbol, const KnobSet& knobs)
{
    Chord chord = parseChordSymbol(symbol);
    ChordVoicer(knobs).voiceChord(chord, 0, -1);
    return chord;
}

TEST(ChordsAsMidiTest, ChordsWithLimitedDuration)
{
    KnobSet knobs;
    knobs.setValue(kDurationKnob, 3); // at most 240 ticks
    const std::vector<std::pair<Chord, std::int32_t>> chords = {{voiced("C", knobs), 0}, {voiced("G7", knobs), 960}};
    const std::vector<Message> messages = exportAndRead(chords, &knobs);

    // The first track holds only its end-of-track meta event.
    const std::vector<Message> first = test::ofTrack(messages, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].bytes, (std::vector<int>{0xFF, 0x2F, 0x00}));

    const std::vector<Message> track = test::ofTrack(messages, 1);
    std::vector<std::pair<int, std::string>> lyrics;
    std::vector<int> onTicks, offTicks;
    for (const Message& m : track) {
        if (m.isLyric())
            lyrics.emplace_back(m.tick, m.lyric());
        if (m.isNoteOn()) {
            onTicks.push_back(m.tick);
            EXPECT_EQ(m.bytes[2], 100) << "CHmv's default";
        }
        if (m.isNoteOff()) {
            offTicks.push_back(m.tick);
            EXPECT_EQ(m.bytes[2], 0);
        }
    }
    // Each chord's lyric sits on that chord's start tick and ends with a space.
    EXPECT_EQ(lyrics, (std::vector<std::pair<int, std::string>>{{0, "Cma "}, {960, "G7 "}}));
    const std::size_t cNotes = chords[0].first.voicing.voiceList().size();
    const std::size_t gNotes = chords[1].first.voicing.voiceList().size();
    // There must be one note-on and one note-off for each voiced note of both chords.
    ASSERT_EQ(onTicks.size(), cNotes + gNotes);
    ASSERT_EQ(offTicks.size(), cNotes + gNotes);
    for (std::size_t i = 0; i < offTicks.size(); ++i) {
        // C's notes start at 0 and end 240 later. G7's notes start at 960 and end at 1200, cut by
        // the knob rather than running on to the end of the measure.
        EXPECT_EQ(onTicks[i], i < cNotes ? 0 : 960);
        EXPECT_EQ(offTicks[i], i < cNotes ? 240 : 1200);
    }
    // The voiced notes, top first, each note-off in the note-ons' order.
    for (std::size_t i = 0; i < cNotes; ++i)
        EXPECT_EQ(track[1 + i].bytes[1], chords[0].first.voicing.voices[i].pitch);
    // The track ends with the last note-off at 1200, not at 1920, the end of G7's measure.
    EXPECT_EQ(track.back().bytes, (std::vector<int>{0xFF, 0x2F, 0x00}));
    EXPECT_EQ(track.back().tick, 1200);
}

TEST(ChordsAsMidiTest, Lyrics)
{
    // A user chord, whose lyric carries its name after the root.
    Chord user = parseChordSymbol("Eb");
    user.isUser = true;
    user.userName.assign("my Eb");
    const std::pair<Chord, const char*> cases[] = {
        {parseChordSymbol("C"), "Cma "},     {parseChordSymbol("F#m"), "F# m "},
        {parseChordSymbol("Bb7"), "Bb 7 "},  {parseChordSymbol("C/E"), "Cma/E "},
        {parseChordSymbol("D/F#"), "Dma/F#  "}, {user, "Eb my Eb "},
        {parseChordSymbol("N.C."), "NC "},
    };
    // Root, quality and slash bass are laid out in each lyric as the table shows.
    for (const auto& [chord, lyric] : cases)
        EXPECT_EQ(chordLyric(chord), lyric);
}

TEST(ChordsAsMidiTest, WithoutKnobsEveryNoteHasVelocity100AndLastsToTheMeasureEnd)
{
    KnobSet knobs;
    const Chord am = voiced("Am", knobs);
    // One A minor chord at tick 480, with no knobs and no chart.
    const std::vector<std::pair<Chord, std::int32_t>> chords = {{am, 480}};
    int ons = 0;
    int offs = 0;
    for (const Message& m : test::ofTrack(exportAndRead(chords, nullptr), 1)) {
        if (m.isNoteOn()) {
            ++ons;
            EXPECT_EQ(m.bytes[2], 100);
        }
        if (m.isNoteOff()) {
            ++offs;
            // With no chart the note-offs fall at 960, the end of the 960-tick measure the chord
            // starts in.
            EXPECT_EQ(m.tick, 960);
        }
    }
    // One note-on and one note-off for every voice of the chord.
    EXPECT_EQ(ons, am.voicing.voiceCount);
    EXPECT_EQ(offs, am.voicing.voiceCount);
    EXPECT_GT(ons, 0);
}

TEST(ChordsAsMidiTest, LastChordEndsWithTheChartsMeasure)
{
    KnobSet knobs;
    ChartData chart(knobs);
    chart.setMeter(1, ChartMeter{3, 4, 3}, -1); // measure 1 runs from 960 to 1680
    // The offsets are relative to the base tick of 960 passed below, so C starts at 960 and F at
    // 1200, both in measure 1.
    const std::vector<std::pair<Chord, std::int32_t>> chords = {{voiced("C", knobs), 0}, {voiced("F", knobs), 240}};
    int lastOff = -1;
    for (const Message& m : test::ofTrack(exportAndRead(chords, nullptr, &chart, 960), 1))
        if (m.isNoteOff())
            lastOff = m.tick;
    EXPECT_EQ(lastOff, 720); // the fragment starts at 960: F at 1200 lasts to 1680
}

TEST(ChordsAsMidiTest, VoiceCountAndBalanceFromTheKnobs)
{
    KnobSet knobs;
    const Chord chord = voiced("E", knobs);
    // The chord has at least three voices, so a limit of two is visible.
    ASSERT_GE(chord.voicing.voiceList().size(), 3u);
    // The voice count knob keeps two of the voices.
    knobs.setValue(knob::kNormalVoices, 2);
    // Balance is switched on, with the same upper and lower amounts.
    knobs.setValue(kBalanceKnob, 1);
    knobs.setValue(knob::kStrumBalanceOn, 1);
    knobs.setValue(knob::kStrumBalanceUpper, 20);
    knobs.setValue(knob::kStrumBalanceLower, 20);
    const std::vector<std::pair<Chord, std::int32_t>> chords = {{chord, 0}};
    std::vector<int> velocities;
    for (const Message& m : test::ofTrack(exportAndRead(chords, &knobs), 1))
        if (m.isNoteOn())
            velocities.push_back(m.bytes[2]);
    ASSERT_EQ(velocities.size(), 2u);
    EXPECT_NE(velocities[0], velocities[1]) << "the balance shades the voices";
}

} // namespace
} // namespace ptx
