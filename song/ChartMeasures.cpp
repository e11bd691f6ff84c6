// The edits that change the measures themselves: inserting and deleting
// measures, the song length and the meter of a range. Every stored tick here
// is at 240 per quarter.

#include "song/ChartData.h"

#include "strum/PatternData.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace ptx {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Moves the measure field (chosen by member pointer) of each item at or after `from`. Deleting
// callers erase the range's items first, so the shifted items cannot land inside it.
template <typename Item>
void shiftMeasures(std::vector<Item>& list, int from, int by, std::int16_t Item::*measure)
{
    for (Item& item : list)
        if (item.*measure >= from)
            item.*measure = static_cast<std::int16_t>(item.*measure + by);
}

// Same as shiftMeasures, for lists whose entries carry a `position`.
void shiftPositions(auto& list, int from, int by)
{
    for (auto& entry : list)
        if (entry.position.measure >= from)
            entry.position.measure = static_cast<std::int16_t>(entry.position.measure + by);
}

// Half-open: `end` itself is outside the range.
bool inRange(int measure, int from, int end) noexcept { return measure >= from && measure < end; }

} // namespace

void ChartData::insertMeasures(int at, int n)
{
    Guard guard(mutex_);
    // Clamping `at` to songLength_ makes an insert at or past the end append. At the maximum
    // length, n becomes 0 and nothing changes.
    at = std::clamp<int>(at, 0, songLength_);
    n = std::min(n, kMaxSongLength - songLength_);
    if (n < 1)
        return;
    songLength_ = static_cast<std::int16_t>(songLength_ + n);
    shiftMeasures(partChanges_, at, n, &PartChange::measure);
    shiftMeasures(meterChanges_, at, n, &MeterChangeEntry::measure);
    shiftPositions(chords_, at, n);

    // A pattern that sounds across the insertion point sounds on through the new measures.
    const std::int64_t insertTick = tickOfUnlocked({static_cast<std::int16_t>(at), 0}, kSongTicksPerQuarter);
    // The meter changes at or after `at` have already moved on, so this is the meter the inserted
    // measures fall under.
    const ChartMeter meter = meterOfUnlocked(at);
    // Integer division as in chartMeasureTicks. For example, two measures of 3/4 add 2·720 = 1440
    // ticks.
    const std::int32_t added = n * (kSongTicksPerQuarter * 4 * meter.beats / meter.beatValue);
    for (PatternEntry& entry : patterns_) {
        // Patterns at or after `at` only move, and keep their length.
        if (entry.position.measure >= at)
            continue;
        const std::int64_t start = tickOfUnlocked(entry.position, kSongTicksPerQuarter);
        // A pattern ending exactly at the insertion tick is not lengthened.
        if (start + entry.pattern.length > insertTick)
            entry.pattern.length += added;
    }
    shiftPositions(patterns_, at, n);
    rebuildTables();
    touched();
}

void ChartData::deleteMeasures(int at, int n)
{
    Guard guard(mutex_);
    // The range stays inside the song, and the song keeps a measure.
    if (at < 0 || at >= songLength_)
        return;
    // `at` must name an existing measure. n is capped to the measures left and to songLength_ - 1,
    // so at least one measure remains. For example, length 10, at 0 and n 20 give n = 9.
    n = std::min({n, songLength_ - at, songLength_ - 1});
    if (n < 1)
        return;
    const int end = at + n;
    // Read before the erase below changes partChanges_.
    const std::int32_t style = partLabelStyle();

    // The part that began inside the range goes on from `at`.
    const auto partsRemoved = std::erase_if(partChanges_, [&](const PartChange& c) { return inRange(c.measure, at, end); });
    shiftMeasures(partChanges_, end, -n, &PartChange::measure);
    // A part is put back at `at` only if one was removed, measures follow the range, and none
    // already stands at `at` after the shift. lower_bound keeps the list in measure order. For
    // example, with parts at 0 and 5, deleting measures 4..6 of 10 puts a part at 4.
    if (partsRemoved > 0 && end < songLength_ && std::none_of(partChanges_.begin(), partChanges_.end(), [&](const PartChange& c) { return c.measure == at; })) {
        auto place = std::lower_bound(partChanges_.begin(), partChanges_.end(), at,
            [](const PartChange& c, int m) { return c.measure < m; });
        PartChange change;
        change.labelStyle = style;
        change.measure = static_cast<std::int16_t>(at);
        partChanges_.insert(place, change);
    }

    // The measures after the range keep their meter.
    const MeterChangeEntry* lastInRange = nullptr;
    // The last change inside the range is the meter in force at its final measure. It is copied
    // into `carried` before erase_if invalidates the pointer, and applied at `at` only if no
    // change already stands at `end`.
    for (const MeterChangeEntry& change : meterChanges_)
        if (inRange(change.measure, at, end))
            lastInRange = &change;
    std::optional<ChartMeter> carried;
    if (lastInRange != nullptr && end < songLength_ && meterChangeIndexAt(end) < 0)
        carried = lastInRange->meter;
    std::erase_if(meterChanges_, [&](const MeterChangeEntry& c) { return inRange(c.measure, at, end); });
    shiftMeasures(meterChanges_, end, -n, &MeterChangeEntry::measure);
    if (carried)
        setMeterAt(at, *carried);

    std::erase_if(chords_, [&](const ChordEntry& e) { return inRange(e.position.measure, at, end); });
    shiftPositions(chords_, end, -n);

    // Patterns on the old grid: T1 the range's start, T2 its end.
    const std::int64_t t1 = tickOfUnlocked({static_cast<std::int16_t>(at), 0}, kSongTicksPerQuarter);
    const std::int64_t t2 = tickOfUnlocked({static_cast<std::int16_t>(end), 0}, kSongTicksPerQuarter);
    std::vector<PatternEntry> kept;
    kept.reserve(patterns_.size());
    for (PatternEntry& entry : patterns_) {
        const std::int64_t start = tickOfUnlocked(entry.position, kSongTicksPerQuarter);
        const std::int64_t stop = start + entry.pattern.length;
        // There are four cases. Entries after the range move back n measures. Entries starting
        // before T1 are cut: if they end inside the range they end at T1, and otherwise they lose
        // T2 - T1. Entries starting inside the range that end after T2 restart at `at` with only
        // the part after T2. Entries wholly inside the range are dropped by `continue`. For
        // example, with T1 3840 and T2 7680, a pattern at 1920 lasting 7680 keeps 3840.
        if (entry.position.measure >= end) {
            entry.position.measure = static_cast<std::int16_t>(entry.position.measure - n);
        } else if (start < t1) {
            if (stop > t1)
                entry.pattern.length = static_cast<std::int32_t>(stop < t2 ? t1 - start : stop - start - (t2 - t1));
        } else if (stop > t2) {
            entry.position = {static_cast<std::int16_t>(at), 0};
            entry.pattern.length = static_cast<std::int32_t>(stop - t2);
        } else {
            continue;
        }
        kept.push_back(std::move(entry));
    }
    // The kept entries keep their original order.
    patterns_ = std::move(kept);

    // The length shrinks only after every tick above has been taken.
    songLength_ = static_cast<std::int16_t>(songLength_ - n);
    rebuildTables();
    touched();
}

