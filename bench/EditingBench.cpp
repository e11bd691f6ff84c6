// Chart editing on a large song: undo and redo of a "Change meter" over 500
// measures with 2,000 chords, pasting 500 chords, copying them with their
// MIDI. Goals: 20 ms for each undo, redo and paste, 10 ms for the copy.

#include "chords/ChordSymbolParser.h"
#include "editor/model/ChartCommands.h"
#include "editor/model/CommandIds.h"
#include "editor/model/TextMetrics.h"
#include "platform/Prompter.h"
#include "song/ChartFragments.h"
#include "song/SongEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

using namespace ptx;
using namespace ptx::editor;

// Narrows measure and slot to int16; the callers here stay under 500 measures and 4 slots, so the
// casts never wrap.
ChartPosition at(int measure, int slot) { return {std::int16_t(measure), std::int16_t(slot)}; }

// Symbols are picked by an index taken mod 8, so the chart cycles through these eight in order.
const std::array<const char*, 8> kSymbols{"C", "Am7", "Dm7", "G7", "Fmaj7", "Em", "A7", "Bb/D"};

// Fields are built in declaration order, and that order is needed: the engine takes the prompter,
// and the view and commands are made in the constructor only after the chart is filled.
struct Editing {
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    FixedTextMetrics metrics;
    std::unique_ptr<ChartViewModel> view;
    UndoHistory history;
    std::unique_ptr<ChartCommands> commands;

    explicit Editing(int chordsPerMeasure)
    {
        ChartData& chart = engine.chart();
        chart.setSongLength(500);
        // The slot step is 4 / chordsPerMeasure: 4 gives slots 0 to 3 (2,000 chords), 1 gives slot
        // 0 only (500 chords). The symbol index (m * 4 + s) % 8 for m = 1, s = 2 is 6, so "A7".
        for (int m = 0; m < 500; ++m)
            for (int s = 0; s < 4; s += 4 / chordsPerMeasure)
                chart.setChord(at(m, s), parseChordSymbol(kSymbols[std::size_t((m * 4 + s) % 8)]));
        // The view is resized to 700 by 400 before any command runs, so commands act on a laid-out
        // chart.
        view = std::make_unique<ChartViewModel>(chart, engine.knobs(), metrics);
        view->resize({700, 400});
        commands = std::make_unique<ChartCommands>(engine, *view, history, nullptr);
    }
};

void UndoChangeMeter(benchmark::State& state)
{
    Editing e(4); // 2,000 chords
    // Starts from a 4/4 form and edits the beats to 3, so the applied meter differs from the
    // chart's and the command has something to undo.
    DialogForm meter = meterForm({4, 4, 4});
    fieldEdited(meter, dialog::kBeats, 3);
    // Without a change the undo below would time an empty history, so the run is skipped instead.
    if (!e.commands->applyDialog(cmd::kInsertMeter, at(0, 0), meter).changed) {
        state.SkipWithError("the meter did not change");
        return;
    }
    // Only the undo is timed; the untimed redo puts the meter back, so each iteration undoes the
    // same change on the same chart.
    for (auto _ : state) {
        if (!e.commands->run(cmd::kUndo, {}).changed)
            state.SkipWithError("nothing undone");
        state.PauseTiming();
        e.commands->run(cmd::kRedo, {});
        state.ResumeTiming();
    }
    // Read after the loop, when the last redo has run.
    state.counters["chords"] = double(e.engine.chart().chords().size());
}
BENCHMARK(UndoChangeMeter)->Unit(benchmark::kMillisecond);

void RedoChangeMeter(benchmark::State& state)
{
    Editing e(4);
    DialogForm meter = meterForm({4, 4, 4});
    fieldEdited(meter, dialog::kBeats, 3);
    if (!e.commands->applyDialog(cmd::kInsertMeter, at(0, 0), meter).changed) {
        state.SkipWithError("the meter did not change");
        return;
    }
    // The untimed undo comes first so that each timed redo reapplies the same change.
    for (auto _ : state) {
        state.PauseTiming();
        e.commands->run(cmd::kUndo, {});
        state.ResumeTiming();
        if (!e.commands->run(cmd::kRedo, {}).changed)
            state.SkipWithError("nothing redone");
    }
}
BENCHMARK(RedoChangeMeter)->Unit(benchmark::kMillisecond);

// 500 chords a half note apart, pasted into a song of 500 measures.
void Paste500Chords(benchmark::State& state)
{
    Editing e(1);
    std::vector<std::pair<Chord, std::int32_t>> chords;
    // Offsets grow by 480 per chord, so chord 3 sits at 1440.
    for (int i = 0; i < 500; ++i)
        chords.emplace_back(parseChordSymbol(kSymbols[std::size_t(i % 8)]), i * 480);
    ChartClip clip;
    clip.song = writeChordFragment(chords);
    // The cursor sits at slot 2 of the first measure, so the paste starts partway into the
    // measure.
    e.view->setCursor(at(0, 2));
    for (auto _ : state) {
        if (!e.commands->paste(clip).changed)
            state.SkipWithError("nothing pasted");
        // Undoing the paste untimed gives each iteration the same starting chart.
        state.PauseTiming();
        e.commands->run(cmd::kUndo, {});
        state.ResumeTiming();
    }
}
BENCHMARK(Paste500Chords)->Unit(benchmark::kMillisecond);

void Copy500ChordsWithTheirMidi(benchmark::State& state)
{
    Editing e(1); // 500 chords, one a measure
    std::vector<ChartPosition> all;
    for (const ChordEntry& entry : e.engine.chart().chords())
        all.push_back(entry.position);
    // Every chord is selected, so copy() takes all 500.
    e.view->selectChords(all);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ChartClip clip = e.commands->copy();
        // Only the last iteration's size is kept; it is checked once after the loop.
        bytes = clip.song.size() + clip.midi.size();
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes == 0)
        state.SkipWithError("nothing copied");
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(Copy500ChordsWithTheirMidi)->Unit(benchmark::kMillisecond);

} // namespace
