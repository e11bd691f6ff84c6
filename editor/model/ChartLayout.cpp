/*
 * Computes the chord chart's pixel geometry and answers questions about it. build() walks the
 * chart's staffs and fills three flat tables: one StaffGeometry per staff, one MeasureGeometry per
 * song measure (indexed by measure number), and one SlotGeometry per division slot, where each
 * measure records the index of its first slot. slot(), cellRect(), staffAt(), slotNear() and
 * hitTest() read only those tables, so build() must run again whenever the chart, the client width
 * or the options change. Part label rectangles are emptied by each build and refilled by the
 * painter, so hitTest() finds labels only after a paint.
 */
#include "editor/model/ChartLayout.h"

#include "editor/model/TextMetrics.h"
#include "song/ChartData.h"

#include <algorithm>
#include <cstdlib>

namespace ptx::editor {

using namespace geometry;

namespace {

// The measures a staff lays out over, never 0.
int measuresIn(const Staff& staff) noexcept { return std::max<int>(1, staff.measuresInEffect); }
// The division of a measure, never below 1, so a measure of 0 slots cannot divide by zero in
// minimumWidth() or build().
int slotsIn(const ChartData& chart, int measure) noexcept { return std::max<int>(1, chart.divisionOf(measure)); }

// Scans the meter changes for the first one at this measure. Either number reaching two digits
// (12/8) reserves kWideMeterWidth, 16 pixels. One-digit meters (3/4) reserve kMeterWidth, 8
// pixels. A measure that starts no change reserves 0.
int meterWidthAt(const ChartData& chart, int measure) noexcept
{
    for (const MeterChangeEntry& change : chart.meterChanges())
        if (change.measure == measure)
            return change.meter.beats >= 10 || change.meter.beatValue >= 10 ? kWideMeterWidth : kMeterWidth;
    return 0;
}

} // namespace

int ChartLayout::minimumWidth(const ChartData& chart)
{
    // The value for a staff of one measure with one slot; each measure can only lower it.
    int a = 100000;
    for (const Staff& staff : chart.staffs()) {
        // For example, a staff of 4 measures gives 25000 per measure, and a measure of 8 slots in
        // it then gives 3125.
        const int perMeasure = 100000 / measuresIn(staff);
        // The loop also stops at the song length, so staff records that reach past the song's end
        // do not count.
        for (int m = staff.firstMeasure; m < staff.firstMeasure + staff.measuresInEffect && m < chart.songLength(); ++m)
            a = std::min(a, perMeasure / slotsIn(chart, m));
    }
    a = std::max(a, 1); // 32767 measures of 64 slots would give 0
    // Worked: a = 3125 gives 1200000 ÷ 3125 = 384 pixels. a = 25000 is above 4000 and gives the
    // floor of 300. At a = 4000 both branches give 300, so the result never jumps at the
    // threshold.
    return a <= 4000 ? 1200000 / a : kMinimumWidthFloor;
}

void ChartLayout::build(const ChartData& chart, int clientWidth, const TextMetrics& metrics, LayoutOptions options)
{
    options_ = options;
    minimumWidth_ = minimumWidth(chart);
    // Root font height plus half the type font height plus 2. It is stored so that
    // chordAreaHeight() can hand it on.
    chordArea_ = metrics.height(FontRole::ChordRoot) + metrics.height(FontRole::ChordType) / 2 + 2;
    const int positionArea = options.positionNotes ? kPositionNoteArea : 0;
    const int trackHeight = options.rhythmTrack ? kTrackHeight : 0;
    // Every staff gets the same band height. Staff tops therefore ascend, which the binary search
    // in staffAt() relies on.
    const int band = positionArea + chordArea_ + kUpperMargin + trackHeight + kBandExtra;
    const int left = kLeftMargin;
    // The right edge never falls below the minimum width. A narrow client area makes the content
    // wider than the window instead of squeezing the slots.
    const int right = std::max(clientWidth, minimumWidth_);
    const int width = std::max(0, right - left);

    staffs_.clear();
    // One default entry per song measure. A measure that no staff covers keeps staff 0, one slot
    // and firstSlot 0.
    measures_.assign(static_cast<std::size_t>(chart.songLength()), MeasureGeometry{});
    slots_.clear();
    int y = 0;
    const std::vector<Staff>& staffs = chart.staffs();
    for (std::size_t s = 0; s < staffs.size(); ++s) {
        const Staff& staff = staffs[s];
        StaffGeometry g;
        g.top = y;
        g.height = band;
        g.line1 = y + kUpperMargin + chordArea_;
        g.trackTop = g.line1 + kTrackOffset + positionArea;
        g.left = left;
        g.right = right;
        // Only the first staff, and only while position notes are drawn, leaves room for the clef.
        const int clef = s == 0 && options.positionNotes ? kClefWidth : 0;
        g.firstMeasureLeft = left + clef;
        g.firstMeasure = staff.firstMeasure;
        g.measureCount = staff.measuresInEffect;
        // Equal shares of the width after the clef, at least kMinMeasureWidth. For example, a
        // width of 1000 over 4 measures with no clef gives 250 pixels each.
        const int measureWidth = std::max(kMinMeasureWidth, (width - clef) / measuresIn(staff));
        for (int j = 0; j < staff.measuresInEffect; ++j) {
            const int m = staff.firstMeasure + j;
            // Staff records that point outside the song stop laying out at that measure.
            if (m < 0 || m >= chart.songLength())
                break;
            MeasureGeometry& mg = measures_[std::size_t(m)];
            mg.staff = static_cast<int>(s);
            mg.left = g.firstMeasureLeft + j * measureWidth;
            mg.right = mg.left + measureWidth;
            mg.meterWidth = meterWidthAt(chart, m);
            mg.slotCount = slotsIn(chart, m);
            // Example: 250 − 8 (meter) − 12 (lead) = 230, and 230 over 4 slots gives 57 pixels
            // each. The width is never below 1.
            mg.slotWidth = std::max(1, (measureWidth - mg.meterWidth - kMeasureLead) / mg.slotCount);
            // Taken before the pushes, so a measure's slots occupy a contiguous run of slots_ that
            // starts at this index.
            mg.firstSlot = static_cast<int>(slots_.size());
            for (int i = 0; i < mg.slotCount; ++i) {
                SlotGeometry sg;
                sg.x = mg.left + mg.meterWidth + kMeasureLead + i * mg.slotWidth;
                // The rectangle starts kSlotLead pixels before the slash and spans from the
                // staff's top down to the track's top, so the track itself is excluded.
                sg.rect = {sg.x - kSlotLead, g.top, sg.x - kSlotLead + mg.slotWidth, g.trackTop};
                sg.beat = chart.isBeatSlot({static_cast<std::int16_t>(m), static_cast<std::int16_t>(i)});
                slots_.push_back(sg);
            }
        }
        staffs_.push_back(g);
        y += band;
    }
    // The content is as wide as the right edge and as tall as all the stacked bands.
    content_ = {right, y};
    // Cleared here because the painter places the labels; hitTest() sees none until the next
    // paint.
    partLabels_.clear();
}

const SlotGeometry* ChartLayout::slot(ChartPosition p) const noexcept
{
    if (p.measure < 0 || p.measure >= measureCount())
        return nullptr;
    const MeasureGeometry& m = measures_[std::size_t(p.measure)];
    // Slots past the measure's division are outside the song as well, so the index into slots_
    // stays within the measure's own run.
    if (p.slot < 0 || p.slot >= m.slotCount)
        return nullptr;
    return &slots_[std::size_t(m.firstSlot + p.slot)];
}

Rect ChartLayout::cellRect(ChartPosition p) const noexcept
{
    const SlotGeometry* s = slot(p);
    if (s == nullptr)
        return {};
    // The rectangle covers the whole band height, so a cursor move also repaints the rhythm track
    // and the playback mark under the slot.
    const StaffGeometry& staff = staffs_[std::size_t(measures_[std::size_t(p.measure)].staff)];
    // The slash reaches 4 pixels either side of x; the cursor's pen is 2 wide.
    return Rect{std::min(s->rect.left, s->x - 6), staff.top, std::max(s->rect.right, s->x + 6), staff.bottom()};
}

int ChartLayout::staffAt(int y) const noexcept
{
    // upper_bound finds the first staff whose top lies below y. Because tops ascend, only the
    // staff before it can hold y.
    const auto it = std::upper_bound(staffs_.begin(), staffs_.end(), y,
                                     [](int value, const StaffGeometry& g) { return value < g.top; });
    if (it == staffs_.begin())
        return -1;
    const auto index = static_cast<int>(std::distance(staffs_.begin(), it)) - 1;
    // The band is half-open, [top, bottom); a y in no band, or above the first staff, gives -1.
    return y < staffs_[std::size_t(index)].bottom() ? index : -1;
}

std::optional<ChartPosition> ChartLayout::slotNear(int staff, int x) const noexcept
{
    if (staff < 0 || staff >= static_cast<int>(staffs_.size()))
        return std::nullopt;
    const StaffGeometry& g = staffs_[std::size_t(staff)];
    std::optional<ChartPosition> best;
    int bestDistance = 0;
    for (int m = g.firstMeasure; m < g.firstMeasure + g.measureCount && m < measureCount(); ++m) {
        const MeasureGeometry& mg = measures_[std::size_t(m)];
        for (int i = 0; i < mg.slotCount; ++i) {
            const SlotGeometry& s = slots_[std::size_t(mg.firstSlot + i)];
            // The distance is 0 inside the rectangle, otherwise the pixels to its nearest edge.
            // Since right is exclusive, x == right counts as 1 away.
            const int d = x < s.rect.left ? s.rect.left - x : x >= s.rect.right ? x - s.rect.right + 1 : 0;
            // The strict < keeps the earlier slot on ties. An empty or out-of-range staff yields
            // nullopt.
            if (!best || d < bestDistance) {
                best = ChartPosition{static_cast<std::int16_t>(m), static_cast<std::int16_t>(i)};
                bestDistance = d;
            }
        }
    }
    return best;
}

HitResult ChartLayout::hitTest(Point p) const noexcept
{
    HitResult hit;
    const int staff = staffAt(p.y);
    if (staff < 0)
        return hit;
    // Part labels are tested before slots, but only after the point has passed the staff test, so
    // a label outside every band is never hit.
    for (const auto& [measure, rect] : partLabels_)
        if (rect.contains(p)) {
            hit.kind = HitResult::Kind::PartLabel;
            hit.position = {static_cast<std::int16_t>(measure), 0};
            return hit;
        }
    const StaffGeometry& g = staffs_[std::size_t(staff)];
    // Inside the track rows, only x decides the slot, because slot rectangles stop at the track's
    // top.
    const bool inTrack = options_.rhythmTrack && p.y >= g.trackTop && p.y < g.trackTop + kTrackHeight;
    for (int m = g.firstMeasure; m < g.firstMeasure + g.measureCount && m < measureCount(); ++m) {
        const MeasureGeometry& mg = measures_[std::size_t(m)];
        // Each measure's x range is widened by kSlotLead on the left before its slots are
        // searched.
        if (p.x < mg.left - kSlotLead || p.x >= mg.right)
            continue;
        for (int i = 0; i < mg.slotCount; ++i) {
            const Rect& r = slots_[std::size_t(mg.firstSlot + i)].rect;
            if (p.x >= r.left && p.x < r.right && (inTrack || r.contains(p))) {
                hit.kind = inTrack ? HitResult::Kind::Track : HitResult::Kind::Slot;
                hit.position = {static_cast<std::int16_t>(m), static_cast<std::int16_t>(i)};
                // Set when the point lies within the band's upper margin, above the chord symbols.
                hit.nearStaffTop = p.y < g.top + kUpperMargin;
                return hit;
            }
        }
    }
    return hit;
}

} // namespace ptx::editor
