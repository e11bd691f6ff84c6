#include "chords/AlternateBass.h"

#include "chords/ChordTones.h"
#include "chords/Fretboard.h"
#include "chords/GuitarVoicing.h"

#include <algorithm>
#include <cstdlib>

namespace ptx {
namespace {

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

constexpr int kLowestBassString = 3; // the D string: E, A and D are the bass strings

// The voice (other than the bass itself) holding the alternating tone in the
// bass register on a bass string, nearest the bass; -1 when none does.
int voiceHolding(const GuitarVoicing& v, int pitchClass, int bass, int registerTop) noexcept
{
    const int bassIndex = v.voiceCount - 1;
    const int highest = std::max(registerTop, bass + 7);
    int found = -1;
    for (int i = 0; i < bassIndex; ++i) {
        const VoicedNote& note = v.voices[std::size_t(i)];
        if (mod12(note.pitch) != pitchClass || note.pitch > highest || note.string < kLowestBassString)
            continue;
        if (found < 0 || std::abs(note.pitch - bass) < std::abs(v.voices[std::size_t(found)].pitch - bass))
            found = i;
    }
    return found;
}

// Where a note of its own sounds: on the string under the lowest chord
// voice when the grip leaves it free, else on the bass string (6) unless a
// separate bass holds it, else on the bass's own string, which it then
// takes over.
int stringForOwnNote(const GuitarVoicing& v) noexcept
{
    const VoicedNote& bass = v.voices[std::size_t(v.voiceCount - 1)];
    const bool separate = bass.bassMark != BassMark::None;
    int lowestChordString = -1;
    for (int i = 0; i < v.voiceCount; ++i)
        if (v.voices[std::size_t(i)].bassMark == BassMark::None)
            lowestChordString = std::max<int>(lowestChordString, v.voices[std::size_t(i)].string);
    if (!separate && lowestChordString >= 0 && lowestChordString + 1 < Fretboard::kStrings)
        return lowestChordString + 1;
    if (!separate)
        return GuitarVoicing::kBassString;
    return bass.string;
}

} // namespace

void placeAlternateBass(GuitarVoicing& v, const ChordTones& tones, int bassFloor, int registerTop) noexcept
{
    v.alternateBass = -1;
    v.alternateBassVoice = -1;
    v.alternateBassString = -1;
    if (v.voiceCount < 1 || tones.rootClass < 0)
        return;
    const VoicedNote& bass = v.voices[std::size_t(v.voiceCount - 1)];
    int pitchClass = mod12(tones.rootClass + tones.fifthInterval);
    if (mod12(bass.pitch) == pitchClass)
        pitchClass = tones.rootClass;

    const int voice = voiceHolding(v, pitchClass, bass.pitch, registerTop);
    if (voice >= 0) {
        v.alternateBass = v.voices[std::size_t(voice)].pitch;
        v.alternateBassVoice = std::int16_t(voice);
        v.alternateBassString = v.voices[std::size_t(voice)].string;
        return;
    }
    int pitch = bass.pitch - 1 - mod12(bass.pitch - 1 - pitchClass); // the nearest under the bass
    if (pitch < bassFloor)
        pitch += 12;
    if (pitch < 0 || pitch > 127)
        return;
    v.alternateBass = std::int16_t(pitch);
    v.alternateBassString = std::int16_t(stringForOwnNote(v));
}

} // namespace ptx
