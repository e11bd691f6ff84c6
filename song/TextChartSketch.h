#pragma once
// ChartSketch: a song chart as a plain-text chord chart describes it —
// measures with their meters, chords on slots, part changes and references
// to library patterns — before anything is looked up or placed in a chart.
// The text chart parser (song/TextChart.h) makes it; the builder
// (song/TextChartBuilder.h) resolves its pattern references in the rhythm
// library and fills a ChartData from it. Keeping the two apart lets the
// format be read and checked without a library or a chart.
//
// A plain value; its helpers only read it. [any]

#include "chords/Chord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ptx {

// Where something stood in the text, for messages: line and column from 1.
struct TextPlace {
    int line = 0;
    int column = 0;
    bool operator==(const TextPlace&) const = default;
};

struct SketchMeter {
    std::int16_t beats = 4;
    std::int16_t beatValue = 4;
    std::int16_t division = 4; // chord slots in a measure
    bool operator==(const SketchMeter&) const = default;
};

struct SketchMeterChange {
    std::int16_t measure = 0;
    SketchMeter meter;
    bool operator==(const SketchMeterChange&) const = default;
};

// A chord on a slot: an index into the sketch's table of the different
// chords it holds (a song repeats a few chords many times, and a Chord is
// large).
struct SketchChord {
    std::int16_t measure = 0;
    std::int16_t slot = 0;
    std::uint32_t chord = 0; // into ChartSketch::chordTable
};

// A pattern entry by reference: pattern `number` of the style named `style`,
// or, when `id` is not 0, the stored pattern with that PatternID.
struct SketchPattern {
    std::int16_t measure = 0;
    std::string style;
    std::int32_t number = 0;
    std::int32_t id = 0;
    TextPlace place; // of the line that placed it
};

struct ChartSketch {
    std::string title;    // empty: none given
    std::int32_t tempo = 0; // beats per minute; 0: none given
    std::int16_t songLength = 0;
    std::vector<SketchMeterChange> meters; // the first at measure 0; in measure order, each a change
    std::vector<SketchChord> chords;       // in position order; one at (0, 0)
    std::vector<Chord> chordTable;         // each different chord once
    std::vector<std::int16_t> partChanges; // in measure order
    bool partLabelsAreLetters = false;     // the parts were named A, B, ... rather than 1, 2, ...
    std::vector<SketchPattern> patterns;   // in measure order, at most one per measure

    // The chord placed by `c`. [any]
    const Chord& chordOf(const SketchChord& c) const noexcept { return chordTable[c.chord]; }
    // The meter in force at a measure (4/4, division 4 without changes). [any]
    SketchMeter meterOf(int measure) const noexcept;
    // Length of a measure at 240 ticks per quarter. [any]
    static std::int32_t measureTicks(const SketchMeter& meter) noexcept;
    // Tick of a measure's start at 240 per quarter; the song's end for
    // measure == songLength. [any]
    std::int32_t tickOfMeasure(int measure) const noexcept;
};

} // namespace ptx
