// Rendering a whole song: a 500-measure chart with a chord change every two
// beats and a two-measure pattern entry every eight measures, played through
// the pattern track renderer, chord tracking and the strum generator into a
// Standard MIDI File — the export, which is also the real-time path run as
// fast as it goes.

#include "chords/ChordSymbolParser.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

ptx::Pattern eighthStrums()
{
    ptx::Pattern p;
    p.data.division = 240;
    for (int i = 0; i < 16; ++i) {
        ptx::PatternEvent e;
        e.time = i * 120;
        e.data1 = std::uint8_t(i % 2 ? 18 : (i % 4 ? 17 : 9));
        e.data2 = std::uint8_t(80 + (i % 3) * 10);
        e.length = 100;
        p.data.events.push_back(e);
    }
    p.data.endTime = p.data.events.back().time;
    p.computeLength();
    p.length = 8 * 960;
    return p;
}

void fillSong(ptx::SongEngine& engine, int measures)
{
    static constexpr std::array<const char*, 6> kChords{"C", "Am7", "Dm7", "G7", "F/C", "E7"};
    auto lock = engine.chart().lock();
    ptx::ChartData& chart = engine.chart();
    chart.setSongLength(measures);
    for (int m = 0; m < measures; ++m)
        for (int slot : {0, 2})
            chart.setChord({std::int16_t(m), std::int16_t(slot)}, ptx::parseChordSymbol(kChords[(m * 2 + slot / 2) % 6]));
    const ptx::Pattern pattern = eighthStrums();
    for (int m = 0; m < measures; m += 8)
        chart.setPattern({std::int16_t(m), 0}, pattern);
}

void BM_RenderSongToMidi(benchmark::State& state)
{
    ptx::StderrPrompter prompter;
    ptx::SongEngine engine(nullptr, prompter);
    fillSong(engine, int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        ptx::ByteArrayStream out;
        engine.renderSongToMidi(out);
        bytes = out.bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["measures/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSongToMidi)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
