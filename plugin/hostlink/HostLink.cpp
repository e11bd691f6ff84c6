#include "plugin/hostlink/HostLink.h"

#include "realtime/Config.h"

#include <algorithm>
#include <mutex>

namespace ptx {

namespace {

// Tempo list entries kept without allocating on the host's thread (a longer
// list grows the buffers once).
constexpr std::size_t kReservedTempos = 1024;

std::int32_t packMeter(Meter m) noexcept
{
    return std::int32_t{m.numerator} << 8 | static_cast<std::uint8_t>(m.denominator);
}

} // namespace

HostLink::HostLink(HostServices& services)
    : services_(services),
      ticksPerQuarter_(config::kDefaultTicksPerQuarter),
      meterBits_(packMeter(Meter{})),
      lastTempo_(config::kDefaultTempo)
{
    // The whole state is read before connecting: host events may arrive
    // as soon as the client is registered.
    tempos_.reserve(kReservedTempos);
    const HostTime time = services_.time();
    updateTicksPerQuarter(time.ticksPerQuarter);
    lastTempo_ = time.tempo;
    lastBarOffset_ = time.barOffset;
    if (time.hasTempoList)
        takeList(services_.tempoList());
    refresh(true);
    builder_.settle(); // the first map is in before any host event
    active_ = services_.connect(*this, ticksPerQuarter());
}

HostLink::~HostLink()
{
    services_.disconnect();
    // Instances still listed may register with a later link.
    const std::lock_guard guard(clientsLock_);
    while (HostLinkClient* c = first_) {
        first_ = c->next_;
        c->prev_ = c->next_ = nullptr;
        c->linked_ = false;
    }
}

std::shared_ptr<HostLink> HostLink::acquire(ServicesFactory detect)
{
    // The link keeps its services alive; both go with the last instance.
    struct Owned {
        std::unique_ptr<HostServices> services;
        std::unique_ptr<HostLink> link;
    };
    static std::mutex lock;
    static std::weak_ptr<HostLink> current;
    const std::lock_guard guard(lock);
    if (auto link = current.lock())
        return link;
    auto owned = std::make_shared<Owned>();
    owned->services = detect != nullptr ? detect() : nullptr;
    if (!owned->services)
        owned->services = std::make_unique<InactiveHostServices>();
    owned->link = std::make_unique<HostLink>(*owned->services);
    std::shared_ptr<HostLink> link(owned, owned->link.get());
    current = link;
    return link;
}

void HostLink::registerClient(HostLinkClient& client) noexcept
{
    const std::lock_guard guard(clientsLock_);
    if (client.linked_)
        return;
    client.prev_ = nullptr;
    client.next_ = first_;
    if (first_ != nullptr)
        first_->prev_ = &client;
    first_ = &client;
    client.linked_ = true;
}

void HostLink::unregisterClient(HostLinkClient& client) noexcept
{
    const std::lock_guard guard(clientsLock_);
    if (!client.linked_)
        return;
    if (client.prev_ != nullptr)
        client.prev_->next_ = client.next_;
    else
        first_ = client.next_;
    if (client.next_ != nullptr)
        client.next_->prev_ = client.prev_;
    client.prev_ = client.next_ = nullptr;
    client.linked_ = false;
}

template <class Fn>
void HostLink::forEachClient(Fn&& fn) noexcept
{
    const std::lock_guard guard(clientsLock_);
    for (HostLinkClient* c = first_; c != nullptr; c = c->next_)
        fn(*c);
}

Meter HostLink::meter() const noexcept
{
    const std::int32_t bits = meterBits_.load(std::memory_order_acquire);
    return Meter{static_cast<std::int8_t>(bits >> 8), static_cast<std::int8_t>(bits & 0xFF)};
}

Tick HostLink::hostPosition() const noexcept
{
    return services_.time().position + tickOffset();
}

void HostLink::locateHost(Tick to)
{
    const bool wasPlaying = playing();
    if (wasPlaying)
        services_.stopTransport();
    services_.moveTransport((to - hostPosition()).value);
    if (wasPlaying)
        services_.startTransport();
}

TransportState HostLink::transport() const noexcept
{
    return TransportState{playing(), hostPosition()};
}

Millis HostLink::outputLatency() const noexcept
{
    const Millis latency = services_.time().outputLatency;
    return std::clamp(latency, Millis{0}, config::kMaxOutputLatency);
}

void HostLink::updateTicksPerQuarter(std::int32_t fromHost) noexcept
{
    // A resolution outside the accepted range is a broken record: the last
    // good one stays.
    if (fromHost >= config::kMinTicksPerQuarter && fromHost <= config::kMaxTicksPerQuarter)
        ticksPerQuarter_.store(fromHost, std::memory_order_release);
}

void HostLink::takeList(const HostTempoList& list) noexcept
{
    try {
        tempos_.assign(list.tempos.begin(), list.tempos.end()); // within the reserve: no allocation
        hasList_ = true;
    } catch (...) {
        // Out of memory: the previous list stays.
    }
    if (list.meter)
        meterBits_.store(packMeter(*list.meter), std::memory_order_release);
}

// The builder thread builds the map; this only fills its request.
void HostLink::rebuildMap() noexcept
{
    TempoMapBuilder::Request& request = builder_.draft();
    try {
        if (hasList_)
            request.list.assign(tempos_.begin(), tempos_.end());
        else
            request.list.clear();
    } catch (...) {
        return; // out of memory: conversions keep the previous map
    }
    request.tickOffset = tickOffset();
    request.hostTempo = lastTempo_;
    request.ticksPerQuarter = ticksPerQuarter();
    builder_.publish();
}

void HostLink::refresh(bool force) noexcept
{
    const HostTime time = services_.time();
    const std::int32_t oldTpq = ticksPerQuarter();
    updateTicksPerQuarter(time.ticksPerQuarter);
    if (ticksPerQuarter() != oldTpq)
        force = true;
    if (!time.hasTempoList && (hasList_ || time.tempo != lastTempo_)) {
        hasList_ = false;
        lastTempo_ = time.tempo;
        force = true;
    }
    if (time.barOffset == lastBarOffset_ && !force)
        return;
    lastBarOffset_ = time.barOffset;
    tickOffset_.store(ptx::tickOffset(time.barOffset, meter(), ticksPerQuarter()).value, std::memory_order_release);
    // The map's segments carry the tick offset, so a new offset needs a new
    // map as much as a new tempo does.
    rebuildMap();
    resynchronise();
}

void HostLink::resynchronise() noexcept
{
    if (!playing())
        return;
    const Tick next = hostPosition();
    nextTick_.store(next.value, std::memory_order_release);
    forEachClient([next](HostLinkClient& c) {
        c.hostStopped();
        c.hostStarted(next);
    });
}

void HostLink::hostStopped() noexcept
{
    playing_.store(false, std::memory_order_release);
    forEachClient([](HostLinkClient& c) { c.hostStopped(); });
}

void HostLink::hostStarted(Tick hostTick) noexcept
{
    playing_.store(true, std::memory_order_release);
    const Tick next = hostTick + tickOffset();
    nextTick_.store(next.value, std::memory_order_release);
    forEachClient([next](HostLinkClient& c) { c.hostStarted(next); });
}

void HostLink::hostPositions(Tick locateTo, Tick) noexcept
{
    locatePosition_ = locateTo + tickOffset();
}

void HostLink::hostTempoChanged() noexcept
{
    refresh(true);
}

void HostLink::hostNewTempoList(const HostTempoList& list) noexcept
{
    takeList(list);
    refresh(true); // rebuilds the map and resynchronises
}

void HostLink::taskTick() noexcept
{
    refresh(false);
    const Tick end = hostPosition() + Tick{ticksPerQuarter() / 2};
    const std::int32_t next = nextTick_.load(std::memory_order_acquire);
    if (end.value < next)
        return;
    forEachClient([&](HostLinkClient& c) { c.hostTickRange(Tick{next}, end); });
    // A start or locate during the walk has set its own next tick.
    std::int32_t expected = next;
    nextTick_.compare_exchange_strong(expected, (end + Tick{1}).value, std::memory_order_acq_rel);
}

void HostLink::taskLocate() noexcept
{
    const Tick at = locatePosition_;
    nextTick_.store(at.value, std::memory_order_release);
    forEachClient([at](HostLinkClient& c) { c.hostLocated(at); });
}

void HostLink::taskRefresh() noexcept
{
    refresh(false);
}

} // namespace ptx
