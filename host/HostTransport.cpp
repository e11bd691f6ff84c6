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
    return std::llround(ticks * 6e10 / (static_cast<double>(tempo_) * ticksPerQuarter_));
}

void HostTransport::queue(const TransportEvent& event)
{
    if (eventCount_ == events_.size()) {
        ++dropped_;
        return;
    }
    events_[eventCount_++] = event;
}

std::int64_t HostTransport::start()
{
    const std::lock_guard guard(lock_);
    if (playing_)
        return anchorMicros_;
    playing_ = true;
    anchorMicros_ = nowMicros();
    queue({PTX_EVENT_STARTED, 0, static_cast<std::intptr_t>(std::floor(anchorTick_))});
    return anchorMicros_;
}

void HostTransport::stop()
{
    const std::lock_guard guard(lock_);
    if (!playing_)
        return;
    anchorTick_ = positionLocked(nowMicros());
    playing_ = false;
    queue({PTX_EVENT_STOPPED});
}

void HostTransport::move(std::int32_t ticks)
{
    const std::lock_guard guard(lock_);
    const std::int64_t now = nowMicros();
    anchorTick_ = std::max(0.0, positionLocked(now) + ticks);
    anchorMicros_ = now;
    const auto to = static_cast<std::intptr_t>(std::floor(anchorTick_));
    queue({PTX_EVENT_POSITIONS, to, to, true, false});
}

void HostTransport::setTempo(std::int32_t tempoMilli)
{
    const std::lock_guard guard(lock_);
    const std::int64_t now = nowMicros();
    anchorTick_ = positionLocked(now);
    anchorMicros_ = now;
    tempo_ = std::clamp(tempoMilli, kMinTempo, kMaxTempo);
    list_ = makeList(tempo_);
    queue({PTX_EVENT_NEW_TEMPO_LIST, reinterpret_cast<std::intptr_t>(list_), 0, false, true});
}

const PtxTempoEntry* HostTransport::makeList(std::int32_t tempoMilli)
{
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
    const std::lock_guard guard(lock_);
    write(micros);
}

std::size_t HostTransport::takeEvents(std::span<TransportEvent> out) noexcept
{
    const std::lock_guard guard(lock_);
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
