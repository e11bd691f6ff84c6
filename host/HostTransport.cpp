/*
 * Keeps the song position as an anchor tick plus the host-clock moment it held, so while playing
 * the position is the anchor plus elapsed time at the current tempo; every command that changes
 * tempo, position or state re-anchors first. Commands run under lock_ and append client events to
 * a fixed array that takeEvents drains in order. publish writes the time record, first reconciling
 * with a followed TransportSource when one is set. rolledMicros_ and rollStartMicros_ add up
 * playing time across starts and stops. Tempo lists live in a deque so pointers already handed out
 * stay valid.
 */
#include "host/HostTransport.h"

#include "host/HostClock.h"

#include <algorithm>
#include <cmath>

namespace ptx::host {

HostTransport::HostTransport(std::int32_t tempoMilli, std::int32_t ticksPerQuarter, HostMeter meter)
    : ticksPerQuarter_(ticksPerQuarter), meter_(meter), tempo_(std::clamp(tempoMilli, kMinTempo, kMaxTempo))
{
    list_ = makeList(tempo_);
    // No other thread exists yet: the constructor is the record's writer.
    write(nowMicros());
}

std::int32_t HostTransport::tempo() const
{
    const std::lock_guard guard(lock_);
    return tempo_;
}

bool HostTransport::playing() const
{
    const std::lock_guard guard(lock_);
    return playing_;
}

// Example: tempo 120000, 1920 ticks per quarter, 500000 µs elapsed gives 500000 × 120000 × 1920 /
// 6e10 = 1920 ticks, one quarter. A moment before the anchor counts as zero elapsed.
double HostTransport::positionLocked(std::int64_t micros) const
{
    if (!playing_)
        return anchorTick_;
    // ticks = µs × (tempo / 1000) beats per minute × tpq / 60e6
    const double elapsed = static_cast<double>(std::max<std::int64_t>(0, micros - anchorMicros_));
    return anchorTick_ + elapsed * tempo_ * ticksPerQuarter_ / 6e10;
}

double HostTransport::positionAt(std::int64_t micros) const
{
    const std::lock_guard guard(lock_);
    return positionLocked(micros);
}

std::int64_t HostTransport::microsOf(double ticks) const
{
    const std::lock_guard guard(lock_);
    // Counts from tick 0 at the current tempo and ignores the anchor: 1920 ticks at 120000 give
    // 500000 µs.
    return std::llround(ticks * 6e10 / (static_cast<double>(tempo_) * ticksPerQuarter_));
}

std::int64_t HostTransport::rollingMicros(std::int64_t micros) const
{
    const std::lock_guard guard(lock_);
    // The current run is added only while playing; a stopped transport reports the total so far.
    return rolledMicros_ + (playing_ ? std::max<std::int64_t>(0, micros - rollStartMicros_) : 0);
}

void HostTransport::setPlaying(bool playing, std::int64_t micros) noexcept
{
    // A run is added only on a playing-to-stopped change, so repeating the same state never counts
    // time twice. The caller holds lock_.
    if (playing_ && !playing)
        rolledMicros_ += std::max<std::int64_t>(0, micros - rollStartMicros_);
    if (!playing_ && playing)
        rollStartMicros_ = micros;
    playing_ = playing;
}

void HostTransport::queue(const TransportEvent& event) noexcept
{
    // A full queue counts the event in dropped_ and loses it; the events kept stay in order.
    if (eventCount_ == events_.size()) {
        ++dropped_;
        return;
    }
    events_[eventCount_++] = event;
}

std::int64_t HostTransport::start()
{
    // While following, this only asks the source; the state change and its event come from a later
    // publish.
    if (TransportSource* source = source_.load(std::memory_order_acquire)) {
        source->start();
        return nowMicros();
    }
    const std::lock_guard guard(lock_);
    // Already playing: returns anchorMicros_ and queues nothing.
    if (playing_)
        return anchorMicros_;
    anchorMicros_ = nowMicros();
    setPlaying(true, anchorMicros_);
    queue({PTX_EVENT_STARTED, 0, static_cast<std::intptr_t>(std::floor(anchorTick_))});
    return anchorMicros_;
}

void HostTransport::stop()
{
    if (TransportSource* source = source_.load(std::memory_order_acquire)) {
        source->stop();
        return;
    }
    const std::lock_guard guard(lock_);
    if (!playing_)
        return;
    const std::int64_t now = nowMicros();
    // Freezes the position at the stop moment; while stopped positionLocked returns anchorTick_.
    anchorTick_ = positionLocked(now);
    setPlaying(false, now);
    queue({PTX_EVENT_STOPPED});
}

void HostTransport::move(std::int32_t ticks)
{
    // A unique_lock, so it can be released before the source is called.
    std::unique_lock guard(lock_);
    const std::int64_t now = nowMicros();
    // The target never goes below 0: at tick 100, move(-500) lands on 0.
    const double to = std::max(0.0, positionLocked(now) + ticks);
    if (TransportSource* source = source_.load(std::memory_order_acquire)) {
        // 1920 ticks at 120000 with 1920 per quarter give 1920 × 60000 / (120000 × 1920) = 0.5 s;
        // the lock is dropped before the source call.
        const double seconds = to * 60000.0 / (static_cast<double>(tempo_) * ticksPerQuarter_);
        guard.unlock();
        source->locate(seconds);
        return;
    }
    anchorTick_ = to;
    anchorMicros_ = now;
    queueLocate(anchorTick_);
}

void HostTransport::queueLocate(double tick) noexcept
{
    // Both event values carry the floored tick, and thenLocate makes each task's locate run after
    // it.
    const auto to = static_cast<std::intptr_t>(std::floor(tick));
    queue({PTX_EVENT_POSITIONS, to, to, true, false});
}

void HostTransport::follow(TransportSource* source)
{
    source_.store(source, std::memory_order_release);
}

void HostTransport::detach()
{
    const std::lock_guard guard(lock_);
    // Cleared under lock_: publish checks the pointer again under the same lock, so a state
    // queried before detach is not applied.
    source_.store(nullptr, std::memory_order_release);
    if (!playing_)
        return;
    const std::int64_t now = nowMicros();
    anchorTick_ = positionLocked(now);
    anchorMicros_ = now;
    setPlaying(false, now);
    queue({PTX_EVENT_STOPPED});
}

double HostTransport::ticksOfSeconds(double seconds) const noexcept
{
    // 0.5 s at 120000 and 1920 per quarter gives 0.5 × 120000 × 1920 / 60000 = 1920 ticks.
    return seconds * tempo_ * ticksPerQuarter_ / 60000.0;
}

void HostTransport::followLocked(const SourceState& state, std::int64_t micros) noexcept
{
    const double tick = std::max(0.0, ticksOfSeconds(state.seconds));
    const double expected = positionLocked(micros);
    // While stopped any step of the source is a relocation; while it rolls,
    // small differences are the two clocks drifting apart.
    const double tolerance = playing_ || state.rolling ? ticksOfSeconds(kDriftTolerance) : 1.0;
    const bool moved = std::abs(tick - expected) > tolerance;
    // The same rolling state and no move: no event, and the anchor keeps running from where it
    // was.
    if (state.rolling == playing_ && !moved)
        return;
    // A change is anchored where the source's cycle began: that is where it
    // located to or started from (JACK rolls from the located frame), not
    // the fraction of a period later this pass sees.
    anchorTick_ = std::max(0.0, ticksOfSeconds(state.seconds - state.sinceCycle));
    // Example: source at 2.01 s with 0.01 s since its cycle began anchors at the tick of 2.0 s and
    // 10000 µs before `micros`.
    anchorMicros_ = micros - std::llround(state.sinceCycle * 1e6);
    // The state is unchanged, so the only change was a jump: a relocation alone.
    if (state.rolling == playing_) {
        queueLocate(anchorTick_);
    } else if (state.rolling) {
        // A start somewhere else is a relocation first, as a sequencer that
        // locates and then plays.
        if (moved)
            queueLocate(anchorTick_);
        setPlaying(true, anchorMicros_);
        queue({PTX_EVENT_STARTED, 0, static_cast<std::intptr_t>(std::floor(anchorTick_))});
    } else {
        // Stopping queues event 1 before any locate, the reverse of the start order above.
        setPlaying(false, micros);
        queue({PTX_EVENT_STOPPED});
        if (moved)
            queueLocate(anchorTick_);
    }
}

void HostTransport::setTempo(std::int32_t tempoMilli)
{
    const std::lock_guard guard(lock_);
    const std::int64_t now = nowMicros();
    anchorTick_ = positionLocked(now);
    anchorMicros_ = now;
    tempo_ = std::clamp(tempoMilli, kMinTempo, kMaxTempo);
    // The previous list stays in lists_, since the plug-in may still be reading it.
    list_ = makeList(tempo_);
    // The event carries the new list's address in `a`, and thenRefresh makes each task's refresh
    // follow.
    queue({PTX_EVENT_NEW_TEMPO_LIST, reinterpret_cast<std::intptr_t>(list_), 0, false, true});
}

const PtxTempoEntry* HostTransport::makeList(std::int32_t tempoMilli)
{
    // Numerator in bits 8–15, denominator in the low byte: 4/4 gives 0x0404. Each entry's value
    // puts its type in the top byte.
    const auto meterValue =
        static_cast<std::uint32_t>((meter_.numerator & 0xFF) << 8 | (meter_.denominator & 0xFF));
    lists_.push_back(TempoList{{
        {0, std::uint32_t{PTX_TEMPO_TYPE_TEMPO} << 24 | static_cast<std::uint32_t>(tempoMilli), nullptr},
        {0, std::uint32_t{PTX_TEMPO_TYPE_METER} << 24 | meterValue, nullptr},
        {PTX_TEMPO_LIST_END, 0, nullptr},
    }});
    return lists_.back().data();
}

void HostTransport::write(std::int64_t micros) noexcept
{
    hostabi::TimeValues v;
    // The record holds whole ticks, rounded down.
    v.songPosition = static_cast<std::int32_t>(std::floor(positionLocked(micros)));
    v.tempo = tempo_;
    v.ticksPerQuarter = ticksPerQuarter_;
    v.barOffset = 0;
    v.outputLatencyMs = 0;
    v.hasTempoList = true;
    v.tempoList = list_;
    hostabi::writeTimeRecord(record_, v);
}

void HostTransport::publish(std::int64_t micros) noexcept
{
    // The source is asked outside the lock: the UI thread's commands never
    // wait for it.
    TransportSource* source = source_.load(std::memory_order_acquire);
    // Queried with no lock held, so a slow source never blocks the UI thread's commands.
    const SourceState state = source != nullptr ? source->query() : SourceState{};
    const std::lock_guard guard(lock_);
    // A detach() between the question and the lock wins.
    if (source != nullptr && source_.load(std::memory_order_relaxed) == source)
        followLocked(state, micros);
    write(micros);
}

std::size_t HostTransport::takeEvents(std::span<TransportEvent> out) noexcept
{
    const std::lock_guard guard(lock_);
    // Copies at most out.size() events; any left are moved to the front, keeping their order for
    // the next call.
    const std::size_t n = std::min(out.size(), eventCount_);
    std::copy_n(events_.begin(), n, out.begin());
    std::copy(events_.begin() + static_cast<std::ptrdiff_t>(n), events_.begin() + static_cast<std::ptrdiff_t>(eventCount_),
              events_.begin());
    eventCount_ -= n;
    return n;
}

std::uint64_t HostTransport::droppedEvents() const
{
    const std::lock_guard guard(lock_);
    return dropped_;
}

} // namespace ptx::host
