// The voice balance graph as a draw list: bars with their triangles, the
// curves of the kinds switched on (dashed for up strums), the highlight of
// the kind shown, and the Knobs it repaints for.

#include "knobs/KnobSet.h"
#include "knobs/KnobTable.h"
#include "panels/VoiceBalanceGraph.h"
#include "strum/VoiceVelocity.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ptx {
namespace {

// Graph size for every paint; the bar and curve numbers below are worked from it.
constexpr int kWidth = 152, kHeight = 160;
// The plot's geometry as the graph computes it.
constexpr int kPlotBottom = kHeight - 4;
// (152 - 8 - 16) / 5 = 25 by integer division. This gives six columns 25 apart from x 4, each 16
// wide, so column 5 spans 129..145.
constexpr int kStep = (kWidth - 8 - 16) / 5;
constexpr int columnLeft(int c) { return 4 + c * kStep; }

// The knob set has no registry. shapes() repaints on each call, so every query sees the knob
// values set just before it.
class GraphTest : public testing::Test {
protected:
    KnobCatalog catalog{knobTableRows(), knobTableShortNames()};
    KnobSet knobs{catalog};
    VoiceBalanceGraph graph{knobs};

    std::vector<GraphShape> shapes() const { return graph.paint(kWidth, kHeight); }
    template <class Pred>
    std::vector<GraphShape> where(Pred pred) const
    {
        std::vector<GraphShape> found;
        for (const GraphShape& s : shapes())
            if (pred(s))
                found.push_back(s);
        return found;
    }
    std::vector<GraphShape> curves(std::uint32_t colour, bool dashed) const
    {
        return where([&](const GraphShape& s) {
            return s.kind == GraphShape::Kind::Polyline && s.colour == colour && s.dashed == dashed;
        });
    }
};

TEST_F(GraphTest, ADownStrokeOnTheHighestStringIsABarAtTheRightWithARightPointingTriangle)
{
    graph.showStroke(VoiceBalanceGraph::kNormal, false);
    // String 0 draws in the rightmost column, 5; string 5, further down, lands in column 0.
    graph.showString(0, 127);
    // Black rectangles are left out, so only coloured bars count.
    const auto bars = where([](const GraphShape& s) { return s.kind == GraphShape::Kind::FillRect && s.colour != 0; });
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].colour, 0x005500u) << "the dark colour of kind 0, (0, 85, 0)";
    EXPECT_EQ(bars[0].left, columnLeft(5));
    EXPECT_EQ(bars[0].right, columnLeft(5) + 16);
    EXPECT_EQ(bars[0].bottom, kPlotBottom);
    // At full velocity the bar top is 156 - 127 × 151 / 127 = 5.
    EXPECT_EQ(bars[0].top, kPlotBottom - 127 * (kPlotBottom - 5) / 127);
    const auto triangles = where([](const GraphShape& s) { return s.kind == GraphShape::Kind::Triangle; });
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].colour, 0xFFFFFFu);
    const int left = bars[0].left, top = bars[0].top, right = bars[0].right;
    // A down stroke's triangle has its base 4 px inside the bar's left edge. Its tip is 8 px in
    // from the right, 8 px below the top.
    EXPECT_EQ(triangles[0].points[0], (GraphPoint{left + 4, top + 4}));
    EXPECT_EQ(triangles[0].points[1], (GraphPoint{left + 4, top + 12}));
    EXPECT_EQ(triangles[0].points[2], (GraphPoint{right - 8, top + 8})) << "pointing right";

    graph.showStroke(VoiceBalanceGraph::kMuted, true);
    EXPECT_EQ(graph.bar(0), VoiceBalanceGraph::kNoBar) << "a new stroke clears the bars";
    graph.showString(5, 64);
    const auto up = where([](const GraphShape& s) { return s.kind == GraphShape::Kind::Triangle; });
    ASSERT_EQ(up.size(), 1u);
    EXPECT_LT(up[0].points[2].x, up[0].points[0].x) << "an up stroke points left";
    // An up stroke's tip sits at the column's centre, 4 + 8 = 12, left of its base.
    EXPECT_EQ(up[0].points[2].x, columnLeft(0) + 8);
}

TEST_F(GraphTest, StringNotesDrawNoTriangleAndTheTopStrumHasKindZerosColours)
{
    // A string note draws no triangle, and its bar uses the dark colour 0x555500.
    graph.showStroke(VoiceBalanceGraph::kStrings, false);
    graph.showString(2, 90);
    EXPECT_TRUE(where([](const GraphShape& s) { return s.kind == GraphShape::Kind::Triangle; }).empty());
    EXPECT_EQ(where([](const GraphShape& s) { return s.kind == GraphShape::Kind::FillRect && s.colour == 0x555500; }).size(), 1u);

    // The top strum borrows kind 0's dark colour for its bar but never lights a curve.
    graph.showStroke(VoiceBalanceGraph::kTop, false);
    graph.showString(1, 90);
    EXPECT_EQ(where([](const GraphShape& s) { return s.kind == GraphShape::Kind::FillRect && s.colour == 0x005500; }).size(), 1u);
    EXPECT_TRUE(curves(0x00FF00, false).empty()) << "the top strum never highlights a curve";
}

