// The editor's costs: laying out a 500-measure chart, a cursor move on it
// until the changed cells are painted off screen, building the frame until
// its first picture, and one post to the mailbox (with its allocations
// counted).

#include "chords/ChordSymbolParser.h"
#include "editor/model/ChartViewModel.h"
#include "editor/model/Mailbox.h"
#include "editor/qt/ChartWidget.h"
#include "editor/qt/DrawListPainter.h"
#include "editor/qt/EditorFrame.h"
#include "editor/qt/QtTextMetrics.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "tests/editor/OffscreenApp.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <array>

namespace {

using namespace ptx;
using namespace ptx::editor;

QApplication& app() { return ptx::test::offscreenApp(); }

// 500 measures, a chord every two beats, 4 measures to a staff.
void fill(SongEngine& engine)
{
    static const std::array<const char*, 8> symbols{"C", "Am7", "Dm7", "G7", "Fmaj7", "Em", "A7", "Bb/D"};
    ChartData& chart = engine.chart();
    chart.setSongLength(500);
    for (int m = 0; m < 500; ++m)
        for (int s = 0; s < 4; s += 2)
            chart.setChord({std::int16_t(m), std::int16_t(s)}, parseChordSymbol(symbols[std::size_t((m * 2 + s / 2) % 8)]));
}

struct Chart {
    ScriptedPrompter prompter;
    SongEngine engine{nullptr, prompter};
    Chart() { fill(engine); }
};

void LayoutOf500Measures(benchmark::State& state)
{
    app();
    Chart c;
    QtTextMetrics metrics;
    ChartViewModel view(c.engine.chart(), c.engine.knobs(), metrics);
    for (auto _ : state) {
        view.resize({760, 400});
        benchmark::DoNotOptimize(view.contentSize());
    }
}
BENCHMARK(LayoutOf500Measures)->Unit(benchmark::kMicrosecond);

// A Right key deep in the chart: the model's answer, then the repaint of
// the two cells into an off-screen image, as the widget does.
void CursorMoveUntilPainted(benchmark::State& state)
{
    app();
    Chart c;
    QtTextMetrics metrics;
    ChartViewModel view(c.engine.chart(), c.engine.knobs(), metrics);
    view.resize({760, 400});
    view.setCursor({400, 0});
    QImage image(760, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        const Effects fx = view.keyDown({Key::Right});
        QPainter painter(&image);
        const Rect r = fx.repaint;
        painter.translate(-r.left, -(r.top % 400));
        paintDrawList(painter, view.paint(r), metrics);
        if (view.cursor().measure > 480)
            view.setCursor({400, 0});
    }
}
BENCHMARK(CursorMoveUntilPainted)->Unit(benchmark::kMicrosecond);

void FrameBuiltAndFirstGrab(benchmark::State& state)
{
    app();
    Chart c;
    Profile profile;
    for (auto _ : state) {
        EditorRoot root(EditorSetup{c.engine, profile, nullptr, nullptr, {}, nullptr, nullptr, {}});
        root.resize(682, 400);
        root.show();
        benchmark::DoNotOptimize(root.grab());
    }
}
BENCHMARK(FrameBuiltAndFirstGrab)->Unit(benchmark::kMillisecond);

void MailboxPost(benchmark::State& state)
{
    static Mailbox box;
    Mail mail = makeMail(MailKind::SetBbCursor, 0, packPosition(12, 3));
    std::int64_t allocations = 0;
    std::size_t posted = 0;
    for (auto _ : state) {
        const std::int64_t before = test::allocationsOnThisThread();
        box.post(mail);
        allocations += test::allocationsOnThisThread() - before;
        if (++posted == Mailbox::kCapacity) {
            state.PauseTiming();
            box.drain([](const Mail&) {});
            posted = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(MailboxPost);

} // namespace
