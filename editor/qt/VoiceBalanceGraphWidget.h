#pragma once
// The voice balance graph (control 9002 of the "Velocity" panel): paints
// what VoiceBalanceGraph draws. [ui]

#include "panels/VoiceBalanceGraph.h"

#include <QWidget>

#include <vector>

class QPainter;

namespace ptx::editor {

// [ui] Rasterises the graph's shapes.
void paintGraphShapes(QPainter& painter, const std::vector<GraphShape>& shapes);

class VoiceBalanceGraphWidget final : public QWidget {
public:
    VoiceBalanceGraphWidget(const KnobSet& knobs, QWidget* parent);
    VoiceBalanceGraph& graph() noexcept { return graph_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceBalanceGraph graph_;
};

} // namespace ptx::editor
