// The chart view's painting: the draw list for a rectangle of the chart.

#include "editor/model/ChartViewModel.h"
#include "editor/model/ChordSymbol.h"
#include "editor/model/TextMetrics.h"
#include "resources/StringTable.h"
#include "song/ChartData.h"
#include "strum/PatternId.h"

#include <algorithm>
#include <string>

namespace ptx::editor {

using namespace geometry;

namespace {

// The second meter number is drawn kDigitHeight − 1 pixels below the first, so their rows share
// one pixel.
constexpr int kDigitHeight = 9;
// The step from a tens digit to its units digit.
constexpr int kDigitWidth = 8;
// Ledger lines reach 5 pixels either side of x + 2, the note head's x.
constexpr int kLedgerHalfWidth = 5;
// A staffStep() that equals this, read as 16 unsigned bits, gets no note head or ledger lines.
constexpr std::uint16_t kNoPositionStep = 0xFFFE;
// Chords of this type index get no position note.
constexpr int kBassOnlyType = 67;

// Appends one DrawOp per call to a list it holds by reference; that list must outlive it.
// Operations keep their call order, so later calls draw over earlier ones.
class Painter {
public:
    Painter(DrawList& out) : out_(out) {}

    void fill(Rect r, std::uint32_t colour)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::Fill;
        op.rect = r;
        op.color = colour;
        out_.push_back(std::move(op));
    }
    void line(Point a, Point b, std::uint32_t colour, int width = 1)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::Line;
        op.a = a;
        op.b = b;
        op.color = colour;
        // The pen width is narrowed to 8 bits.
        op.width = static_cast<std::uint8_t>(width);
        out_.push_back(std::move(op));
    }
    void text(Rect box, FontRole font, std::string s, std::uint8_t align, std::uint32_t colour = colour::kBlack)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.rect = box;
        op.font = font;
        op.text = std::move(s);
        op.align = align;
        op.color = colour;
        out_.push_back(std::move(op));
    }
    void glyph(Glyph g, Point at, int value = 0)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::GlyphAt;
        op.glyph = g;
        op.a = at;
        // The value is narrowed to 16 bits; for Glyph::Digit it carries the digit to draw.
        op.value = static_cast<std::int16_t>(value);
        out_.push_back(std::move(op));
    }
    void frame3d(Rect r)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::Frame3D;
        op.rect = r;
        op.color = colour::kFrameLight;
        op.color2 = colour::kFrameDark;
        out_.push_back(std::move(op));
    }
    DrawList& out() noexcept { return out_; }

private:
    DrawList& out_;
};

// The digits of a meter number, tens then units.
void meterNumber(Painter& p, int value, int left, int top)
{
    // Example: 12 draws 1 at left and 2 at left + 8. Values of 100 or more keep only their last
    // two digits.
    if (value >= 10) {
        p.glyph(Glyph::Digit, {left, top}, (value / 10) % 10);
        left += kDigitWidth;
    }
    p.glyph(Glyph::Digit, {left, top}, value % 10);
}

// A nonzero style gives letters that wrap after Z: ordinal 1 is A and 27 is A again. Style 0 gives
// the decimal ordinal. Callers pass ordinals from 1 up.
std::string partLabelText(int ordinal, std::int32_t style)
{
    if (style != 0)
        return std::string(1, static_cast<char>('A' + (ordinal - 1) % 26));
    return std::to_string(ordinal);
}

std::string patternName(const Pattern& pattern) { return pattern.lyricName(); }

} // namespace

