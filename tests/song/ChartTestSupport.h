#pragma once
// Small helpers shared by the chart tests: chords by root and type, and
// chords and patterns placed on a chart in one line.

#include "chords/Chord.h"
#include "knobs/KnobSet.h"
#include "song/ChartData.h"
#include "strum/Pattern.h"

#include <string>

namespace ptx::test {

// A table chord: letter 0 C .. 6 B, type row `type`.
inline Chord chordOf(int letter, int type = 0)
{
    Chord chord;
    chord.clear();
    chord.root.letter = letter;
    chord.typeIndex = static_cast<std::int16_t>(type);
    return chord;
}

// A song-only pattern (inline in the stream) of `length` ticks.
inline Pattern patternOf(std::int32_t length, const std::string& name = "Groove")
{
    Pattern pattern;
    pattern.patternName = name;
    pattern.length = length;
    return pattern;
}

inline ChartPosition at(int measure, int slot = 0)
{
    return {static_cast<std::int16_t>(measure), static_cast<std::int16_t>(slot)};
}

// The root letter of the chord in force, 7 for a no-chord, -1 for none.
inline int rootAt(const ChartData& chart, ChartPosition p)
{
    const ChordEntry* entry = chart.chordAt(p);
    return entry == nullptr ? -1 : entry->chord.root.letter;
}

struct ChartFixture {
    KnobSet knobs;
    ChartData chart{knobs};
};

} // namespace ptx::test
