// Rendering whole songs offline, as `plektora render` does: a chart of
// two chords a measure (C Am7 Dm7 G7 F/C E7, over and over) strummed in
// eighths, down on the beat and up between, rendered into a player's MIDI
// file through the offline renderer (pattern track, chord tracking, strum
// generator, send path). Sizes from 500 to 50,000 measures show that the
// cost per measure stays put. The chart counts its measures in int16, so
// 50,000 measures of 4/4 are built as 25,000 measures of 8/4 holding four
// chords each: the same notes.
//
// Parsing a text chart is measured on its own, per measure.

#include "chords/ChordSymbolParser.h"
#include "platform/Prompter.h"
#include "realtime/MidiFile.h"
#include "song/MidiExport.h"
#include "song/SongEngine.h"
#include "song/TextChart.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 6> kChords{"C", "Am7", "Dm7", "G7", "F/C", "E7"};

ptx::Pattern eighthStrums()
{
    ptx::Pattern p;
    p.data.division = 240;
    for (int i = 0; i < 8; ++i) {
        ptx::PatternEvent e;
        e.time = i * 120;
        e.data1 = std::uint8_t(i % 2 ? 18 : 17); // down on the beat, up between
        e.data2 = std::uint8_t(i % 2 ? 80 : 100);
        e.length = 100;
        p.data.events.push_back(e);
    }
    p.data.endTime = 7 * 120 + 100;
    p.computeLength();
    return p;
}

// `measures` of 4/4 music; beyond the chart's limit, half as many of 8/4.
void fillSong(ptx::SongEngine& engine, int measures)
{
    const bool doubled = measures > ptx::kMaxSongLength;
    const int chartMeasures = doubled ? measures / 2 : measures;
    const int chordsPerMeasure = doubled ? 4 : 2;
    std::vector<ptx::Chord> chords;
    for (const char* symbol : kChords)
        chords.push_back(ptx::parseChordSymbol(symbol));
    ptx::ChartContent content;
    content.songLength = std::int16_t(chartMeasures);
    content.meters.push_back({doubled ? ptx::ChartMeter{8, 4, 4} : ptx::ChartMeter{4, 4, 4}, 0});
    content.chords.reserve(std::size_t(chartMeasures * chordsPerMeasure));
    for (int m = 0, n = 0; m < chartMeasures; ++m)
        for (int c = 0; c < chordsPerMeasure; ++c, ++n)
            content.chords.push_back({chords[std::size_t(n % 6)], {std::int16_t(m), std::int16_t(c * 4 / chordsPerMeasure)}});
    ptx::Pattern pattern = eighthStrums();
    pattern.length = measures * 960;
    content.patterns.push_back({pattern, {0, 0}, {}});
    content.settings.value = 120;
    engine.chart().replaceContent(std::move(content));
}

void BM_RenderSong(benchmark::State& state)
{
    const int measures = int(state.range(0));
    ptx::StderrPrompter prompter;
    ptx::SongEngine engine(nullptr, prompter);
    fillSong(engine, measures);
    const ptx::MidiExportForm form = ptx::MidiExportForm::playerFileOf(engine, "bench");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ptx::MidiFile file = ptx::renderSongAsMidiFile(engine, form);
        bytes = file.tracks[1].bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["note_track_bytes"] = double(bytes);
    state.counters["time_per_measure"] =
        benchmark::Counter(double(measures), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderSong)->Arg(500)->Arg(2000)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

std::string textChart(int measures)
{
    std::string text = "title: Bench\ntempo: 120\nstyle: Pop 8ths\npattern: 1\n";
    for (int m = 0, n = 0; m < measures; ++m, n += 2)
        text += std::string("| ") + kChords[std::size_t(n % 6)] + " " + kChords[std::size_t((n + 1) % 6)] + " |\n";
    return text;
}

void BM_ParseTextChart(benchmark::State& state)
{
    const int measures = int(state.range(0));
    const std::string text = textChart(measures);
    for (auto _ : state) {
        const ptx::ChartSketch sketch = ptx::TextChartParser{}.parse(text);
        benchmark::DoNotOptimize(sketch.chords.data());
    }
    state.counters["time_per_measure"] =
        benchmark::Counter(double(measures), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseTextChart)->Arg(500)->Arg(2000)->Arg(32767)->Unit(benchmark::kMicrosecond);

} // namespace