// Fills the rectangle first, in a separate colour when the chart is not the source. Then, staff by
// staff: selection fills, lines, the header, each measure's signs and slots, the rhythm track and
// the playback mark. The chart lock is held for the whole pass.
DrawList ChartViewModel::paint(Rect rect) const
{
    DrawList list;
    Painter p(list);
    p.fill(rect, chartIsSource_ ? colour::kWindow : colour::kNotSource);
    const auto lock = chart_.lock();
    const auto& staffs = layout_.staffs();
    const auto& parts = chart_.partChanges();
    const auto& meters = chart_.meterChanges();
    const auto& patterns = chart_.patterns();
    const bool posNotes = settings_.positionNotes;
    // Only staffs that meet the painted rectangle add their labels back, so hitTest() knows labels
    // just for the area painted last.
    layout_.partLabelRects().clear();

    // The ordinal is the 1-based index of the first part change at that measure. It also serves as
    // the index+1 for reading that change's label style.
    auto startsPart = [&](int measure) -> int { // the part's ordinal, 0 none
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].measure == measure)
                return static_cast<int>(i) + 1;
        return 0;
    };
    auto meterAt = [&](int measure) -> const MeterChangeEntry* {
        for (const MeterChangeEntry& m : meters)
            if (m.measure == measure)
                return &m;
        return nullptr;
    };

    for (std::size_t s = 0; s < staffs.size(); ++s) {
        const StaffGeometry& g = staffs[s];
        // Staff tops ascend, so no later staff can meet the rectangle.
        if (g.top >= rect.bottom)
            break; // staffs below the rectangle
        if (g.bottom() <= rect.top)
            continue;
        const int line5 = g.line1 + kStaffHeight;
        // Clamped to the layout's measure count, so staff records past the song's end draw
        // nothing.
        const int lastMeasure = std::min(g.firstMeasure + g.measureCount, layout_.measureCount());

        // Selected chord cells under everything else.
        if (multiSelection_)
            for (const ChordEntry& e : chart_.selection())
                if (e.position.measure >= g.firstMeasure && e.position.measure < lastMeasure)
                    if (const SlotGeometry* sg = layout_.slot(e.position))
                        p.fill(sg->rect, colour::kSelection);

        // Staff lines and the end lines.
        for (int i = 0; i < 5; ++i)
            p.line({g.left, g.line1 + i * kLineSpacing}, {g.right - 1, g.line1 + i * kLineSpacing}, colour::kStaffLine);
        // The start and end lines are 2 pixels wide, the end line drawn 2 pixels inside the right
        // edge.
        p.line({g.left, g.line1}, {g.left, line5}, colour::kBlack, 2);
        p.line({g.right - 2, g.line1}, {g.right - 2, line5}, colour::kBlack, 2);

        // The staff header: the first measure's number unless it starts a part.
        if (g.firstMeasure < lastMeasure && startsPart(g.firstMeasure) == 0) {
            // Right-aligned in the left margin with its bottom on the first line, and shown
            // 1-based: measure index 0 reads "1".
            const int h = metrics_.height(FontRole::MeasureNumber);
            p.text({0, g.line1 - h, g.left - 2, g.line1}, FontRole::MeasureNumber, std::to_string(g.firstMeasure + 1),
                   AlignRight | AlignBottom);
        }

        for (int m = g.firstMeasure; m < lastMeasure; ++m) {
            const MeasureGeometry& mg = layout_.measure(m);
            // Measure 0 is always on the first staff, so the clef lands in the space build()
            // reserved there.
            if (m == 0 && posNotes)
                p.glyph(Glyph::TrebleClef, {g.left, g.line1});
            if (const MeterChangeEntry* meter = meterAt(m)) {
                // Beats go on top and the beat value 8 pixels lower, both 1 pixel right of the bar
                // line.
                meterNumber(p, meter->meter.beats, mg.left + 1, g.line1 - 1);
                meterNumber(p, meter->meter.beatValue, mg.left + 1, g.line1 - 1 + kDigitHeight - 1);
            }
            if (const int ordinal = startsPart(m)) {
                const std::string label = partLabelText(ordinal, parts[std::size_t(ordinal - 1)].labelStyle);
                const int w = metrics_.width(FontRole::PartLabel, label) + 2;
                const int h = metrics_.height(FontRole::PartLabel) + 1;
                // The box is centred on the measure's bar line, with its bottom 2 pixels above the
                // first line. For example, w = 10 spans left − 5 to left + 5. It is filled before
                // the text so that the label covers what lies beneath it.
                const Rect box{mg.left - w / 2, g.line1 - 2 - h, mg.left - w / 2 + w, g.line1 - 2};
                p.fill(box, colour::kWindow);
                p.text(box, FontRole::PartLabel, label, AlignHCentre | AlignVCentre);
                layout_.partLabelRects().emplace_back(m, box);
            } else if (settings_.everyMeasureNumber && m != g.firstMeasure) {
                const std::string number = std::to_string(m + 1);
                const int w = metrics_.width(FontRole::MeasureNumber, number);
                const int h = metrics_.height(FontRole::MeasureNumber);
                p.text({mg.left - w / 2, g.line1 - 1 - h, mg.left - w / 2 + w, g.line1 - 1}, FontRole::MeasureNumber,
                       number, AlignHCentre | AlignBottom);
            }
            // The staff's first measure gets no bar line of its own; the thick start line stands
            // in its place.
            if (m != g.firstMeasure)
                p.line({mg.left, g.line1}, {mg.left, line5}, colour::kBlack);

            for (int i = 0; i < mg.slotCount; ++i) {
                const ChartPosition at{static_cast<std::int16_t>(m), static_cast<std::int16_t>(i)};
                const SlotGeometry& sg = *layout_.slot(at);
                // The cursor slash shows only while the chord cursor is active, that is with
                // neither track focus nor a multi-selection.
                const bool cursorHere = at == cursor_ && !trackFocus_ && !multiSelection_;
                const int x = sg.x;
                const Point from{x + 4, g.line1 + 4};
                // The slash runs from (x + 4, line1 + 4) down to the left. Beat slots end at (x −
                // 4, line1 + 12), other slots at (x − 2, line1 + 10), so beat slashes are longer.
                const Point to = sg.beat ? Point{x - 4, g.line1 + 12} : Point{x - 2, g.line1 + 10};
                p.line(from, to, cursorHere ? colour::kCursor : colour::kBlack, cursorHere ? 2 : 1);
                // Slots inside a chord that started earlier get only their slash.
                if (!chart_.chordStartsAt(at))
                    continue;
                const Chord& chord = chart_.chordAt(at)->chord;
                drawChordSymbol(chord, {x - 4, g.line1 - 3}, metrics_, p.out());
                if (!posNotes || chord.root.letter == NoteName::kNoLetter || chord.typeIndex == kBassOnlyType)
                    continue;
                const int step = chord.staffStep();
                if (static_cast<std::uint16_t>(step) == kNoPositionStep)
                    continue;
                // The step counts half-spaces up from the fifth line. Step 0 sits on that line,
                // step 2 one line higher (line5 − 4), and negative steps go below it.
                const int y = line5 - step * (kLineSpacing / 2);
                // Ledger lines are drawn every spacing from just below the fifth line down to the
                // note. The next loop does the same from just above the first line up to the note.
                for (int ledger = line5 + kLineSpacing; ledger <= y; ledger += kLineSpacing)
                    p.line({x + 2 - kLedgerHalfWidth, ledger}, {x + 2 + kLedgerHalfWidth, ledger}, colour::kBlack);
                for (int ledger = g.line1 - kLineSpacing; ledger >= y; ledger -= kLineSpacing)
                    p.line({x + 2 - kLedgerHalfWidth, ledger}, {x + 2 + kLedgerHalfWidth, ledger}, colour::kBlack);
                p.glyph(Glyph::NoteHead, {x + 2, y});
            }
        }

        // The rhythm track.
        if (layout_.options().rhythmTrack) {
            // The track starts after the clef and ends one pixel inside the staff's right edge.
            const Rect track{g.firstMeasureLeft, g.trackTop, g.right - 1, g.trackTop + kTrackHeight};
            p.frame3d(track.inflated(1, 1));
            if (patterns.empty()) {
                // An empty pattern list shows its text on the first staff only.
                if (s == 0)
                    p.text(track.inflated(-2, 0), FontRole::TrackText, std::string(resourceString(40180)),
                           AlignLeft | AlignVCentre | Elide);
            } else {
                for (std::size_t e = 0; e < patterns.size(); ++e) {
                    const PatternEntry& entry = patterns[e];
                    const ChartPosition start = entry.position;
                    // Each entry runs to the next entry's position; the last one runs to the
                    // song's end, given as measure songLength, slot 0.
                    const ChartPosition next = e + 1 < patterns.size() ? patterns[e + 1].position : ChartPosition{chart_.songLength(), 0};
                    if (next.measure < g.firstMeasure || start.measure >= lastMeasure)
                        continue;
                    // An entry that began on an earlier staff starts at the track's left edge. One
                    // that ends on a later staff ends at its right edge. Blocks left with no width
                    // are skipped.
                    const SlotGeometry* startSlot = start.measure >= g.firstMeasure ? layout_.slot(start) : nullptr;
                    const SlotGeometry* endSlot = next.measure < lastMeasure ? layout_.slot(next) : nullptr;
                    const int left = startSlot != nullptr ? startSlot->rect.left : track.left;
                    const int right = endSlot != nullptr ? endSlot->rect.left : track.right;
                    if (right <= left)
                        continue;
                    const Rect block{left, track.top, right, track.bottom};
                    // The block under the pattern cursor gets the cursor fill and dark sides
                    // instead of the selection fill. binary_search needs patternSelection_ sorted,
                    // which selectPatterns() ensures.
                    const bool atCursor = trackFocus_ && patternCursor_ >= start && patternCursor_ < next;
                    if (!atCursor && std::binary_search(patternSelection_.begin(), patternSelection_.end(), start))
                        p.fill(block, colour::kSelection);
                    if (atCursor) {
                        p.fill(block, colour::kPatternCursor);
                        p.line({block.left, block.top}, {block.left, block.bottom - 1}, colour::kBlack);
                        p.line({block.right - 1, block.top}, {block.right - 1, block.bottom - 1}, colour::kBlack);
                    }
                    // An entry that starts at slot 0 of a measure other than the staff's first
                    // gets a divider at that measure's bar line.
                    if (startSlot != nullptr && start.measure != g.firstMeasure && start.slot == 0)
                        p.line({layout_.measure(start.measure).left, track.top},
                               {layout_.measure(start.measure).left, track.bottom - 1}, colour::kBlack);
                    // Patterns whose id is not a factory id are named in the bold track font.
                    const bool songOnly = !isFactoryPatternID(entry.pattern.id());
                    p.text(block.inflated(-2, 0), songOnly ? FontRole::TrackTextBold : FontRole::TrackText,
                           patternName(entry.pattern), AlignLeft | AlignVCentre | Elide);
                }
            }
        }

        // The playback mark, a bar under the slot's slash.
        if (playback_.measure >= g.firstMeasure && playback_.measure < lastMeasure)
            if (const SlotGeometry* sg = layout_.slot(playback_))
                p.fill({sg->x - 5, line5 + 2, sg->x + 6, line5 + 5}, colour::kPlayback);
    }
    return list;
}

} // namespace ptx::editor
