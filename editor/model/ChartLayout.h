#pragma once
// ChartLayout: where everything of the chord chart lies, in pixels. Staffs
// are stacked from the top without gaps; each band holds, from the top, an
// 8-pixel margin (a click there sets the host's position), the chord
// symbols, the five staff lines (4 pixels apart), the position notes below
// them and the rhythm track. The drawing area starts 26 pixels in (the
// measure numbers sit in that margin) and is at least the chart's minimum
// width, so a division slot never gets much narrower than 12 pixels.
//
// Measures share a staff's width equally; the first staff of the song gives
// the treble clef 12 pixels before its first measure when position notes are
// drawn. Inside a measure a meter signature takes 8 pixels (16 with a
// two-digit number), 12 more stay free and the slots share the rest.
//
// Counts from a damaged file never divide by zero: a staff of 0 measures or
// a measure of 0 slots lays out as 1. Built on the UI thread from a chart
// whose lock the caller holds. [ui]

#include "editor/model/Geometry.h"
#include "song/ChartPosition.h"

#include <optional>
#include <vector>

namespace ptx {
class ChartData;
}

namespace ptx::editor {

class TextMetrics;

struct LayoutOptions {
    bool positionNotes = true; // draw the position notes (and the clef)
    bool rhythmTrack = true;   // show the rhythm track
};

namespace geometry {
inline constexpr int kLeftMargin = 26;
inline constexpr int kUpperMargin = 8;
inline constexpr int kLineSpacing = 4;
inline constexpr int kStaffHeight = 16;      // first to last line
inline constexpr int kClefWidth = 12;
inline constexpr int kMeasureLead = 12;      // free pixels before the slots
inline constexpr int kMinMeasureWidth = 12;
inline constexpr int kMeterWidth = 8;
inline constexpr int kWideMeterWidth = 16;
inline constexpr int kPositionNoteArea = 12; // below the staff, while position notes are drawn
inline constexpr int kTrackHeight = 16;
inline constexpr int kTrackOffset = 20;      // from the first line to the track
inline constexpr int kBandExtra = 19;
inline constexpr int kSlotLead = 6;          // a slot's rectangle starts this far before its slash
inline constexpr int kMinimumWidthFloor = 300;
} // namespace geometry

struct StaffGeometry {
    int top = 0;
    int height = 0;
    int line1 = 0;        // y of the first (top) staff line
    int trackTop = 0;
    int left = 0;         // drawing area
    int right = 0;
    int firstMeasureLeft = 0; // after the clef
    int firstMeasure = 0;
    int measureCount = 0;
    int bottom() const noexcept { return top + height; }
};

struct MeasureGeometry {
    int staff = 0;
    int left = 0;
    int right = 0;
    int meterWidth = 0;   // 0 when the measure starts no meter change
    int slotWidth = 1;
    int slotCount = 1;
    int firstSlot = 0;    // index of its first slot in the slot table
};

struct SlotGeometry {
    int x = 0;            // where the slot begins: the slash is drawn around it
    Rect rect;            // hit and repaint rectangle, the band above the track
    bool beat = false;
};

// What lies under a point.
struct HitResult {
    enum class Kind { None, Slot, Track, PartLabel };
    Kind kind = Kind::None;
    ChartPosition position{-1, -1};
    bool nearStaffTop = false; // within the band's top margin
};

class ChartLayout {
public:
    // [ui] The minimum drawing width of a chart: a = the smallest of
    // ⌊⌊100000 ÷ measures in its staff⌋ ÷ slots⌋ over all measures; 1200000 ÷ a
    // when a ≤ 4000, else 300.
    static int minimumWidth(const ChartData& chart);

    // [ui] Lays the chart out for a client area `clientWidth` wide.
    void build(const ChartData& chart, int clientWidth, const TextMetrics& metrics, LayoutOptions options);

    Size contentSize() const noexcept { return content_; }
    int minimumDrawingWidth() const noexcept { return minimumWidth_; }
    const LayoutOptions& options() const noexcept { return options_; }
    int chordAreaHeight() const noexcept { return chordArea_; }

    const std::vector<StaffGeometry>& staffs() const noexcept { return staffs_; }
    int measureCount() const noexcept { return static_cast<int>(measures_.size()); }
    const MeasureGeometry& measure(int m) const { return measures_.at(static_cast<std::size_t>(m)); }
    // Null for a position outside the song.
    const SlotGeometry* slot(ChartPosition p) const noexcept;
    // The slot's rectangle widened to its track part: what a cursor move repaints.
    Rect cellRect(ChartPosition p) const noexcept;

    // The staff whose band holds y (-1 none).
    int staffAt(int y) const noexcept;
    HitResult hitTest(Point p) const noexcept;
    // The slot of a staff whose rectangle holds x, else the nearest one of that staff.
    std::optional<ChartPosition> slotNear(int staff, int x) const noexcept;
    // Part label rectangles, as the painter placed them (the painter fills them).
    std::vector<std::pair<int, Rect>>& partLabelRects() const noexcept { return partLabels_; }

private:
    LayoutOptions options_;
    Size content_;
    int minimumWidth_ = geometry::kMinimumWidthFloor;
    int chordArea_ = 0;
    std::vector<StaffGeometry> staffs_;
    std::vector<MeasureGeometry> measures_;
    std::vector<SlotGeometry> slots_;
    mutable std::vector<std::pair<int, Rect>> partLabels_; // measure, rectangle
};

} // namespace ptx::editor
