// One stroke of the strum generator: prepare a six-string strum from the
// Knobs, queue it on the strings and serve the strings until it has
// sounded. This runs on the timer thread for every stroke of a pattern.

#include "knobs/KnobSet.h"
#include "strum/StrumGenerator.h"

#include <benchmark/benchmark.h>

namespace {

class NullOutput : public ptx::NoteOutput {
public:
    void sendNote(std::uint8_t, int note, int velocity) noexcept override { sum += note + velocity; }
    void postDisplay(ptx::DisplayEvent e) noexcept override { sum += e.a; }
    int sum = 0;
};

void BM_PlayStroke(benchmark::State& state)
{
    const ptx::KnobSet knobs;
    NullOutput out;
    ptx::StrumGenerator gen(knobs, out);
    const int pitches[] = {64, 59, 56, 52, 47, 40};
    gen.setVoicing(ptx::StrumVoicing::fromPitches(pitches));
    const int code = int(state.range(0));
    std::int32_t t = 0;
    for (auto _ : state) {
        gen.playStroke(code, 100, ptx::Millis{t});
        gen.service(ptx::Millis{t + 200}); // every string started (the slow strum takes 150 ms)
        t += 250;
    }
    benchmark::DoNotOptimize(out.sum);
    state.SetItemsProcessed(state.iterations());
}
// NORMAL Down, Mute Down (short notes), Slow Down, Bass I.
BENCHMARK(BM_PlayStroke)->Arg(17)->Arg(19)->Arg(21)->Arg(9);

} // namespace
