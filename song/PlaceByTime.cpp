// Placing chords and patterns by time: the chords of a new meter, a paste or
// a drop come with their ticks, and each goes to the slot nearest its time.
// Two chords that would share a slot make the measure's grid finer (its
// division doubles) so both keep their own slot, as long as the division
// allows it; otherwise the later one is dropped.

#include "song/ChartData.h"

#include "strum/PatternData.h"

#include <algorithm>
#include <limits>

namespace ptx {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

struct Placed {
    ChartPosition position;
    std::size_t source = 0; // index into the input
};

std::int32_t sum(std::int64_t a, std::int64_t b) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// The song grows to hold `measure`, as far as a song can.
void ChartData::growSongTo(int measure)
{
    if (measure >= songLength_)
        setSongLength(std::min(measure + 1, kMaxSongLength));
}

bool ChartData::doubleDivision(int measure)
{
    ChartMeter finer = meterOfUnlocked(measure);
    if (finer.division > kMaxDoublableDivision)
        return false;
    finer.division = static_cast<std::int16_t>(finer.division * 2);
    if (!isUsableMeter(finer) || measure + 1 >= kMaxSongLength)
        return false;
    growSongTo(measure + 1);
    const ChartMeter following = meterOfUnlocked(measure + 1);
    setMeterAt(measure, finer);
    if (meterChangeIndexAt(measure + 1) < 0)
        setMeterAt(measure + 1, following);
    // Chords and patterns already in the measure keep their time on the finer grid.
    for (ChordEntry& entry : chords_)
        if (entry.position.measure == measure)
            entry.position.slot = static_cast<std::int16_t>(entry.position.slot * 2);
    for (PatternEntry& entry : patterns_)
        if (entry.position.measure == measure)
            entry.position.slot = static_cast<std::int16_t>(entry.position.slot * 2);
    rebuildTables();
    touched();
    return true;
}

void ChartData::placeChordsByTime(ChartPosition base, std::span<const std::pair<Chord, std::int32_t>> chords)
{
    Guard guard(mutex_);
    const std::int32_t baseTick = tickOfUnlocked(base, kSongTicksPerQuarter);
    std::vector<Placed> placed;
    placed.reserve(chords.size());
    for (std::size_t i = 0; i < chords.size();) {
        const std::int32_t t = sum(baseTick, chords[i].second);
        const ChartPosition before = positionOfUnlocked(t, kSongTicksPerQuarter).position;
        const ChartPosition after = slotAfter(before);
        const std::int32_t beforeTick = tickOfUnlocked(before, kSongTicksPerQuarter);
        const std::int32_t afterTick = tickOfUnlocked(after, kSongTicksPerQuarter);
        ChartPosition slot = t - beforeTick >= afterTick - t ? after : before; // a tie goes to the later slot

        if (!placed.empty() && placed.back().position >= slot) {
            if (slot.slot == meterOfUnlocked(slot.measure).division - 1) {
                if (doubleDivision(slot.measure)) {
                    // Place again, on the finer grid, every chord from the first that fell into the measure.
                    const ChartPosition measureStart{slot.measure, 0};
                    std::size_t restart = i;
                    while (!placed.empty() && placed.back().position >= measureStart) {
                        restart = placed.back().source;
                        placed.pop_back();
                    }
                    i = restart;
                } else {
                    ++i; // no finer grid: the chord is dropped
                }
                continue;
            }
            slot = {slot.measure, static_cast<std::int16_t>(slot.slot + 1)};
            if (placed.back().position >= slot) {
                ++i;
                continue;
            }
        }
        placed.push_back({slot, i});
        ++i;
    }
    if (!placed.empty())
        growSongTo(placed.back().position.measure);
    for (const Placed& p : placed)
        if (isValidUnlocked(p.position))
            putChord(p.position, chords[p.source].first);
    rebuildTables();
    touched();
}

void ChartData::placePatternsByTime(std::span<const std::pair<Pattern, std::int32_t>> entries)
{
    Guard guard(mutex_);
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ChartPosition at = positionOfUnlocked(entries[i].second, kSongTicksPerQuarter).position;
        if (!placed.empty() && placed.back().position >= at)
            at = slotAfter(placed.back().position);
        placed.push_back({at, i});
    }
    // A pattern placed past the end lengthens the song rather than being lost.
    if (!placed.empty())
        growSongTo(placed.back().position.measure);
    for (const Placed& p : placed)
        if (isValidUnlocked(p.position))
            putPattern(p.position, entries[p.source].first);
    rebuildTables();
    touched();
}

} // namespace ptx
