#pragma once
// Chords as MIDI: the chords of a chart fragment written as block chords in
// a Standard MIDI File, the form in which copied or dragged chords reach a
// host's track. Format 1, two tracks, 240 ticks per quarter; the first track
// is empty, the second holds per chord a lyric naming it, the note-ons of
// its voiced notes and, after the chord's duration, their note-offs.
//
// The instance's knobs shape it: `PFMs` how many voices sound, `CHmv` the
// velocity, `CHmb` whether the normal-strum voice balance shades it, `CHmd`
// the longest a chord sounds. Without knobs every voice sounds at velocity
// 100 and a chord lasts until the next. [ui]

#include "chords/Chord.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace ptx {

class ByteStream;
class ChartData;
class KnobSet;

// The lyric of a chord: root letter, accidental text ("# ", "b " or nothing),
// the user name or the plain type name, "/" and the bass with its
// accidental text for a slash chord, one space: "Cma ", "F# m ". [ui]
std::string chordLyric(const Chord& chord);

// [ui] Writes the file. `chords` hold tick offsets (240 per quarter) counted
// from `baseTick`, the chart tick where the fragment starts; the last chord
// lasts to the start of the next measure of `chart` (without a chart, of a
// 4/4 grid starting at tick 0). `knobs` and `chart` may be null. Throws
// StreamError from the stream.
void writeChordsAsMidi(ByteStream& out, std::span<const std::pair<Chord, std::int32_t>> chords, const KnobSet* knobs,
                       const ChartData* chart, std::int32_t baseTick = 0);

} // namespace ptx
