/*
 * Reads the bytes as a Standard MIDI File and gathers each tick's distinct note-on keys and lyric
 * into a map ordered by tick. Each tick with two or more keys then becomes one chord. A lyric that
 * parses with a note root names the chord; otherwise chordFromNotes recognises it from the keys,
 * given the chord before it. Ticks are rescaled from the file's division to 240 per quarter,
 * counted from the first chord.
 */
#include "editor/model/MidiChordImport.h"

#include "chords/ChordSymbolParser.h"
#include "chords/ChordVoicer.h"
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiFileWalker.h"
#include "song/ChartFragments.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ptx::editor {

namespace {

constexpr std::uint8_t kMetaLyric = 0x05;
constexpr std::int32_t kChartTicksPerQuarter = 240;

struct Moment {
    std::vector<int> keys; // distinct, in the order they came
    std::string lyric;
};

// A parse error or a root that is not a note yields nothing, so the keys decide instead; only
// ChordSymbolError is caught.
std::optional<Chord> chordOfLyric(std::string_view lyric)
{
    try {
        Chord chord = parseChordSymbol(lyric);
        if (chord.root.isNote())
            return chord;
    } catch (const ChordSymbolError&) {
    }
    return std::nullopt;
}

} // namespace

std::vector<std::pair<Chord, std::int32_t>> chordsFromMidi(std::span<const std::uint8_t> bytes, MidiInMode mode,
                                                           bool flats, ChordVoicer& voicer)
{
    MidiFile file;
    MemoryByteStream in(bytes);
    const MidiFileStatus status = file.read(in);
    if (!status.ok())
        throw MidiChordError("not a MIDI file: " + status.reason);
    // A non-positive division means SMPTE timing, and it would also make the rescaling below
    // divide by zero or by a negative number.
    if (file.division <= 0)
        throw MidiChordError("the MIDI file counts time in SMPTE frames, not in beats");

    std::map<std::int64_t, Moment> moments;
    MidiFileWalker walker(file);
    for (WalkedEvent e; walker.next(e);) {
        const MidiEvent& m = e.event;
        if (m.isMeta() && m.data1 == kMetaLyric) {
            // A later lyric at the same tick replaces an earlier one.
            moments[e.tick].lyric.assign(reinterpret_cast<const char*>(m.payload.data()), m.payload.size());
        } else if (m.isNote() && (m.status & 0xF0) == 0x90 && m.data2 > 0) {
            std::vector<int>& keys = moments[e.tick].keys;
            // A key struck twice at one tick, for instance on two tracks, counts once.
            if (std::find(keys.begin(), keys.end(), m.data1) == keys.end())
                keys.push_back(m.data1);
        }
    }
    if (walker.damage())
        throw MidiChordError("damaged MIDI file: " + walker.damage()->describe());

    std::vector<std::pair<Chord, std::int32_t>> chords;
    std::int64_t first = -1;
    const Chord* previous = nullptr;
    for (const auto& [tick, moment] : moments) {
        // Single notes and lyric-only ticks make no chord and do not set the first tick.
        if (moment.keys.size() < 2)
            continue;
        // Moments after the cap are ignored rather than refused.
        if (chords.size() == kMaxFragmentItems)
            break;
        if (first < 0)
            first = tick;
        const int top = *std::max_element(moment.keys.begin(), moment.keys.end());
        Chord chord;
        if (std::optional<Chord> named = chordOfLyric(moment.lyric)) {
            chord = *named;
            chord.spellPosition(top);
            voicer.refresh(chord);
        } else {
            chord = chordFromNotes(moment.keys, mode, previous, flats, voicer);
        }
        // With division 480, a chord 960 ticks after the first lands at 960 * 240 / 480 = 480, two
        // quarters later.
        const std::int64_t offset = (tick - first) * kChartTicksPerQuarter / file.division;
        chords.emplace_back(chord, static_cast<std::int32_t>(std::min<std::int64_t>(offset, INT32_MAX)));
        // The pointer is taken after emplace_back and read only before the next one, so a
        // reallocation cannot leave it dangling.
        previous = &chords.back().first;
    }
    if (chords.empty())
        throw MidiChordError("the MIDI file holds no notes that sound together");
    return chords;
}

} // namespace ptx::editor
