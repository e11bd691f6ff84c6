#include "realtime/TempoMap.h"

#include "realtime/Config.h"

#include <algorithm>
#include <mutex>

namespace ptx {

namespace {

constexpr std::int64_t kMicrosPerMinute = 60000000; // with tempo in 1/1000 bpm: ms per beat × 1000

std::int32_t clampTempo(std::int32_t tempo) noexcept
{
    return std::clamp(tempo, config::kMinTempo, config::kMaxTempo);
}

std::int32_t clampTicksPerQuarter(std::int32_t tpq) noexcept
{
    return std::clamp(tpq, config::kMinTicksPerQuarter, config::kMaxTicksPerQuarter);
}

std::int32_t saturate(__int128 v) noexcept
{
    return static_cast<std::int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
}

// a × b / c truncated toward zero, as MulDiv does, without its int32 limits.
std::int32_t scale(std::int64_t a, std::int64_t b, std::int64_t c) noexcept
{
    return saturate(static_cast<__int128>(a) * b / c);
}

Millis segmentMillis(const TempoSegment& s, Tick t, std::int32_t tpq) noexcept
{
    const std::int64_t into = std::int64_t{t.value} - s.tick.value;
    return s.millis + Millis{scale(into, kMicrosPerMinute, std::int64_t{s.tempo} * tpq)};
}

Tick segmentTick(const TempoSegment& s, Millis m, std::int32_t tpq) noexcept
{
    const std::int64_t into = std::int64_t{m.value} - s.millis.value;
    return s.tick + Tick{scale(into, std::int64_t{s.tempo} * tpq, kMicrosPerMinute)};
}

// Index of the last segment whose key is at or before `value`, scanning on
// from `start`; the first segment when `value` lies before all of them.
template <class Key>
std::size_t lastAtOrBefore(const std::vector<TempoSegment>& segments, std::size_t start, Key key) noexcept
{
    std::size_t i = start;
    while (i + 1 < segments.size() && key(segments[i + 1]))
        ++i;
    return i;
}

TempoSegment closingEntry(std::int32_t tempo) noexcept
{
    return TempoSegment{kEndOfTime, kEndOfMillis, tempo};
}

} // namespace

TempoMap::TempoMap()
    : map_(std::make_unique<Copy>(Copy{
          build({}, Tick{0}, config::kDefaultTempo, config::kDefaultTicksPerQuarter),
          config::kDefaultTicksPerQuarter}))
{
}

std::vector<TempoSegment> TempoMap::build(std::span<const TempoListEntry> list, Tick tickOffset,
                                          std::int32_t hostTempo, std::int32_t ticksPerQuarter)
{
    const std::int32_t tpq = clampTicksPerQuarter(ticksPerQuarter);
    std::vector<TempoSegment> segments;
    segments.reserve(list.size() + 2);
    if (list.empty()) {
        segments.push_back({tickOffset, Millis{0}, clampTempo(hostTempo)});
    } else {
        segments.push_back({list.front().tick + tickOffset, Millis{0}, clampTempo(list.front().tempo)});
        for (const TempoListEntry& entry : list.subspan(1)) {
            const TempoSegment& prev = segments.back();
            const Tick tick = std::max(entry.tick + tickOffset, prev.tick);
            segments.push_back({tick, segmentMillis(prev, tick, tpq), clampTempo(entry.tempo)});
        }
    }
    segments.push_back(closingEntry(segments.back().tempo));
    return segments;
}

void TempoMap::replace(std::vector<TempoSegment> segments, std::int32_t ticksPerQuarter)
{
    if (segments.empty())
        segments.push_back({Tick{0}, Millis{0}, config::kDefaultTempo});
    for (TempoSegment& s : segments)
        s.tempo = clampTempo(s.tempo);
    if (segments.back().tick != kEndOfTime)
        segments.push_back(closingEntry(segments.back().tempo));
    auto fresh = std::make_unique<Copy>(Copy{std::move(segments), clampTicksPerQuarter(ticksPerQuarter)});
    {
        std::lock_guard guard(lock_);
        map_.swap(fresh);
        ++version_;
    }
    // `fresh` now holds the old map and is freed here, outside the lock.
}

Millis TempoMap::tickToMillis(Tick tick) const noexcept
{
    Cursor cursor;
    return tickToMillis(tick, cursor);
}

Millis TempoMap::tickToMillis(Tick tick, Cursor& cursor) const noexcept
{
    std::lock_guard guard(lock_);
    const auto& segs = map_->segments;
    const bool usable = cursor.version == version_ && cursor.index < segs.size() && segs[cursor.index].tick <= tick;
    const std::size_t i = lastAtOrBefore(segs, usable ? cursor.index : 0,
                                         [tick](const TempoSegment& s) { return s.tick <= tick; });
    cursor = Cursor{version_, i};
    return segmentMillis(segs[i], tick, map_->ticksPerQuarter);
}

Tick TempoMap::millisToTick(Millis millis) const noexcept
{
    Cursor cursor;
    return millisToTick(millis, cursor);
}

Tick TempoMap::millisToTick(Millis millis, Cursor& cursor) const noexcept
{
    std::lock_guard guard(lock_);
    const auto& segs = map_->segments;
    const bool usable =
        cursor.version == version_ && cursor.index < segs.size() && segs[cursor.index].millis <= millis;
    const std::size_t i = lastAtOrBefore(segs, usable ? cursor.index : 0,
                                         [millis](const TempoSegment& s) { return s.millis <= millis; });
    cursor = Cursor{version_, i};
    return segmentTick(segs[i], millis, map_->ticksPerQuarter);
}

TempoSegment TempoMap::segment(std::size_t index) const noexcept
{
    std::lock_guard guard(lock_);
    const auto& segs = map_->segments;
    return segs[std::min(index, segs.size() - 1)];
}

TempoMap::SegmentInfo TempoMap::segmentAt(std::size_t index) const noexcept
{
    const TempoSegment s = segment(index);
    return SegmentInfo{s.tick, s.tempo / 1000};
}

std::size_t TempoMap::segmentIndexOf(Tick tick) const noexcept
{
    std::lock_guard guard(lock_);
    return lastAtOrBefore(map_->segments, 0, [tick](const TempoSegment& s) { return s.tick <= tick; });
}

std::size_t TempoMap::segmentCount() const noexcept
{
    std::lock_guard guard(lock_);
    return map_->segments.size();
}

TempoMap::Copy TempoMap::copy() const
{
    std::unique_lock guard(lock_);
    std::vector<TempoSegment> segments;
    while (segments.capacity() < map_->segments.size()) { // never allocate under the lock
        const std::size_t wanted = map_->segments.size();
        guard.unlock();
        segments.reserve(wanted);
        guard.lock();
    }
    segments.assign(map_->segments.begin(), map_->segments.end());
    return Copy{std::move(segments), map_->ticksPerQuarter};
}

std::int32_t TempoMap::ticksPerQuarter() const noexcept
{
    std::lock_guard guard(lock_);
    return map_->ticksPerQuarter;
}

std::uint64_t TempoMap::version() const noexcept
{
    std::lock_guard guard(lock_);
    return version_;
}

} // namespace ptx
