/*
 * Turns a ChartSketch into chart content in a fixed order. buildChart first checks the sketch
 * against the chart's limits. resolvePatterns then looks each pattern reference up in the rhythm
 * library, reads it, checks its meter against the chart's, and sets its length to run until the
 * next entry. Only after that does fill convert everything into a ChartContent and hand it to the
 * chart in one replaceContent call. A pattern referenced more than once is read from the library
 * once and copied.
 */
#include "song/TextChartBuilder.h"

#include "library/RhythmLibrary.h"
#include "platform/MemoryAdvice.h"
#include "song/ChartData.h"
#include "strum/Pattern.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace ptx {

namespace {

[[noreturn]] void fail(TextPlace place, const std::string& problem)
{
    throw TextChartError(place, problem);
}

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// When several styles share the name, the lowest StyleID wins; an empty optional means there is no
// such style.
std::optional<std::int64_t> styleIdNamed(RhythmLibrary& library, const std::string& name)
{
    // The Name column compares without regard to case.
    return library.db().queryInt(
        BoundSql{"SELECT StyleID FROM main.Styles WHERE Name=? ORDER BY StyleID LIMIT 1", {SqlValue{name}}});
}

// Either MIN or MAX coming back empty means the style has no rows in Patterns.
std::string numberRange(RhythmLibrary& library, std::int64_t styleId)
{
    const BoundSql ofStyle{"FROM main.Patterns WHERE StyleID=?", {SqlValue{styleId}}};
    const auto lowest = library.db().queryInt(BoundSql{"SELECT MIN(Number) " + ofStyle.sql, ofStyle.params});
    const auto highest = library.db().queryInt(BoundSql{"SELECT MAX(Number) " + ofStyle.sql, ofStyle.params});
    if (!lowest || !highest)
        return "it has no patterns";
    return "its patterns are numbered " + std::to_string(*lowest) + " to " + std::to_string(*highest);
}

// A nonzero id is returned without a query, and whether it exists shows only when readPattern
// loads it. Otherwise the style is found by name and its pattern by number, taking the lowest
// PatternID if several match.
std::int32_t patternIdOf(const SketchPattern& ref, RhythmLibrary& library)
{
    if (ref.id != 0)
        return ref.id;
    const std::optional<std::int64_t> styleId = styleIdNamed(library, ref.style);
    if (!styleId)
        fail(ref.place, "no style " + inQuotes(ref.style) + " in the rhythm library");
    const std::optional<std::int64_t> id = library.db().queryInt(BoundSql{
        "SELECT PatternID FROM main.Patterns WHERE StyleID=? AND Number=? ORDER BY PatternID LIMIT 1",
        {SqlValue{*styleId}, SqlValue{std::int64_t{ref.number}}}});
    if (!id)
        fail(ref.place, "style " + inQuotes(ref.style) + " has no pattern " + std::to_string(ref.number) + " (" +
                            numberRange(library, *styleId) + ")");
    return static_cast<std::int32_t>(*id);
}

std::string describe(const Pattern& p)
{
    if (!p.styleName.empty())
        return "pattern " + std::to_string(p.number) + " of " + inQuotes(p.styleName);
    return "pattern #" + std::to_string(p.id());
}

std::string meterText(std::int32_t beats, std::int32_t beatValue)
{
    return std::to_string(beats) + "/" + std::to_string(beatValue);
}

// A pattern plays cyclically from its entry: its measures must line up with
// the chart's, one being a whole number of the other (a 2/4 pattern fills a
// 4/4 measure twice; a 3/4 one would drift across the bar lines).
void checkMeterFits(const Pattern& p, const ChartSketch& sketch, const SketchPattern& ref)
{
    // The pattern's measure is scaled to song ticks by kSongTicksPerQuarter over its division,
    // which is held to at least 1. Against a 4/4 chart measure of 960 ticks, a 480-tick pattern
    // fits (960 % 480 == 0), but a 720-tick one fails because 960 % 720 and 720 % 960 are both
    // nonzero.
    const std::int64_t patternTicks =
        std::int64_t{p.data.measureTicks()} * kSongTicksPerQuarter / std::max(p.data.division, 1);
    const SketchMeter meter = sketch.meterOf(ref.measure);
    const std::int64_t chartTicks = ChartSketch::measureTicks(meter);
    // Rejecting patternTicks < 1 first also keeps the modulo from dividing by zero.
    if (patternTicks < 1 || (patternTicks % chartTicks != 0 && chartTicks % patternTicks != 0))
        fail(ref.place, describe(p) + " is in " + meterText(p.data.meter.numerator, p.data.meter.denominator) +
                            " and does not fit the measures of " + meterText(meter.beats, meter.beatValue) +
                            " it starts on");
}

Pattern readPattern(const SketchPattern& ref, const ChartSketch& sketch, RhythmLibrary& library)
{
    // A bad style or number is reported before any pattern data is read.
    const std::int32_t id = patternIdOf(ref, library);
    Pattern p;
    const PatternLoad load = p.readFromLibrary(library, id);
    if (!load.found)
        fail(ref.place, "no pattern #" + std::to_string(id) + " in the rhythm library");
    if (!load.dataProblem.empty())
        fail(ref.place, describe(p) + " cannot be read: " + load.dataProblem);
    checkMeterFits(p, sketch, ref);
    return p;
}

// The chart's own limits, for sketches that did not come from the parser.
void checkSketch(const ChartSketch& sketch)
{
    // These failures carry an empty TextPlace, except the pattern check, which has its own line.
    if (sketch.songLength < 1 || sketch.songLength > kMaxSongLength)
        fail({}, "a song has 1 to " + std::to_string(kMaxSongLength) + " measures");
    for (const SketchMeterChange& change : sketch.meters)
        if (change.measure < 0 || change.measure >= sketch.songLength ||
            !isUsableMeter(ChartMeter{change.meter.beats, change.meter.beatValue, change.meter.division}))
            fail({}, "a meter the chart cannot hold at measure " + std::to_string(change.measure + 1));
    for (const SketchChord& c : sketch.chords)
        if (c.measure < 0 || c.measure >= sketch.songLength || c.slot < 0 ||
            c.slot >= sketch.meterOf(c.measure).division)
            fail({}, "a chord outside the chart at measure " + std::to_string(c.measure + 1));
    for (const SketchPattern& p : sketch.patterns)
        if (p.measure < 0 || p.measure >= sketch.songLength)
            fail(p.place, "a pattern outside the chart at measure " + std::to_string(p.measure + 1));
}

void fill(ChartData& chart, const ChartSketch& sketch, std::vector<Pattern> patterns)
{
    ChartContent content;
    content.songLength = sketch.songLength;
    for (const SketchMeterChange& change : sketch.meters)
        content.meters.push_back({ChartMeter{change.meter.beats, change.meter.beatValue, change.meter.division},
                                  change.measure});
    // Reserving before the memory advice keeps the pushes below inside the advised buffer, since
    // they never exceed the capacity.
    content.chords.reserve(sketch.chords.size());
    adviseHugePages(content.chords.data(), content.chords.capacity() * sizeof(ChordEntry));
    for (const SketchChord& c : sketch.chords)
        content.chords.push_back(ChordEntry{sketch.chordOf(c), ChartPosition{c.measure, c.slot}});
    // 1 marks letter labels and 0 numbers; every part change gets the same label style.
    const std::int32_t labelStyle = sketch.partLabelsAreLetters ? 1 : 0;
    for (const std::int16_t measure : sketch.partChanges)
        content.parts.push_back(PartChange{{}, labelStyle, measure});
    content.patterns.reserve(patterns.size());
    // Entry i is paired with sketch.patterns[i], so the two vectors must match one to one and in
    // order, as resolvePatterns returns them.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        content.patterns.push_back(PatternEntry{std::move(patterns[i]), ChartPosition{sketch.patterns[i].measure, 0}, {}});
    content.settings = ChartSettings{sketch.tempo, sketch.title, {}};
    chart.replaceContent(std::move(content));
}

} // namespace

