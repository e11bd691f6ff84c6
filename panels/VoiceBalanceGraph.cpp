/*
 * Turns the Knob values and the last stroke into a list of shapes. paint lays down a black
 * background, the dark curves of every kind switched on, the bars of the last stroke's strings,
 * the bright curve of the kind shown and a sunken edge, in that order, so each later shape lies
 * over the earlier ones. showStroke and showString fill the bar state that paint reads, and
 * Painter is a per-call helper that collects the shapes.
 */
#include "panels/VoiceBalanceGraph.h"

#include "knobs/KnobIndex.h"
#include "knobs/KnobSet.h"
#include "strum/VoiceVelocity.h"

#include <algorithm>

namespace ptx {

namespace {

// The Knobs the graph draws from.
constexpr int kStrumOn = knobIndex("VB__");
constexpr int kBasePoint = knobIndex("VB0v");
constexpr int kSecondPointOn = knobIndex("VB1_");
constexpr int kSecondPoint = knobIndex("VB1v");
constexpr int kUpOn = knobIndex("VBU_");
constexpr int kMutedOn = knobIndex("VBM_");
constexpr int kSlowOn = knobIndex("VSs_");
constexpr int kStringsOn = knobIndex("VRr_");

constexpr int kColumnWidth = 16;
constexpr int kInset = 4;

struct Plot {
    int left, top, right, bottom;
    int width() const noexcept { return right - left; }
    int height() const noexcept { return bottom - top; }
    // Six columns of kColumnWidth are spread across the plot. For a 200 × 100 client the plot runs
    // 4..196, so (192 - 16) / 5 = 35 and the columns start at 4, 39, 74, 109, 144 and 179, the
    // last ending at 195.
    int columnLeft(int column) const noexcept { return left + column * ((width() - kColumnWidth) / 5); }
    // The curve's height for a velocity, measured as the graph always has.
    int curveY(int velocity) const noexcept { return bottom - velocity * (height() - 5) / 127 - top; }
};

struct Colours {
    std::uint32_t bright, dark;
};
// Indexed by stroke kind 0..3; darkColour and brightColour go through colourKind, and Painter's
// own lookups use only kinds 0..3.
constexpr Colours kColours[4] = {
    {0x00FF00, 0x005500}, // normal strum
    {0xFF0000, 0x550000}, // muted strum
    {0x00FFFF, 0x005555}, // slow strum
    {0xFFFF00, 0x555500}, // single strings
};

// Any kind outside 0..3, the top strum 5 among them, takes kind 0's colours.
int colourKind(int kind) noexcept { return kind >= 0 && kind < 4 ? kind : 0; }

class Painter {
public:
    Painter(const KnobSet& knobs, Plot plot) : knobs_(knobs), plot_(plot) {}

    bool on(int knob) const noexcept { return knobs_.value(knob) != 0; }

    void curve(int kind, int velocity, bool up, std::uint32_t colour)
    {
        const auto balance = static_cast<BalanceKind>(kind);
        // The strings sound limited to 1..127, so the curve shows them so.
        auto at = [&](int position) {
            return std::clamp(voiceVelocity(knobs_, position, 6, velocity, up, balance), 1, 127);
        };
        GraphShape line;
        line.kind = GraphShape::Kind::Polyline;
        line.colour = colour;
        // Up strokes are drawn dashed; the caller decides this through the `up` it passes.
        line.dashed = up;
        // Three points only: position 5 at column 0, the stroke's own velocity at column 3 and
        // position 0 at column 5, each at its column's middle (+8 of 16).
        line.points = {GraphPoint{plot_.columnLeft(0) + 8, plot_.curveY(at(5))},
                       GraphPoint{plot_.columnLeft(3) + 8, plot_.curveY(velocity)},
                       GraphPoint{plot_.columnLeft(5) + 8, plot_.curveY(at(0))}};
        shapes.push_back(line);
    }

    // The curves of the kinds switched on, in their dark colours.
    void curves()
    {
        const int base = knobs_.value(kBasePoint);
        // Two passes, the base point and then the second point; -1 marks the second as off and is
        // skipped. With strumming off neither pass draws, but the slow and single-string curves
        // below still do, at the base velocity only.
        for (int velocity : {base, on(kSecondPointOn) ? knobs_.value(kSecondPoint) : -1}) {
            if (velocity < 0 || !on(kStrumOn))
                continue;
            for (int kind : {VoiceBalanceGraph::kNormal, VoiceBalanceGraph::kMuted}) {
                if (kind == VoiceBalanceGraph::kMuted && !on(kMutedOn))
                    continue;
                // Normal curves are always drawn and muted ones only when their switch is on. Each
                // gets a solid down curve and, when up strums are on, a dashed up one.
                curve(kind, velocity, false, kColours[kind].dark);
                if (on(kUpOn))
                    curve(kind, velocity, true, kColours[kind].dark);
            }
        }
        if (on(kSlowOn))
            curve(VoiceBalanceGraph::kSlow, base, false, kColours[2].dark);
        if (on(kStringsOn))
            curve(VoiceBalanceGraph::kStrings, base, false, kColours[3].dark);
    }

