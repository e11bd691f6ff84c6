#include "song/PatternTrackRenderer.h"

#include "platform/MulDiv.h"
#include "realtime/RtContext.h"
#include "song/ChartData.h"
#include "strum/Pattern.h"

#include <algorithm>
#include <limits>

namespace ptx {

namespace {

using Ticks = std::int64_t;

bool passes(const PatternEvent& e) noexcept
{
    if (e.kind == PatternEventKind::Program)
        return false;
    return !(e.kind == PatternEventKind::Controller && isDroppedController(e.data1));
}

Tick toTick(Ticks t) noexcept
{
    return Tick{std::int32_t(std::clamp<Ticks>(t, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()))};
}

// The pattern's own length in whole measures (the loop), and how long the
// entry lasts, both at 240 per quarter.
std::int32_t loopLength(const Pattern& pattern) noexcept
{
    return std::max(pattern.data.songLength(), 1);
}

std::int32_t entryLength(const Pattern& pattern) noexcept
{
    return pattern.length >= 1 ? pattern.length : loopLength(pattern);
}

// The walk of one entry that starts at D and lasts Y (host ticks).
class EntryWalk {
public:
    EntryWalk(const Pattern& pattern, Ticks start, Ticks length, RtContext& context, const RenderWindow& window,
              RenderResult& result) noexcept
        : pattern_(pattern)
        , data_(pattern.data)
        , start_(start)
        , length_(length)
        , context_(context)
        , window_(window)
        , result_(result)
        , division_(std::max(data_.division, 1))
        , q_(window.ticksPerQuarter)
    {
        loop_ = std::max<Ticks>(MulDiv(loopLength(pattern), q_, kSongTicksPerQuarter), 1);
    }

    // False when the queue filled up (the result says how far it got).
    bool run() noexcept
    {
        const Ticks from = window_.windowStart.value;
        const Ticks to = window_.windowEnd.value;
        Ticks r = from > start_ ? (from - start_) / loop_ : 0;
        for (;; ++r) {
            const Ticks base = start_ + r * loop_;
            if (base > to || r * loop_ >= length_)
                return true;
            // The first event of this repetition at or after the window start.
            const auto first = std::partition_point(data_.events.begin(), data_.events.end(),
                                                    [&](const PatternEvent& e) { return base + time(e) < from; });
            for (auto it = first; it != data_.events.end(); ++it) {
                const Ticks offset = r * loop_ + time(*it);
                if (offset >= length_)
                    return true;
                const Ticks t = start_ + offset;
                if (t > to)
                    return true;
                if (!emit(*it, t))
                    return false;
            }
        }
    }

private:
    Ticks time(const PatternEvent& e) const noexcept { return MulDiv(e.time, q_, division_); }

    bool emit(const PatternEvent& e, Ticks t) noexcept
    {
        if (!passes(e))
            return true;
        const auto status = std::uint8_t(statusOf(e.kind) | (e.channel & 0x0F));
        bool ok = false;
        if (e.isNote()) {
            const int velocity = std::clamp(int(e.data2) + pattern_.velocityOffset, 1, 127);
            const Ticks entryEnd = start_ + length_;
            const Ticks end = e.length < 0 ? entryEnd : std::min(t + MulDiv(e.length, q_, division_), entryEnd);
            ok = context_.insertNote(RtEvent{MidiMessage{status, std::uint8_t(e.data1 & 0x7F), std::uint8_t(velocity)},
                                             toTick(t), toTick(end)});
        } else {
            ok = context_.insertEvent(MidiMessage{status, std::uint8_t(e.data1 & 0x7F), std::uint8_t(e.data2 & 0x7F)},
                                      toTick(t));
        }
        if (ok) {
            lastInserted_ = t;
            return true;
        }
        // Whatever sits at this tick already went in: the window ends here
        // rather than play it twice; otherwise just before it.
        result_.queueFull = true;
        result_.reached = toTick(lastInserted_ == t ? t : t - 1);
        return false;
    }

    const Pattern& pattern_;
    const PatternData& data_;
    const Ticks start_;
    const Ticks length_;
    RtContext& context_;
    const RenderWindow& window_;
    RenderResult& result_;
    const std::int32_t division_;
    const std::int32_t q_;
    Ticks loop_ = 1;
    Ticks lastInserted_ = std::numeric_limits<Ticks>::min();
};

// Renders one entry into the window; false when the queue filled up.
bool renderEntry(const Pattern& pattern, Ticks start, std::int32_t lengthAt240, std::uint32_t index,
                 RtContext& context, const RenderWindow& window, RenderResult& result) noexcept
{
    const Ticks length = MulDiv(lengthAt240, window.ticksPerQuarter, kSongTicksPerQuarter);
    if (!pattern.data.hasEvents() || length <= 0 || start + length <= window.windowStart.value)
        return true;
    if (start >= window.windowStart.value && start <= window.windowEnd.value)
        context.insertSideEvent(patternAnnouncement(index), toTick(start));
    return EntryWalk(pattern, start, length, context, window, result).run();
}

RenderResult startResult(const RenderWindow& window) noexcept
{
    RenderResult result;
    result.reached = window.windowEnd;
    return result;
}

} // namespace

RenderResult renderChartTrack(const ChartData& chart, RtContext& context, const RenderWindow& window) noexcept
{
    RenderResult result = startResult(window);
    const auto& entries = chart.patterns();
    const std::int32_t q = window.ticksPerQuarter;
    auto startOf = [&](const PatternEntry& e) { return Ticks{chart.tickOf(e.position, q)} + window.offset.value; };
    auto endOf = [&](const PatternEntry& e) {
        return startOf(e) + MulDiv(entryLength(e.pattern), q, kSongTicksPerQuarter);
    };
    // The first entry that still sounds at the window start (entries never overlap).
    auto it = std::partition_point(entries.begin(), entries.end(),
                                   [&](const PatternEntry& e) { return endOf(e) <= window.windowStart.value; });
    for (; it != entries.end(); ++it) {
        const Ticks start = startOf(*it);
        if (start > window.windowEnd.value)
            return result;
        const auto index = std::uint32_t(it - entries.begin());
        if (!renderEntry(it->pattern, start, entryLength(it->pattern), index, context, window, result))
            return result;
    }
    result.trackEnd = entries.empty() ? Tick{0} : toTick(endOf(entries.back()));
    result.trackEnded = result.trackEnd.value <= Ticks{window.windowEnd.value} + 1;
    return result;
}

RenderResult renderSinglePattern(const Pattern& pattern, std::int32_t lengthAt240, RtContext& context,
                                 const RenderWindow& window) noexcept
{
    RenderResult result = startResult(window);
    const Ticks start = window.offset.value;
    if (start > window.windowEnd.value)
        return result;
    if (!renderEntry(pattern, start, lengthAt240, kSinglePatternIndex, context, window, result))
        return result;
    result.trackEnd = toTick(start + MulDiv(lengthAt240, window.ticksPerQuarter, kSongTicksPerQuarter));
    result.trackEnded = result.trackEnd.value <= Ticks{window.windowEnd.value} + 1;
    return result;
}

} // namespace ptx
