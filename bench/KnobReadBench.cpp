// Knob reads sit on the hot path: the generator reads Knobs by index many
// times per stroke. A read is meant to be two array look-ups (index map, then
// values); this measures it over indexes drawn from the whole table, so the
// reads do not all hit one cache line.

#include "knobs/KnobCatalog.h"
#include "knobs/KnobSet.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<int> randomIndexes(std::size_t count)
{
    const ptx::KnobCatalog& catalog = ptx::KnobCatalog::instance();
    std::mt19937 random(20240611u); // fixed seed: the same reads in every run
    std::uniform_int_distribution<int> row(0, catalog.count() - 1);
    std::vector<int> indexes(count);
    for (int& index : indexes)
        index = catalog.row(row(random)).index;
    return indexes;
}

void BM_KnobValueRandomIndex(benchmark::State& state)
{
    const ptx::KnobSet knobs;
    const std::vector<int> indexes = randomIndexes(4096);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(knobs.value(indexes[next]));
        next = (next + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnobValueRandomIndex);

// The same reads as the generator makes them: a fixed handful of Knobs per stroke.
void BM_KnobValuesOfOneStroke(benchmark::State& state)
{
    const ptx::KnobSet knobs;
    static constexpr int kStrokeKnobs[] = {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
        42, 43, 102, 103, 104, 105, 107, 114, 121, 122, 123, 124, 125, 126, 12, 168, 473, 483, 484};
    for (auto _ : state) {
        std::int32_t sum = 0;
        for (int index : kStrokeKnobs)
            sum += knobs.value(index);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(std::size(kStrokeKnobs)));
}
BENCHMARK(BM_KnobValuesOfOneStroke);

} // namespace
