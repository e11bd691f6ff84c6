#pragma once
// Chords from dropped MIDI: a Standard MIDI File dropped on the chart (as
// data or as a ".mid" file) becomes chords. Notes that start together (two
// or more keys at one tick, over all tracks) make one chord, at that tick
// converted to 240 per quarter. It is named by a lyric at that tick that
// reads as a chord symbol (the lyrics our chords carry when they leave as
// MIDI, "Cma ", "F# m7/E "), else recognised from its keys in the keyboard
// bar's MIDI mode, else kept as a user chord of its keys. The position note
// is the highest key, so chords that left as MIDI come back as they were.
//
// The bytes are hostile: the file reader bounds every length, at most
// kMaxFragmentItems chords are taken, and a file without notes that sound
// together is refused as a whole. [ui]

#include "chords/Chord.h"
#include "chords/ChordRecognition.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ptx {
class ChordVoicer;
}

namespace ptx::editor {

class MidiChordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// [ui] The chords in time order with their ticks (240 per quarter) counted
// from the first. `flats`: spell new sharp roots as flats. Throws
// MidiChordError with the reason when the bytes give no chord.
std::vector<std::pair<Chord, std::int32_t>> chordsFromMidi(std::span<const std::uint8_t> bytes, MidiInMode mode,
                                                           bool flats, ChordVoicer& voicer);

} // namespace ptx::editor
