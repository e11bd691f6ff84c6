#pragma once
// ChartDelta: what one edit changed in a chart's content — the chord and
// pattern entries that differ before and after it (with their positions),
// and the part changes, meter changes, staffs and song length when they
// differ. An undo action keeps one and puts either side back, so undo and
// redo restore exactly the chart the edit started from and the one it left,
// however many entries a command touched (a paste that doubled a measure's
// division, a meter change that moved every chord). Entries compare by what
// the chart stores of them: the voicing and the display caches are derived
// again when the content is put back. [ui]

#include "song/ChartData.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ptx::editor {

class ChartDelta {
public:
    // [ui] The difference between two contents of the same chart.
    static ChartDelta between(const ChartSnapshot& before, const ChartSnapshot& after);

    bool empty() const noexcept;
    // [ui] The chart as it was before the edit, from the chart as the edit
    // left it; and the other way round. Holds the chart's lock throughout.
    void undo(ChartData& chart) const { apply(chart, false); }
    void redo(ChartData& chart) const { apply(chart, true); }

    // The entries that differ, sorted by position.
    const std::vector<ChordEntry>& chordsBefore() const noexcept { return chordsBefore_; }
    const std::vector<ChordEntry>& chordsAfter() const noexcept { return chordsAfter_; }
    const std::vector<PatternEntry>& patternsBefore() const noexcept { return patternsBefore_; }
    const std::vector<PatternEntry>& patternsAfter() const noexcept { return patternsAfter_; }

private:
    template <typename T>
    struct Sides {
        std::vector<T> before;
        std::vector<T> after;
    };
    void apply(ChartData& chart, bool forward) const;

    std::vector<ChordEntry> chordsBefore_, chordsAfter_;
    std::vector<PatternEntry> patternsBefore_, patternsAfter_;
    std::optional<Sides<PartChange>> parts_;
    std::optional<Sides<MeterChangeEntry>> meters_;
    std::optional<Sides<Staff>> staffs_;
    std::int16_t lengthBefore_ = 0;
    std::int16_t lengthAfter_ = 0;
};

// [any] Whether two chords store the same: spelled root, bass and position,
// table type or user chord with its name and notes.
bool sameStoredChord(const Chord& a, const Chord& b) noexcept;

} // namespace ptx::editor
