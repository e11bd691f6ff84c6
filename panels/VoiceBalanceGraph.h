#pragma once
// VoiceBalanceGraph: the graph of the "Velocity" panel (control 9002). It
// draws the voice balance curves of the strum kinds that are switched on —
// the velocity each string gets for a stroke at the base velocity point
// (Knob 41, and 45 when the additional point is on), the highest string at
// the right, dashed for up strums — and, over them, a bar per string for the
// stroke played last, with a white triangle pointing the way it went. The
// curve of the kind shown is drawn again in its bright colour.
//
// The strokes reach it from the editor's mailbox on the UI thread (the
// touch view's lamps: a stroke, then one lamp per string note); nothing
// here runs on the real-time side. Painting is a list of simple shapes the
// Qt layer rasterises, so a test reads exactly what the user sees. [ui]

#include <array>
#include <cstdint>
#include <vector>

namespace ptx {

class KnobSet;

struct GraphPoint {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(GraphPoint, GraphPoint) = default;
};

struct GraphShape {
    enum class Kind : std::uint8_t {
        FillRect,    // left, top, right, bottom (right and bottom outside)
        Polyline,    // three points, 1 pixel wide
        Triangle,    // three points, outline and fill in the colour
        SunkenEdge,  // around the rectangle
    };
    Kind kind = Kind::FillRect;
    std::uint32_t colour = 0; // 0xRRGGBB
    bool dashed = false;      // Polyline
    int left = 0, top = 0, right = 0, bottom = 0;
    std::array<GraphPoint, 3> points{};
};

class VoiceBalanceGraph {
public:
    // Stroke kinds as the touch view's lamps number them (lamp - 128).
    static constexpr int kNormal = 0, kMuted = 1, kSlow = 2, kStrings = 3, kTop = 5;
    static constexpr int kNoBar = -1;

    explicit VoiceBalanceGraph(const KnobSet& knobs) noexcept : knobs_(&knobs) {}

    // A stroke was played: its kind and direction; the bars clear.
    void showStroke(int kind, bool up) noexcept;
    // A string note of it was sent (string 0 the highest).
    void showString(int string, int velocity) noexcept;
    // Whether a Knob change changes the picture (-1: all Knobs changed).
    static bool repaintsFor(int knob) noexcept;

    int kindShown() const noexcept { return kind_; }
    bool upShown() const noexcept { return up_; }
    int bar(int string) const noexcept { return bars_[std::size_t(string)]; }

    // The picture for a client rectangle of width × height.
    std::vector<GraphShape> paint(int width, int height) const;

    // The colours of a kind (kind 5, the top strum, has kind 0's).
    static std::uint32_t brightColour(int kind) noexcept;
    static std::uint32_t darkColour(int kind) noexcept;

private:
    const KnobSet* knobs_;
    int kind_ = kNormal;
    bool up_ = false;
    std::array<int, 6> bars_{kNoBar, kNoBar, kNoBar, kNoBar, kNoBar, kNoBar};
};

} // namespace ptx
