/*
 * Converts a chord to and from a two-track Standard MIDI File. toMidiClip builds the tracks in a
 * MidiFile and serialises them to bytes. fromMidiClip parses bytes, takes the opening note-ons of
 * the file's first note track through a MidiTrackCursor and makes a user chord of them.
 */
#include "chords/ChordMidiClip.h"

#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiTrackCursor.h"

#include <algorithm>
#include <string>

namespace ptx {
namespace {

constexpr std::string_view kClipUserName = "user";

void writeNoteTrack(MidiTrack& track, const Chord& chord)
{
    track.appendDelta(0);
    track.appendMetaText(kMetaLyric, chord.chordText() + " ");
    for (std::int16_t note : chord.userNoteList()) {
        track.appendDelta(0);
        track.appendEvent(kStatusNoteOn, static_cast<std::uint8_t>(note), kClipVelocity);
    }
    // Only the first note-off carries the bar's length as its delta and the rest carry 0, so all
    // notes end together at tick 384.
    std::uint32_t delta = kClipLength;
    for (std::int16_t note : chord.userNoteList()) {
        track.appendDelta(delta);
        track.appendEvent(kStatusNoteOff, static_cast<std::uint8_t>(note), kClipVelocity);
        delta = 0;
    }
    track.appendDelta(0);
    track.appendEndOfTrack();
}

// The opening chord of a track: note-ons in order until the first note-off
// (a note-on of velocity 0 reads as one) or the end of the readable data.
std::vector<std::int16_t> openingNotes(std::span<const std::uint8_t> track)
{
    std::vector<std::int16_t> notes;
    MidiTrackCursor cursor(track);
    MidiEvent event;
    // Reading stops at six notes, at a note-off, or when the cursor reports anything but an event.
    while (notes.size() < Chord::kMaxUserNotes && cursor.next(event) == MidiReadStatus::Event) {
        // Other events, such as the lyric, are passed over.
        if (!event.isNote())
            continue;
        if ((event.status & 0xF0) == kStatusNoteOff)
            break;
        notes.push_back(event.data1);
    }
    return notes;
}

} // namespace

std::vector<std::uint8_t> toMidiClip(const Chord& chord)
{
    MidiFile file;
    file.format = 1;
    file.division = kClipDivision;
    file.addTrack();
    file.addTrack();
    file.tracks[0].appendDelta(0);
    file.tracks[0].appendEndOfTrack();
    writeNoteTrack(file.tracks[1], chord);

    ByteArrayStream out;
    file.write(out);
    return out.takeBytes();
}

Chord fromMidiClip(std::span<const std::uint8_t> bytes)
{
    MidiFile file;
    MemoryByteStream in(bytes);
    const MidiFileStatus status = file.read(in);
    if (!status.ok())
        throw StreamError("MIDI clip: " + status.reason);
    // firstNoteTrack picks the track to read; a file without tracks yields no notes and so reaches
    // the throw below.
    const std::vector<std::int16_t> notes =
        file.tracks.empty() ? std::vector<std::int16_t>{} : openingNotes(file.tracks[file.firstNoteTrack()].bytes);
    if (notes.empty())
        throw StreamError("MIDI clip: no chord notes in the file");

    Chord chord;
    chord.isUser = true;
    chord.userName.assign(kClipUserName);
    chord.setUserNotes(notes);
    // The notes keep the order they were played in, so the lowest and highest are searched for
    // rather than taken from the ends.
    const auto [lowest, highest] = std::minmax_element(notes.begin(), notes.end());
    chord.root.setFromPitch(*lowest);
    chord.position.setFromPitch(*highest);
    return chord;
}

} // namespace ptx
