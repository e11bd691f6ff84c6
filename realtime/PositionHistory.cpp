#include "realtime/PositionHistory.h"

#include "realtime/Config.h"

#include <algorithm>
#include <bit>
#include <new>

namespace ptx {

bool PositionHistory::reset(Millis latency)
{
    const auto wanted = static_cast<std::size_t>(std::clamp(latency, Millis{0}, config::kMaxOutputLatency).value) + 1;
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(config::kPositionHistoryMin, wanted));
    entries_.reset(new (std::nothrow) Tick[size]);
    size_ = entries_ ? size : 0;
    started_ = false;
    return entries_ != nullptr;
}

void PositionHistory::fill(std::int64_t from, std::int64_t to, Tick value) noexcept
{
    for (std::int64_t ms = from; ms <= to; ++ms)
        entry(ms) = value;
}

// Milliseconds from..to lie on the line from the last change to `host` at `to`.
void PositionHistory::ramp(std::int64_t from, std::int64_t to, Tick host) noexcept
{
    const std::int64_t span = to - changeTime_;
    const std::int64_t rise = std::int64_t{host.value} - changePosition_.value;
    for (std::int64_t ms = from; ms <= to; ++ms)
        entry(ms) = changePosition_ + Tick{static_cast<std::int32_t>(rise * (ms - changeTime_) / span)};
}

void PositionHistory::record(Millis now, Tick host, Tick limit) noexcept
{
    if (size_ == 0)
        return;
    const std::int64_t t = now.value;
    if (!started_ || t < lastFilled_) { // first record, or a clock that went back
        started_ = true;
        first_ = lastFilled_ = changeTime_ = t;
        changePosition_ = lastHost_ = host;
        entry(t) = host;
        return;
    }
    // At most one ring's worth is ever written.
    const std::int64_t from = std::max(lastFilled_ + 1, t - static_cast<std::int64_t>(size_) + 1);
    if (host == lastHost_) {
        fill(from, t, entry(lastFilled_));
    } else if (host > lastHost_ && host - lastHost_ <= limit && t > changeTime_) {
        // The milliseconds since the last change held the old position only
        // provisionally; they are redrawn on the line. Nothing a reader has
        // already used goes backwards: the line never drops below the old
        // position.
        ramp(std::max(changeTime_ + 1, t - static_cast<std::int64_t>(size_) + 1), t, host);
        changeTime_ = t;
        changePosition_ = host;
    } else { // back, or a locate forward: at once
        fill(std::min(from, t), t, host);
        changeTime_ = t;
        changePosition_ = host;
    }
    lastHost_ = host;
    lastFilled_ = t;
}

Tick PositionHistory::at(Millis now, Millis latency) const noexcept
{
    if (size_ == 0 || !started_)
        return lastHost_;
    std::int64_t t = std::min<std::int64_t>(std::int64_t{now.value} - std::max(latency.value, 0), lastFilled_);
    const std::int64_t oldest = std::max(first_, lastFilled_ - static_cast<std::int64_t>(size_) + 1);
    return entry(std::max(t, oldest));
}

} // namespace ptx
