/*
 * Clock conversions for the host MIDI output context, at the tempo the host reports each block.
 * Ticks and milliseconds are related linearly from an anchor pair, and setTempo moves that anchor
 * to the current position before storing a new tempo. Tempo is held in 1/1000 bpm, and every
 * result saturates to int32.
 */
#include "plugin/HostMidiContext.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <limits>

namespace ptx {

namespace {

constexpr std::int64_t kMicroMinute = 60'000'000; // ms per minute × 1000 (tempo in 1/1000 bpm)

std::int32_t saturate(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

HostMidiContext::HostMidiContext(MidiSink& blockEvents, std::int32_t ticksPerQuarter, const RtTunables& tunables)
    : SteppingContext(Kind::Instrument, true, nullptr, blockEvents, tunables.instrument(), Millis{tunables.stepMs()})
    , ticksPerQuarter_(std::clamp(ticksPerQuarter, config::kMinTicksPerQuarter, config::kMaxTicksPerQuarter))
{
}

HostMidiContext::~HostMidiContext()
{
    close();
}

void HostMidiContext::setTempo(double bpm) noexcept
{
    // Example: 120 bpm becomes 120000. A non-finite value takes the configured default, and the
    // result is clamped to the accepted range.
    const double milli = std::isfinite(bpm) ? std::round(bpm * 1000.0) : config::kDefaultTempo;
    const auto tempo = static_cast<std::int32_t>(
        std::clamp(milli, static_cast<double>(config::kMinTempo), static_cast<double>(config::kMaxTempo)));
    if (tempo == tempo_.load(std::memory_order_relaxed))
        return;
    // Re-anchored where the clock is, so the position does not jump.
    anchorTick_.store(position().value, std::memory_order_relaxed);
    anchorMillis_.store(now().value, std::memory_order_relaxed);
    tempo_.store(tempo, std::memory_order_relaxed);
}

Millis HostMidiContext::tickToMillis(Tick tick) const noexcept
{
    const std::int64_t ticks = std::int64_t{tick.value} - anchorTick_.load(std::memory_order_relaxed);
    const std::int64_t perMinute = std::int64_t{tempo_.load(std::memory_order_relaxed)} * ticksPerQuarter_;
    // Example: at 120000 and 480 ticks per quarter, perMinute is 57,600,000, so 480 ticks past the
    // anchor give 480 × 60,000,000 / 57,600,000 = 500 ms.
    return Millis{saturate(anchorMillis_.load(std::memory_order_relaxed) + ticks * kMicroMinute / perMinute)};
}

Tick HostMidiContext::millisToTick(Millis millis) const noexcept
{
    const std::int64_t ms = std::int64_t{millis.value} - anchorMillis_.load(std::memory_order_relaxed);
    const std::int64_t perMinute = std::int64_t{tempo_.load(std::memory_order_relaxed)} * ticksPerQuarter_;
    // 128 bits: hours of milliseconds times the largest tempo and resolution
    // pass the 64-bit range.
    const auto ticks = static_cast<__int128>(ms) * perMinute / kMicroMinute;
    // Clamping to half the int64 range leaves room to add the int32 anchor without overflow before
    // saturating.
    return Tick{saturate(anchorTick_.load(std::memory_order_relaxed) +
                         static_cast<std::int64_t>(std::clamp<__int128>(ticks, INT64_MIN / 2, INT64_MAX / 2)))};
}

} // namespace ptx
