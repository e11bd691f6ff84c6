/*
 * Records an edit as a difference between two chart snapshots and replays it in either direction.
 * between walks the before and after chord and pattern lists in one merged pass and keeps only the
 * entries that differ. Part changes, meter changes and staffs are kept whole, both sides, when
 * they differ at all, and the song length is always kept. apply takes a snapshot under the chart's
 * lock, swaps one side's entries for the other's, and restores the result. Both lists handed to
 * differences and exchange must already be sorted by position, as the snapshot lists are.
 */
#include "editor/model/ChartDelta.h"

#include <algorithm>

namespace ptx::editor {

namespace {

bool sameNote(const NoteName& a, const NoteName& b) noexcept
{
    return a.letter == b.letter && a.accidental == b.accidental && a.octave == b.octave;
}

bool sameEntry(const ChordEntry& a, const ChordEntry& b) noexcept
{
    return a.position == b.position && sameStoredChord(a.chord, b.chord);
}

bool sameEntry(const PatternEntry& a, const PatternEntry& b) noexcept
{
    return a.position == b.position && a.pattern == b.pattern;
}

bool sameParts(const std::vector<PartChange>& a, const std::vector<PartChange>& b)
{
    // The four-iterator std::equal returns false when the lists differ in length, so an added or
    // removed part change counts as a difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PartChange& x, const PartChange& y) {
        return x.measure == y.measure && x.labelStyle == y.labelStyle;
    });
}

bool sameMeters(const std::vector<MeterChangeEntry>& a, const std::vector<MeterChangeEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MeterChangeEntry& x, const MeterChangeEntry& y) {
        return x.measure == y.measure && x.meter == y.meter;
    });
}

bool sameStaffs(const std::vector<Staff>& a, const std::vector<Staff>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Staff& x, const Staff& y) {
        return x.measuresChosen == y.measuresChosen && x.measuresInEffect == y.measuresInEffect;
    });
}

// The entries of two position-sorted lists that are not in both alike.
template <typename Entry>
void differences(const std::vector<Entry>& before, const std::vector<Entry>& after, std::vector<Entry>& onlyBefore,
                 std::vector<Entry>& onlyAfter)
{
    // A merge walk over the two sorted lists. For example, before at positions {1, 3} and after at
    // {3, 5}, with equal chords at 3, gives onlyBefore {1} and onlyAfter {5}. An entry whose
    // content changed at the same position lands on both sides, so each output stays sorted.
    auto b = before.begin();
    auto a = after.begin();
    while (b != before.end() || a != after.end()) {
        if (a == after.end() || (b != before.end() && b->position < a->position)) {
            onlyBefore.push_back(*b++);
        } else if (b == before.end() || a->position < b->position) {
            onlyAfter.push_back(*a++);
        } else {
            if (!sameEntry(*b, *a)) {
                onlyBefore.push_back(*b);
                onlyAfter.push_back(*a);
            }
            ++b;
            ++a;
        }
    }
}

// `list` holds the `leave` side: those entries go, the `put` side comes back.
template <typename Entry>
void exchange(std::vector<Entry>& list, const std::vector<Entry>& leave, const std::vector<Entry>& put)
{
    if (leave.empty() && put.empty())
        return;
    // Removal matches by position only, so the entry now at a changed position goes whatever its
    // content. `leave` must be sorted by position for binary_search; differences builds it that
    // way.
    std::erase_if(list, [&](const Entry& e) {
        return std::binary_search(leave.begin(), leave.end(), e,
                                  [](const Entry& x, const Entry& y) { return x.position < y.position; });
    });
    // `put` is appended and then merged into place. inplace_merge needs both the remaining list
    // and `put` sorted by position.
    const auto middle = list.insert(list.end(), put.begin(), put.end());
    std::inplace_merge(list.begin(), middle, list.end(),
                       [](const Entry& x, const Entry& y) { return x.position < y.position; });
}

} // namespace

bool sameStoredChord(const Chord& a, const Chord& b) noexcept
{
    if (!sameNote(a.root, b.root) || !sameNote(a.bass, b.bass) || !sameNote(a.position, b.position)
        || a.isUser != b.isUser || a.typeIndex != b.typeIndex)
        return false;
    // Table chords are fully described by spelling and type index. Only user chords also carry a
    // name and a note list that must match.
    if (!a.isUser)
        return true;
    const auto an = a.userNoteList();
    const auto bn = b.userNoteList();
    return a.userName.view() == b.userName.view() && std::equal(an.begin(), an.end(), bn.begin(), bn.end());
}

ChartDelta ChartDelta::between(const ChartSnapshot& before, const ChartSnapshot& after)
{
    ChartDelta d;
    differences(before.chords, after.chords, d.chordsBefore_, d.chordsAfter_);
    differences(before.patterns, after.patterns, d.patternsBefore_, d.patternsAfter_);
    // These lists are stored whole rather than entry by entry, so apply replaces them outright
    // with the chosen side.
    if (!sameParts(before.partChanges, after.partChanges))
        d.parts_ = Sides<PartChange>{before.partChanges, after.partChanges};
    if (!sameMeters(before.meterChanges, after.meterChanges))
        d.meters_ = Sides<MeterChangeEntry>{before.meterChanges, after.meterChanges};
    if (!sameStaffs(before.staffs, after.staffs))
        d.staffs_ = Sides<Staff>{before.staffs, after.staffs};
    // The lengths are stored even when equal, so apply can always write a length back.
    d.lengthBefore_ = before.songLength;
    d.lengthAfter_ = after.songLength;
    return d;
}

bool ChartDelta::empty() const noexcept
{
    return chordsBefore_.empty() && chordsAfter_.empty() && patternsBefore_.empty() && patternsAfter_.empty()
           && !parts_ && !meters_ && !staffs_ && lengthBefore_ == lengthAfter_;
}

void ChartDelta::apply(ChartData& chart, bool forward) const
{
    const auto lock = chart.lock(); // the real-time side never sees half of it
    // The edit works on a copy of the content and writes it back in one restore, all under the
    // lock taken above.
    ChartSnapshot content = chart.snapshot();
    if (forward) {
        exchange(content.chords, chordsBefore_, chordsAfter_);
        exchange(content.patterns, patternsBefore_, patternsAfter_);
    } else {
        // Undo swaps the roles: the after entries now in the chart are removed and the before
        // entries are put back.
        exchange(content.chords, chordsAfter_, chordsBefore_);
        exchange(content.patterns, patternsAfter_, patternsBefore_);
    }
    if (parts_)
        content.partChanges = forward ? parts_->after : parts_->before;
    if (meters_)
        content.meterChanges = forward ? meters_->after : meters_->before;
    if (staffs_)
        content.staffs = forward ? staffs_->after : staffs_->before;
    content.songLength = forward ? lengthAfter_ : lengthBefore_;
    chart.restore(std::move(content));
}

} // namespace ptx::editor