void ChartData::setSongLength(int n)
{
    Guard guard(mutex_);
    // An unchanged length returns without a rebuild or touched().
    n = std::clamp(n, 1, kMaxSongLength);
    if (n == songLength_)
        return;
    if (n < songLength_) {
        // A current position past the new end moves to the last measure's first slot. Its tick is
        // recomputed before observers are notified.
        if (currentPosition_.measure >= n) {
            currentPosition_ = {static_cast<std::int16_t>(n - 1), 0};
            currentTick_ = tickOfUnlocked(currentPosition_, kSongTicksPerQuarter);
            notifyPosition();
        }
        std::erase_if(partChanges_, [n](const PartChange& c) { return c.measure >= n; });
        std::erase_if(meterChanges_, [n](const MeterChangeEntry& c) { return c.measure >= n; });
        std::erase_if(chords_, [n](const ChordEntry& e) { return e.position.measure >= n; });
        // Patterns starting before the new end stay, with their length unchanged.
        std::erase_if(patterns_, [n](const PatternEntry& e) { return e.position.measure >= n; });
    }
    songLength_ = static_cast<std::int16_t>(n);
    rebuildTables();
    touched();
}

void ChartData::setMeter(int measure, ChartMeter meter, int count)
{
    // The meter is checked before the lock, so an unusable meter throws with nothing changed.
    if (!isUsableMeter(meter))
        throw std::invalid_argument("meter " + std::to_string(meter.beats) + "/" + std::to_string(meter.beatValue)
            + " with division " + std::to_string(meter.division)
            + " cannot be set: beats and beat value must lie in 1..64, the division in 1..64, and a slot must last at least one tick");
    Guard guard(mutex_);
    if (measure < 0 || measure >= songLength_ || meter == meterOfUnlocked(measure))
        return;
    // A count of -1 means through the song's end, and any smaller value is taken as -1. With a
    // count of 0, no chords are taken and no meter is restored after.
    if (count < -1)
        count = -1;
    const ChartPosition from{static_cast<std::int16_t>(measure), 0};
    const std::int32_t fromTick = tickOfUnlocked(from, kSongTicksPerQuarter);

    // Take the chords of the range and all patterns out, with their times on the old grid.
    auto first = std::lower_bound(chords_.begin(), chords_.end(), ChordEntry{Chord{}, from}, [](const ChordEntry& a, const ChordEntry& b) { return a.position < b.position; });
    auto last = chords_.end();
    if (count != -1) {
        const ChartPosition to{static_cast<std::int16_t>(std::min(measure + count, kMaxSongLength)), 0};
        last = std::lower_bound(first, chords_.end(), ChordEntry{Chord{}, to}, [](const ChordEntry& a, const ChordEntry& b) { return a.position < b.position; });
    }
    std::vector<std::pair<Chord, std::int32_t>> takenChords;
    for (auto it = first; it != last; ++it)
        takenChords.emplace_back(it->chord, tickOfUnlocked(it->position, kSongTicksPerQuarter) - fromTick);
    chords_.erase(first, last);
    std::vector<std::pair<Pattern, std::int32_t>> takenPatterns;
    for (PatternEntry& entry : patterns_)
        takenPatterns.emplace_back(std::move(entry.pattern), tickOfUnlocked(entry.position, kSongTicksPerQuarter));
    patterns_.clear();
    rebuildTables();

    // The measures after the range keep the meter they had.
    const int after = measure + count;
    // afterMeter is read before setMeterAt, so it is the old meter. For example, in a 16-measure
    // 4/4 song, setMeter(4, 3/4, 2) sets 3/4 at measure 4 and 4/4 again at measure 6.
    const bool restoreAfter = count > 0 && after < songLength_ && meterChangeIndexAt(after) < 0;
    const ChartMeter afterMeter = meterOfUnlocked(after);
    setMeterAt(measure, meter);
    if (restoreAfter)
        setMeterAt(after, afterMeter);
    rebuildTables();

    // The placeholder a rebuild put at (0, 0) gives way to a chord placed there.
    placeChordsByTime(from, takenChords);
    placePatternsByTime(takenPatterns);
    selection_.clear();
    // The saved tick is set again so the current position is derived on the new grid.
    setCurrentTick(currentTick_);
    touched();
}

} // namespace ptx