    void bars(const std::array<int, 6>& velocities, int kind, bool up)
    {
        // String s goes to column 5 - s, so string 0 is at the right. Strings at kNoBar, those not
        // sent since the last stroke, leave a gap.
        for (int string = 0; string < 6; ++string) {
            const int m = velocities[std::size_t(string)];
            if (m == VoiceBalanceGraph::kNoBar)
                continue;
            const int left = plot_.columnLeft(5 - string);
            const int right = left + kColumnWidth;
            // Height scales 0..127 over the pixel row bottom - 5, not over the plot height. With
            // bottom 96, velocity 127 reaches row 5 and velocity 0 stays at row 96.
            const int top = plot_.bottom - m * (plot_.bottom - 5) / 127;
            GraphShape bar;
            bar.kind = GraphShape::Kind::FillRect;
            bar.colour = VoiceBalanceGraph::darkColour(kind);
            bar.left = left;
            bar.top = top;
            bar.right = right;
            bar.bottom = plot_.bottom;
            shapes.push_back(bar);
            // Single-string strokes get no direction arrow.
            if (kind == VoiceBalanceGraph::kStrings)
                continue;
            GraphShape arrow;
            arrow.kind = GraphShape::Kind::Triangle;
            arrow.colour = 0xFFFFFF;
            // An up stroke's triangle points left (tip at left + 8) and a down stroke's points
            // right (tip at right - 8), between rows top + 4 and top + 12.
            if (up)
                arrow.points = {GraphPoint{right - 4, top + 4}, GraphPoint{right - 4, top + 12}, GraphPoint{left + 8, top + 8}};
            else
                arrow.points = {GraphPoint{left + 4, top + 4}, GraphPoint{left + 4, top + 12}, GraphPoint{right - 8, top + 8}};
            shapes.push_back(arrow);
        }
    }

    // The curve of the kind shown again, bright, when that kind is on.
    void highlight(int kind, bool up)
    {
        const bool strum = kind == VoiceBalanceGraph::kNormal || kind == VoiceBalanceGraph::kMuted;
        // Only kinds 0..3 can be on, so the kColours[kind] below never sees 5 or any other
        // out-of-range kind.
        const bool kindOn = strum ? on(kStrumOn)
                                  : kind == VoiceBalanceGraph::kSlow    ? on(kSlowOn)
                                  : kind == VoiceBalanceGraph::kStrings ? on(kStringsOn)
                                                                        : false; // the top strum never
        if (!kindOn)
            return;
        // An up stroke is dashed only for strums and only while up curves are drawn, matching the
        // style of the dark curve beneath it.
        const bool dashed = strum && up && on(kUpOn);
        curve(kind, knobs_.value(kBasePoint), dashed, kColours[kind].bright);
        // Slow and single-string kinds are highlighted at the base velocity only, as curves draws
        // them.
        if (strum && on(kSecondPointOn))
            curve(kind, knobs_.value(kSecondPoint), dashed, kColours[kind].bright);
    }

    std::vector<GraphShape> shapes;

private:
    const KnobSet& knobs_;
    Plot plot_;
};

} // namespace

void VoiceBalanceGraph::showStroke(int kind, bool up) noexcept
{
    kind_ = kind;
    up_ = up;
    // A new stroke empties the bars; showString refills them one string at a time.
    bars_.fill(kNoBar);
}

void VoiceBalanceGraph::showString(int string, int velocity) noexcept
{
    // Strings outside 0..5 are ignored and velocities are clamped to 0..127, so 140 shows as 127.
    if (string >= 0 && string < 6)
        bars_[std::size_t(string)] = std::clamp(velocity, 0, 127);
}

bool VoiceBalanceGraph::repaintsFor(int knob) noexcept
{
    // Any negative knob means all Knobs changed and repaints; otherwise only the listed index
    // ranges do.
    return knob < 0 || (knob >= 40 && knob <= 56) || (knob >= 58 && knob <= 60) || (knob >= 122 && knob <= 124) ||
           (knob >= 128 && knob <= 131);
}

std::uint32_t VoiceBalanceGraph::brightColour(int kind) noexcept { return kColours[colourKind(kind)].bright; }
std::uint32_t VoiceBalanceGraph::darkColour(int kind) noexcept { return kColours[colourKind(kind)].dark; }

std::vector<GraphShape> VoiceBalanceGraph::paint(int width, int height) const
{
    // The plot is the client rectangle inset by kInset on every side; the background and the edge
    // use the full rectangle.
    Painter painter(*knobs_, Plot{kInset, kInset, width - kInset, height - kInset});
    GraphShape background;
    background.kind = GraphShape::Kind::FillRect;
    background.colour = 0x000000;
    background.right = width;
    background.bottom = height;
    painter.shapes.push_back(background);
    painter.curves();
    painter.bars(bars_, kind_, up_);
    painter.highlight(kind_, up_);
    GraphShape edge;
    edge.kind = GraphShape::Kind::SunkenEdge;
    edge.right = width;
    edge.bottom = height;
    painter.shapes.push_back(edge);
    // The shapes are moved out of the painter, which ends here.
    return std::move(painter.shapes);
}

} // namespace ptx
