// The parameter panels' costs, offscreen: switching to the "Velocity" tab
// until the new panel is painted, one Knob change until its control shows
// it, and one repaint of the voice balance graph.

#include "editor/qt/ParametersContainer.h"
#include "editor/qt/VoiceBalanceGraphWidget.h"
#include "knobs/KnobIndex.h"
#include "knobs/KnobSet.h"
#include "panels/VoiceBalanceGraph.h"
#include "tests/editor/OffscreenApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace {

using namespace ptx;
using namespace ptx::editor;

QApplication& app() { return ptx::test::offscreenApp(); }

struct Pane {
    QApplication& qt = app();
    KnobSet knobs;
    std::int32_t stored = kEmptyPageId;
    ParametersContainer container{knobs, stored, PanelServices{}};
    Pane()
    {
        container.resize(682, 300);
        container.show();
        container.showStored();
    }
};

// From the "Main" tab to "Velocity": the old panel goes, the new one is
// built, bound to the Knobs and painted once.
void SwitchToVelocityTab(benchmark::State& state)
{
    Pane pane;
    for (auto _ : state) {
        state.PauseTiming();
        pane.container.chooseTab(*tabNamed("Main"));
        state.ResumeTiming();
        pane.container.chooseTab(*tabNamed("Velocity"));
        benchmark::DoNotOptimize(pane.container.panel()->grab());
    }
}
BENCHMARK(SwitchToVelocityTab)->Unit(benchmark::kMillisecond);

// A Knob set elsewhere (a preset, the keyboard) until its edit shows the
// value: what the frame does for one PXCW_KNOB_CHANGED. On "Main" every
// change also refreshes its three preset combos.
void KnobChangeReachesItsControl(benchmark::State& state, const char* tab, int knob, int control)
{
    Pane pane;
    pane.container.chooseTab(*tabNamed(tab));
    auto* edit = static_cast<QLineEdit*>(pane.container.panel()->control(control));
    const std::int32_t base = pane.knobs.value(knob);
    std::int32_t value = base;
    for (auto _ : state) {
        value = value == base ? base + 1 : base;
        pane.knobs.setValue(knob, value);
        pane.container.knobChanged(knob);
        benchmark::DoNotOptimize(edit->text());
    }
}
BENCHMARK_CAPTURE(KnobChangeReachesItsControl, Arpeggiation_ARrt, "Arpeggiation", knobIndex("ARrt"), 12025)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KnobChangeReachesItsControl, Main_KBDl, "Main", knobIndex("KBDl"), 10063)->Unit(benchmark::kMicrosecond);

// The graph's picture as its paint event makes it: the shapes, rasterised.
void GraphRepaint(benchmark::State& state)
{
    app();
    KnobSet knobs;
    knobs.setValue(knobIndex("VB1_"), 1); // the additional point: the strum curves twice
    knobs.setValue(knobIndex("VSs_"), 1); // slow strums
    knobs.setValue(knobIndex("VRr_"), 1); // single strings
    VoiceBalanceGraph graph(knobs);
    graph.showStroke(VoiceBalanceGraph::kNormal, true);
    for (int string = 0; string < 6; ++string)
        graph.showString(string, 60 + 10 * string);
    QImage picture(134, 160, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&picture);
        paintGraphShapes(painter, graph.paint(picture.width(), picture.height()));
    }
}
BENCHMARK(GraphRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
