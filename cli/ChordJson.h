#pragma once
// How the command line shows a chord and its voicing, shared by `plektora
// chord` and `plektora recognise`: the same JSON keys and the same lines.

#include <nlohmann/json.hpp>

namespace ptx {
struct Chord;
class ChordVoicer;
} // namespace ptx

namespace ptx::cli {

// [ui] Texts, type, staff step, slash, and both binary encodings.
nlohmann::json describeChord(const Chord& chord);

// [ui] The voicing `voicer` gave the chord: voiced pitches (top first),
// position pitch and spelling, bass pitch (-1 none), bass mark per voice,
// strings under the top note, and whether the acceptance tests passed.
nlohmann::json describeVoicing(const Chord& chord, const ChordVoicer& voicer);

// [ui] The chord as lines of text; with the voicing lines when `voicing`
// holds a voicing description.
void printChord(const nlohmann::json& chord, const nlohmann::json& voicing);

} // namespace ptx::cli
