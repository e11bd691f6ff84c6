#include "song/PatternTrackRenderer.h"

#include "platform/MulDiv.h"
#include "realtime/TimedEventSink.h"
#include "song/ChartData.h"
#include "song/ChartGrid.h"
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
    EntryWalk(const Pattern& pattern, Ticks start, Ticks length, TimedEventSink& sink, const RenderWindow& window,
              RenderResult& result) noexcept
        : pattern_(pattern)
        , data_(pattern.data)
        , start_(start)
        , length_(length)
        , sink_(sink)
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
        // A pattern's last events may lie beyond its loop (a note on the
        // bar line that ends it): the walk starts at the first repetition
        // whose events can still reach the window, so what is played never
        // depends on where one window ends and the next begins.
        const Ticks reach = data_.events.empty() ? 0 : time(data_.events.back());
        Ticks r = from - reach > start_ ? (from - reach - start_) / loop_ : 0;
        for (;; ++r) {
            const Ticks base = start_ + r * loop_;
            if (base > to || r * loop_ >= length_)
                return true;
            // The first event of this repetition at or after the window start.
            const auto first = std::partition_point(data_.events.begin(), data_.events.end(),
                                                    [&](const PatternEvent& e) { return base + time(e) < from; });
            for (auto it = first; it != data_.events.end(); ++it) {
                const Ticks offset = r * loop_ + time(*it);
                if (offset >= length_ || start_ + offset > to)
                    break; // the rest of this repetition lies beyond
                if (!emit(*it, start_ + offset))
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
            ok = sink_.insertNote(RtEvent{MidiMessage{status, std::uint8_t(e.data1 & 0x7F), std::uint8_t(velocity)},
                                             toTick(t), toTick(end)});
        } else {
            ok = sink_.insertEvent(MidiMessage{status, std::uint8_t(e.data1 & 0x7F), std::uint8_t(e.data2 & 0x7F)},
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
    TimedEventSink& sink_;
    const RenderWindow& window_;
    RenderResult& result_;
    const std::int32_t division_;
    const std::int32_t q_;
    Ticks loop_ = 1;
    Ticks lastInserted_ = std::numeric_limits<Ticks>::min();
};

// Renders one entry into the window; false when the queue filled up.
bool renderEntry(const Pattern& pattern, Ticks start, std::int32_t lengthAt240, std::uint32_t index,
                 TimedEventSink& sink, const RenderWindow& window, RenderResult& result) noexcept
{
    const Ticks length = MulDiv(lengthAt240, window.ticksPerQuarter, kSongTicksPerQuarter);
    if (!pattern.data.hasEvents() || length <= 0 || start + length <= window.windowStart.value)
        return true;
    if (start >= window.windowStart.value && start <= window.windowEnd.value)
        sink.insertSideEvent(patternAnnouncement(index), toTick(start));
    return EntryWalk(pattern, start, length, sink, window, result).run();
}

RenderResult startResult(const RenderWindow& window) noexcept
{
    RenderResult result;
    result.reached = window.windowEnd;
    return result;
}

// The entries from `first` on, each starting at startOf(i) and sounding
// until endOf(i): one loop for the search and the cursor.
template <class StartOf, class EndOf>
RenderResult renderEntriesFrom(const ChartData& chart, std::size_t first, StartOf startOf, EndOf endOf,
                               TimedEventSink& sink, const RenderWindow& window) noexcept
{
    RenderResult result = startResult(window);
    const auto& entries = chart.patterns();
    for (std::size_t i = first; i < entries.size(); ++i) {
        const Ticks start = startOf(i);
        if (start > window.windowEnd.value)
            return result;
        const Pattern& pattern = entries[i].pattern;
        if (!renderEntry(pattern, start, entryLength(pattern), std::uint32_t(i), sink, window, result))
            return result;
    }
    result.trackEnd = entries.empty() ? Tick{0} : toTick(endOf(entries.size() - 1));
    result.trackEnded = result.trackEnd.value <= Ticks{window.windowEnd.value} + 1;
    return result;
}

} // namespace

RenderResult renderChartTrack(const ChartData& chart, TimedEventSink& sink, const RenderWindow& window) noexcept
{
    const auto& entries = chart.patterns();
    const std::int32_t q = window.ticksPerQuarter;
    auto startOf = [&](std::size_t i) { return Ticks{chart.tickOf(entries[i].position, q)} + window.offset.value; };
    auto endOf = [&](std::size_t i) {
        return startOf(i) + MulDiv(entryLength(entries[i].pattern), q, kSongTicksPerQuarter);
    };
    // The first entry that still sounds at the window start (entries never overlap).
    const auto it = std::partition_point(entries.begin(), entries.end(), [&](const PatternEntry& e) {
        return endOf(std::size_t(&e - entries.data())) <= window.windowStart.value;
    });
    return renderEntriesFrom(chart, std::size_t(it - entries.begin()), startOf, endOf, sink, window);
}

ChartTrackCursor::ChartTrackCursor(const ChartData& chart, std::int32_t ticksPerQuarter, Tick offset)
    : chart_(chart)
    , q_(ticksPerQuarter)
{
    // Entries stand in position order: one forward walk of the grid gives
    // every start.
    ChartGridCursor grid(chart.meterChanges(), ticksPerQuarter);
    starts_.reserve(chart.patterns().size());
    for (const PatternEntry& e : chart.patterns())
        starts_.push_back(Ticks{grid.tickOf(e.position)} + offset.value);
}

std::int64_t ChartTrackCursor::endOf(std::size_t entry) const noexcept
{
    return starts_[entry] + MulDiv(entryLength(chart_.patterns()[entry].pattern), q_, kSongTicksPerQuarter);
}

RenderResult ChartTrackCursor::render(TimedEventSink& sink, const RenderWindow& window) noexcept
{
    const std::size_t count = starts_.size();
    if (first_ > 0 && endOf(first_ - 1) > window.windowStart.value)
        first_ = 0; // the window went back
    while (first_ < count && endOf(first_) <= window.windowStart.value)
        ++first_;
    return renderEntriesFrom(chart_, first_, [this](std::size_t i) { return starts_[i]; },
                             [this](std::size_t i) { return endOf(i); }, sink, window);
}

RenderResult renderSinglePattern(const Pattern& pattern, std::int32_t lengthAt240, TimedEventSink& sink,
                                 const RenderWindow& window) noexcept
{
    RenderResult result = startResult(window);
    const Ticks start = window.offset.value;
    if (start > window.windowEnd.value)
        return result;
    if (!renderEntry(pattern, start, lengthAt240, kSinglePatternIndex, sink, window, result))
        return result;
    result.trackEnd = toTick(start + MulDiv(lengthAt240, window.ticksPerQuarter, kSongTicksPerQuarter));
    result.trackEnded = result.trackEnd.value <= Ticks{window.windowEnd.value} + 1;
    return result;
}

} // namespace ptx