std::vector<Pattern> resolvePatterns(const ChartSketch& sketch, RhythmLibrary& library)
{
    std::vector<Pattern> patterns;
    patterns.reserve(sketch.patterns.size());
    // A song names a few patterns many times: each is read once.
    std::map<std::pair<std::string, std::int32_t>, std::size_t> read;
    // Pattern lines stand in measure order: the measure starts come from
    // one walk through the meter changes.
    std::size_t meter = 0;
    std::int32_t meterTick = 0; // where meter change `meter` starts
    SketchMeter inForce;
    // Walks forward through the meter changes and never back, so measures must be asked for in
    // non-decreasing order, which the loop below keeps. Example: with 4/4 from measure 0 and 3/4
    // from measure 4, measure 6 gives 3840 + 720 × 2 = 5280.
    const auto tickOfMeasure = [&](int measure) {
        while (meter < sketch.meters.size() && sketch.meters[meter].measure <= measure) {
            const int from = meter == 0 ? 0 : sketch.meters[meter - 1].measure;
            // Adds the span since the previous change at the meter that was in force over it, so
            // meterTick ends at the start of meters[meter - 1].
            meterTick += ChartSketch::measureTicks(inForce) * (sketch.meters[meter].measure - from);
            inForce = sketch.meters[meter].meter;
            ++meter;
        }
        const int from = meter == 0 ? 0 : sketch.meters[meter - 1].measure;
        return meterTick + ChartSketch::measureTicks(inForce) * (measure - from);
    };
    for (std::size_t i = 0; i < sketch.patterns.size(); ++i) {
        const SketchPattern& ref = sketch.patterns[i];
        // A number is keyed as its negation, so pattern 5 of a style (key -5) and PatternID 5 (key
        // 5) are read separately.
        const auto key = std::make_pair(ref.style, ref.id != 0 ? ref.id : -ref.number);
        const auto known = read.find(key);
        // A cached pattern is copied from the earlier result at index i. It is still checked
        // against this entry's meter, which may differ.
        Pattern p = known != read.end() ? patterns[known->second] : readPattern(ref, sketch, library);
        if (known == read.end())
            read.emplace(key, i);
        else
            checkMeterFits(p, sketch, ref);
        // With 4/4 throughout, an entry at measure 2 followed by one at measure 5 lasts 960 × 5 −
        // 960 × 2 = 2880 ticks.
        const int endMeasure = i + 1 < sketch.patterns.size() ? sketch.patterns[i + 1].measure : sketch.songLength;
        const std::int32_t start = tickOfMeasure(ref.measure);
        p.length = tickOfMeasure(endMeasure) - start;
        patterns.push_back(std::move(p));
    }
    return patterns;
}

void buildChart(const ChartSketch& sketch, ChartData& chart, RhythmLibrary& library)
{
    // All checks and library reads finish before fill starts.
    checkSketch(sketch);
    fill(chart, sketch, resolvePatterns(sketch, library));
}

} // namespace ptx
