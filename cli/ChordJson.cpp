/*
 * Turns a Chord and its voicing into nlohmann::json objects and prints those objects as aligned
 * lines of text. describeChord and describeVoicing each build a separate object, and printChord
 * reads back the keys they wrote, so renaming a key means changing printChord too. The voicing
 * object is optional: printChord stops after the chord lines when it is null. Both binary
 * encodings appear as hex, produced by writing the chord into an in-memory byte stream.
 */
#include "cli/ChordJson.h"

#include "chords/Chord.h"
#include "chords/ChordEncoding.h"
#include "chords/ChordVoicer.h"
#include "cli/CliSupport.h"
#include "cli/FretDiagram.h"
#include "platform/ByteStreams.h"

#include <iostream>
#include <string>

namespace ptx::cli {
namespace {

// Write is any callable taking (ByteArrayStream&, const Chord&); describeChord passes writeRecord
// and then writeStream, giving two hex strings for the same chord.
template <typename Write>
std::string encodedHex(const Chord& chord, Write write)
{
    ByteArrayStream out;
    write(out, chord);
    return toHex(out.bytes());
}

// The octave is printed as NoteName holds it, with no offset.
std::string spelled(const NoteName& note)
{
    return note.text() + std::to_string(note.octave);
}

// Space-separated integers, e.g. [64, 60, 55] gives "64 60 55" and an empty array gives ""; any
// element that is not an int makes get<int> throw.
std::string joined(const nlohmann::json& numbers)
{
    std::string out;
    for (const auto& n : numbers)
        out += (out.empty() ? "" : " ") + std::to_string(n.get<int>());
    return out;
}

} // namespace

nlohmann::json describeChord(const Chord& chord)
{
    // bass is JSON null when the chord has no slash note, so a reader can tell "none" apart from a
    // note name.
    return {
        {"text", chord.chordText()},
        {"root", chord.root.text()},
        {"bass", chord.bass.isNote() ? nlohmann::json(chord.bass.text()) : nlohmann::json(nullptr)},
        {"type_index", chord.typeIndex},
        {"code", chord.type().code()},
        {"display_name", std::string(chord.typeDisplayName())},
        {"plain_type", chord.plainTypeName()},
        {"slash", chord.slashText()},
        {"staff_step", chord.staffStep()},
        {"user", chord.isUser},
        {"record_hex", encodedHex(chord, writeRecord)},
        {"stream_hex", encodedHex(chord, writeStream)},
    };
}

nlohmann::json describeVoicing(const Chord& chord, const ChordVoicer& voicer)
{
    nlohmann::json voiced = nlohmann::json::array();
    nlohmann::json marks = nlohmann::json::array();
    // voiced and marks are filled in the same loop, so index i in both arrays is the same voice;
    // each mark is its enum's integer value.
    for (const VoicedNote& v : chord.voicing.voiceList()) {
        voiced.push_back(v.pitch);
        marks.push_back(static_cast<int>(v.bassMark));
    }
    // A negative top means there is nothing voiced: position then becomes null and strings_below
    // 0, so stringsBelow is never asked about a negative pitch.
    const int top = chord.voicing.topPitch();
    nlohmann::json strings = nlohmann::json::array();
    // For an empty grip, frets is null while strings is an empty array.
    const Grip grip = gripOfVoicing(chord.voicing);
    for (const FrettedNote& n : grip.list())
        strings.push_back({{"string", n.string}, {"fret", n.fret}, {"pitch", n.pitch}});
    const GuitarVoicing& v = chord.voicing;
    // A negative alternateBass means there is none and is written as null.
    return {
        {"strings", strings},
        {"frets", grip.empty() ? nlohmann::json(nullptr) : nlohmann::json(fretNumbers(grip))},
        {"alternate_bass", v.alternateBass >= 0 ? nlohmann::json(v.alternateBass) : nlohmann::json(nullptr)},
        {"voiced", voiced},
        {"position_pitch", top},
        {"position", top >= 0 ? nlohmann::json(spelled(chord.position)) : nlohmann::json(nullptr)},
        {"bass_pitch", chord.voicing.bassPitch},
        {"bass_mark", marks},
        {"strings_below", top >= 0 ? voicer.stringsBelow(top) : 0},
        {"accepted", voicer.lastAccepted()},
    };
}

void printChord(const nlohmann::json& d, const nlohmann::json& v)
{
    // d must be a describeChord object; get<std::string> throws for a missing key or one of
    // another type.
    std::cout << d["text"].get<std::string>() << d["slash"].get<std::string>() << '\n'
              << "  root:         " << d["root"].get<std::string>() << '\n'
              << "  bass:         " << (d["bass"].is_null() ? "none" : d["bass"].get<std::string>()) << '\n'
              << "  type:         row " << d["type_index"] << ", code " << d["code"] << ", \""
              << d["display_name"].get<std::string>() << "\" (" << d["plain_type"].get<std::string>() << ")\n"
              << "  staff step:   " << d["staff_step"] << '\n'
              << "  record form:  " << d["record_hex"].get<std::string>() << '\n'
              << "  stream form:  " << d["stream_hex"].get<std::string>() << '\n';
    // v is null when the command asked for no voicing.
    if (v.is_null())
        return;
    // position_pitch is only read when position is not null; when accepted is false, a note says
    // the voicer kept the nearest position.
    std::cout << "  voiced:       " << joined(v["voiced"]) << '\n'
              << "  position:     "
              << (v["position"].is_null() ? std::string("none") : v["position"].get<std::string>() + " ("
                         + std::to_string(v["position_pitch"].get<int>()) + ")")
              << '\n'
              << "  bass marks:   " << joined(v["bass_mark"]) << '\n'
              << "  grip:         " << (v["frets"].is_null() ? std::string("none") : v["frets"].get<std::string>())
              << '\n'
              << "  alternate:    "
              << (v["alternate_bass"].is_null() ? std::string("none") : v["alternate_bass"].dump()) << " (Bass II)\n"
              << "  strings:      " << v["strings_below"] << " under the top"
              << (v["accepted"].get<bool>() ? "" : " (no position passed the tests; the nearest is kept)") << '\n';
}

} // namespace ptx::cli
