#include "realtime/TempoMap.h"

#include "realtime/Config.h"

#include <algorithm>
#include <mutex>
#include <thread>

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

// Index of the last segment whose key is at or before the value (`atOrBefore`
// holds for a prefix of the ordered segments), searching from `start`, which
// is known to qualify; the first segment when the value lies before all of them.
template <class AtOrBefore>
std::size_t lastAtOrBefore(const std::vector<TempoSegment>& segments, std::size_t start,
                           AtOrBefore atOrBefore) noexcept
{
    if (start + 1 >= segments.size() || !atOrBefore(segments[start + 1]))
        return start; // the cursor's segment still holds it: the common case of a forward walk
    const auto next = std::partition_point(segments.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                                           segments.end(), atOrBefore);
    return static_cast<std::size_t>(next - segments.begin()) - 1;
}

TempoSegment closingEntry(std::int32_t tempo) noexcept
{
    return TempoSegment{kEndOfTime, kEndOfMillis, tempo};
}

} // namespace

// A reader's stay: counted on the slot named when it came, for as long as it
// uses the map it loaded. [any], wait-free.
class TempoMap::Reader {
public:
    explicit Reader(const TempoMap& owner) noexcept
        : counts_(owner.readers_[static_cast<std::size_t>(owner.readSlot_.load())])
    {
        counts_.fetch_add(1);
        map_ = owner.current_.load();
    }
    ~Reader() { counts_.fetch_sub(1); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const Map& operator*() const noexcept { return *map_; }
    const Map* operator->() const noexcept { return map_; }

private:
    std::atomic<std::int32_t>& counts_;
    const Map* map_;
};

TempoMap::TempoMap()
    : current_(new Map{build({}, Tick{0}, config::kDefaultTempo, config::kDefaultTicksPerQuarter),
                       config::kDefaultTicksPerQuarter, 1})
{
}

TempoMap::~TempoMap()
{
    delete current_.load();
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
    std::lock_guard guard(writer_);
    const Map* old = current_.exchange(new Map{std::move(segments), clampTicksPerQuarter(ticksPerQuarter),
                                               ++lastVersion_});
    // Readers that may still hold `old` came on either slot: new ones go to
    // the other slot once it has drained, then the first one drains too.
    const int previous = readSlot_.load();
    waitForReaders(previous ^ 1);
    readSlot_.store(previous ^ 1);
    waitForReaders(previous);
    delete old;
}

void TempoMap::waitForReaders(int index) const noexcept
{
    // A reader stays for one conversion: a few hundred nanoseconds.
    for (int spins = 0; readers_[static_cast<std::size_t>(index)].load() != 0; ++spins) {
        if (spins >= 64)
            std::this_thread::yield();
    }
}

Millis TempoMap::tickToMillis(Tick tick) const noexcept
{
    Cursor cursor;
    return tickToMillis(tick, cursor);
}

Millis TempoMap::tickToMillis(Tick tick, Cursor& cursor) const noexcept
{
    const Reader map(*this);
    const auto& segs = map->segments;
    const bool usable = cursor.version == map->version && cursor.index < segs.size() && segs[cursor.index].tick <= tick;
    const std::size_t i = lastAtOrBefore(segs, usable ? cursor.index : 0,
                                         [tick](const TempoSegment& s) { return s.tick <= tick; });
    cursor = Cursor{map->version, i};
    return segmentMillis(segs[i], tick, map->ticksPerQuarter);
}

Tick TempoMap::millisToTick(Millis millis) const noexcept
{
    Cursor cursor;
    return millisToTick(millis, cursor);
}

Tick TempoMap::millisToTick(Millis millis, Cursor& cursor) const noexcept
{
    const Reader map(*this);
    const auto& segs = map->segments;
    const bool usable =
        cursor.version == map->version && cursor.index < segs.size() && segs[cursor.index].millis <= millis;
    const std::size_t i = lastAtOrBefore(segs, usable ? cursor.index : 0,
                                         [millis](const TempoSegment& s) { return s.millis <= millis; });
    cursor = Cursor{map->version, i};
    return segmentTick(segs[i], millis, map->ticksPerQuarter);
}

TempoSegment TempoMap::segment(std::size_t index) const noexcept
{
    const Reader map(*this);
    const auto& segs = map->segments;
    return segs[std::min(index, segs.size() - 1)];
}

TempoMap::SegmentInfo TempoMap::segmentAt(std::size_t index) const noexcept
{
    const TempoSegment s = segment(index);
    return SegmentInfo{s.tick, s.tempo / 1000};
}

std::size_t TempoMap::segmentIndexOf(Tick tick) const noexcept
{
    const Reader map(*this);
    return lastAtOrBefore(map->segments, 0, [tick](const TempoSegment& s) { return s.tick <= tick; });
}

std::size_t TempoMap::segmentCount() const noexcept
{
    const Reader map(*this);
    return map->segments.size();
}

TempoMap::Copy TempoMap::copy() const
{
    const Reader map(*this); // the copy allocates, but only a replacement waits for it
    return Copy{map->segments, map->ticksPerQuarter};
}

std::int32_t TempoMap::ticksPerQuarter() const noexcept
{
    const Reader map(*this);
    return map->ticksPerQuarter;
}

std::uint64_t TempoMap::version() const noexcept
{
    const Reader map(*this);
    return map->version;
}

} // namespace ptx
