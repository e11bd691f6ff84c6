/*
 * Writes a chart fragment's chords as a two-track format 1 MIDI file. writeChordsAsMidi orders the
 * chords by tick and gives each a duration up to the next chord, the last one up to the next
 * measure start. limitedDuration then caps that by CHmd, and writeChord emits the lyric, the
 * note-ons and the note-offs. soundingNotes and noteVelocity read the knobs and fall back to plain
 * values when there are none. The first track holds only its end-of-track event.
 */
#include "song/ChordsAsMidi.h"

#include "knobs/KnobSet.h"
#include "realtime/MidiEvent.h"
#include "realtime/MidiFile.h"
#include "song/ChartData.h"
#include "strum/PatternData.h"
#include "strum/StrumKnobs.h"
#include "strum/VoiceVelocity.h"
#include "knobs/KnobIndex.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace ptx {
namespace {

constexpr int kChordNotesVelocity = knobIndex("CHmv");
constexpr int kChordNotesDuration = knobIndex("CHmd");
constexpr int kChordNotesBalance = knobIndex("CHmb");

constexpr std::uint8_t kPlainVelocity = 100;
// One 4/4 measure at 240 per quarter, 960 ticks, used as the grid when no chart is given.
constexpr std::int32_t kPlainMeasureTicks = 4 * kSongTicksPerQuarter;
// The longest a chord sounds for each CHmd choice; 0 = until the next chord.
constexpr std::array<std::int32_t, 6> kDurationLimits = {0, 960, 480, 240, 120, 60};

std::string_view accidentalText(const NoteName& note) noexcept
{
    // Each accidental text carries its own trailing space, and a natural adds nothing.
    if (note.accidental > 0)
        return "# ";
    if (note.accidental < 0)
        return "b ";
    return "";
}

// The notes that sound: the voicing top down, or a user chord's notes while
// it has not been voiced; at most the normal strum's voices.
std::vector<std::uint8_t> soundingNotes(const Chord& chord, const KnobSet* knobs)
{
    std::vector<std::uint8_t> notes;
    const auto add = [&notes](int pitch) {
        // Pitches outside the MIDI range 0..127 are dropped rather than wrapped.
        if (pitch >= 0 && pitch <= 127)
            notes.push_back(static_cast<std::uint8_t>(pitch));
    };
    if (!chord.voicing.empty())
        for (const VoicedNote& voice : chord.voicing.voiceList())
            add(voice.pitch);
    else if (chord.isUser)
        for (std::int16_t note : chord.userNoteList())
            add(note);
    // The list is cut to the normal-strum voice count, where a negative knob value counts as 0;
    // without knobs nothing is cut.
    const std::size_t limit =
        knobs ? static_cast<std::size_t>(std::max(0, knobs->value(knob::kNormalVoices))) : notes.size();
    notes.resize(std::min(notes.size(), limit));
    return notes;
}

std::uint8_t noteVelocity(const KnobSet* knobs, int position, int voices)
{
    if (!knobs)
        return kPlainVelocity;
    int velocity = knobs->value(kChordNotesVelocity);
    // When balance is on, each voice's velocity is shaded by its place among `voices`.
    if (knobs->value(kChordNotesBalance) != 0)
        velocity = voiceVelocity(*knobs, position, voices, velocity, false, BalanceKind::Normal);
    // Clamping to 1..127 keeps a note-on from carrying velocity 0, which MIDI reads as a note-off.
    return static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
}

// Ticks from `tick` (a chart tick) to the start of the next measure.
std::int32_t ticksToNextMeasure(const ChartData* chart, std::int32_t tick)
{
    // Without a chart the 4/4 grid starts at tick 0: tick 1000 gives 960 − 40 = 920, tick -100
    // gives 100, and tick 960 gives a whole 960.
    if (!chart)
        return kPlainMeasureTicks - ((tick % kPlainMeasureTicks) + kPlainMeasureTicks) % kPlainMeasureTicks;
    const int measure = chart->positionOf(tick, kSongTicksPerQuarter).position.measure;
    // The next measure is clamped to the int16 maximum so the position stays representable.
    const int next = std::min(measure + 1, 32767);
    return std::max(0, chart->tickOf({static_cast<std::int16_t>(next), 0}, kSongTicksPerQuarter) - tick);
}

std::int32_t limitedDuration(const KnobSet* knobs, std::int32_t duration)
{
    if (!knobs)
        return duration;
    // CHmd is clamped to 0..5: choice 3 caps a chord at 240 ticks, one quarter, and choice 0 keeps
    // the full duration.
    const std::size_t choice = static_cast<std::size_t>(std::clamp(knobs->value(kChordNotesDuration), 0, 5));
    return kDurationLimits[choice] == 0 ? duration : std::min(duration, kDurationLimits[choice]);
}

void writeChord(MidiTrack& track, const Chord& chord, std::int64_t tick, std::int32_t duration, const KnobSet* knobs)
{
    track.appendDeltaTo(tick);
    track.appendMetaText(kMetaLyric, chordLyric(chord));
    const std::vector<std::uint8_t> notes = soundingNotes(chord, knobs);
    const int voices = static_cast<int>(notes.size());
    // All note-ons fall at the chord's tick with zero deltas, and each passes its index so the
    // balance can shade it.
    for (int i = 0; i < voices; ++i) {
        track.appendDelta(0);
        track.appendEvent(kStatusNoteOn, notes[std::size_t(i)], noteVelocity(knobs, i, voices));
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Every note-off is placed at tick + duration, so two chords at the same tick give a zero
        // duration.
        track.appendDeltaTo(tick + duration);
        track.appendEvent(kStatusNoteOff, notes[i], 0);
    }
}

} // namespace

std::string chordLyric(const Chord& chord)
{
    std::string text(chord.rootText());
    // A root that is not a note yields just the root text and the closing space.
    if (chord.root.isNote()) {
        text += accidentalText(chord.root);
        text += chord.isUser ? std::string(chord.userName.view()) : chord.plainTypeName();
        if (const std::string slash = chord.slashText(); !slash.empty()) {
            text += slash;
            text += accidentalText(chord.bass);
        }
    }
    return text + " ";
}

void writeChordsAsMidi(ByteStream& out, std::span<const std::pair<Chord, std::int32_t>> chords, const KnobSet* knobs,
                       const ChartData* chart, std::int32_t baseTick)
{
    // Fragments come in time order; sorting keeps a stray one from giving
    // negative durations.
    std::vector<std::size_t> order(chords.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps chords with equal ticks in their given order.
    std::stable_sort(order.begin(), order.end(),
                     [&chords](std::size_t a, std::size_t b) { return chords[a].second < chords[b].second; });

    MidiFile file;
    file.format = 1;
    file.division = kSongTicksPerQuarter;
    file.addTrack();
    file.addTrack();
    file.tracks[0].appendDelta(0);
    file.tracks[0].appendEndOfTrack();

    MidiTrack& track = file.tracks[1];
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& [chord, tick] = chords[order[k]];
        // The last chord's tick is an offset, so baseTick is added before looking up the next
        // measure in the chart.
        const std::int32_t duration = k + 1 < order.size()
            ? chords[order[k + 1]].second - tick
            : ticksToNextMeasure(chart, baseTick + tick);
        writeChord(track, chord, tick, limitedDuration(knobs, duration), knobs);
    }
    track.appendDelta(0);
    track.appendEndOfTrack();
    file.write(out);
}

} // namespace ptx