TEST_F(GraphTest, TheDashedUpCurveOfKindZeroNeedsBothSwitches)
{
    struct Case {
        int strumOn, upOn;
        std::size_t dashed;
    };
    // Knob 40 alone draws kind 0's solid curve; the dashed up curve needs 40 and 48 both. 51,
    // which switches the muted curves on in the next test, is held at 0.
    for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 0}}) {
        knobs.setValue(40, c.strumOn);
        knobs.setValue(48, c.upOn);
        knobs.setValue(51, 0);
        EXPECT_EQ(curves(0x005500, true).size(), c.dashed) << c.strumOn << c.upOn;
        EXPECT_EQ(curves(0x005500, false).size(), std::size_t(c.strumOn)) << c.strumOn << c.upOn;
    }
}

TEST_F(GraphTest, CurvesFollowTheVoiceBalanceAndTheKindsSwitchedOn)
{
    knobs.setValue(40, 1);
    knobs.setValue(48, 0);
    const int v = knobs.value(41);
    const auto normal = curves(0x005500, false);
    ASSERT_EQ(normal.size(), 1u);
    const int plotHeight = kHeight - 8;
    // Curves scale by plotHeight - 5 = 147 and sit 4 px higher than bars. Velocity 127 gives 156 -
    // 147 - 4 = 5, the same top as a full bar.
    auto y = [&](int velocity) { return kPlotBottom - velocity * (plotHeight - 5) / 127 - 4; };
    // Each curve has three points, each at its column's centre: string 5's velocity at column 0,
    // knob 41's value itself at column 3, and string 0's velocity at column 5.
    EXPECT_EQ(normal[0].points[0], (GraphPoint{columnLeft(0) + 8, y(voiceVelocity(knobs, 5, 6, v, false, BalanceKind::Normal))}));
    EXPECT_EQ(normal[0].points[1], (GraphPoint{columnLeft(3) + 8, y(v)}));
    EXPECT_EQ(normal[0].points[2], (GraphPoint{columnLeft(5) + 8, y(voiceVelocity(knobs, 0, 6, v, false, BalanceKind::Normal))}));

    struct Switch {
        int knob;
        std::uint32_t dark;
    };
    // Knobs 54 and 58 each switch one kind's curve on and off, drawn in that kind's dark colour.
    for (const Switch& s : {Switch{54, 0x005555}, Switch{58, 0x555500}}) {
        knobs.setValue(s.knob, 0);
        EXPECT_TRUE(curves(s.dark, false).empty());
        knobs.setValue(s.knob, 1);
        EXPECT_EQ(curves(s.dark, false).size(), 1u);
    }
    knobs.setValue(51, 1);
    EXPECT_EQ(curves(0x550000, false).size(), 1u) << "muted strums need 'VB__' and 'VBM_'";
    // Knob 44 doubles the curves of the plain and muted strum kinds, but not the 0x005555 kind.
    knobs.setValue(44, 1);
    EXPECT_EQ(curves(0x005500, false).size(), 2u) << "the additional point draws the strum curves again";
    EXPECT_EQ(curves(0x550000, false).size(), 2u);
    EXPECT_EQ(curves(0x005555, false).size(), 1u);
}

TEST_F(GraphTest, TheKindShownIsHighlightedAndDashedAfterAnUpStroke)
{
    knobs.setValue(40, 1);
    knobs.setValue(48, 1);
    // The kind shown draws an extra curve in its bright colour, dashed when the stroke was up.
    graph.showStroke(VoiceBalanceGraph::kNormal, true);
    EXPECT_EQ(curves(0x00FF00, true).size(), 1u);
    graph.showStroke(VoiceBalanceGraph::kNormal, false);
    EXPECT_EQ(curves(0x00FF00, false).size(), 1u);
    graph.showStroke(VoiceBalanceGraph::kSlow, true);
    // A highlight needs the kind's own switch. The slow kind's highlight stays solid even after an
    // up stroke.
    knobs.setValue(54, 0);
    EXPECT_TRUE(curves(0x00FFFF, false).empty()) << "a kind switched off is not highlighted";
    knobs.setValue(54, 1);
    EXPECT_EQ(curves(0x00FFFF, false).size(), 1u) << "slow strums are never dashed";

    const auto all = shapes();
    EXPECT_EQ(all.front().kind, GraphShape::Kind::FillRect);
    EXPECT_EQ(all.front().colour, 0u) << "black first";
    EXPECT_EQ(all.back().kind, GraphShape::Kind::SunkenEdge) << "the edge last";
}

TEST(GraphRepaint, TheBalanceKnobsRepaint)
{
    // -1 also repaints. Not every balance knob does: 57 and 61, inside the range the template test
    // places on the velocity panel, do not. Nor do 121 and 125 beside 122..124.
    for (int knob : {-1, 40, 48, 56, 58, 60, 122, 124, 128, 131})
        EXPECT_TRUE(VoiceBalanceGraph::repaintsFor(knob)) << knob;
    for (int knob : {39, 57, 61, 121, 125, 127, 132, 9})
        EXPECT_FALSE(VoiceBalanceGraph::repaintsFor(knob)) << knob;
}

} // namespace
} // namespace ptx
