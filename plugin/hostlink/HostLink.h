#pragma once
// HostLink: the plug-in's link to the host's real-time services and the
// process-wide timing state that follows from them — ticks per quarter, the
// meter, the bar offset and the tick offset it gives, the tempo map, and
// whether the host plays. It receives the host's events and periodic task
// (HostEvents, host real-time thread) and passes them on to every
// registered instance (HostLinkClient); its periodic tick hands each
// instance the next range of song ticks, half a quarter note ahead of the
// host.
//
// Song ticks are host ticks plus the tick offset (bar offset × ticks per
// bar), so that song tick 0 is the first bar of the user's song.
//
// The tempo map is never built on the host's real-time thread: a tempo or
// offset change there fills a request for the link's map builder (a thread
// of its own) and returns; the new map is swapped in moments later.
//
// The instance list is intrusive and guarded by a spin lock: registration
// from the UI thread never allocates, the real-time walk never waits long.
// One link serves the whole process (acquire()); tests build their own.

#include "plugin/hostlink/HostEvents.h"
#include "plugin/hostlink/HostLinkClient.h"
#include "plugin/hostlink/HostServices.h"
#include "realtime/HostTransport.h"
#include "realtime/Meter.h"
#include "realtime/SpinLock.h"
#include "realtime/TempoMap.h"
#include "realtime/TempoMapBuilder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ptx {

class HostLink final : public HostEvents, public HostTransport {
public:
    // [ui] Builds the timing state from the services and connects to them
    // (an inactive link when they refuse). The services outlive the link.
    explicit HostLink(HostServices& services);
    ~HostLink() override;
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    // [ui] The process-wide link, created by the first caller over the
    // detected services and destroyed with the last reference.
    using ServicesFactory = std::unique_ptr<HostServices> (*)();
    static std::shared_ptr<HostLink> acquire(ServicesFactory detect);

    // [ui] Instances join and leave the list; a registered client gets
    // events until unregister() returns.
    void registerClient(HostLinkClient& client) noexcept;
    void unregisterClient(HostLinkClient& client) noexcept;

    // [any] Timing state.
    bool active() const noexcept { return active_; }
    bool playing() const noexcept { return playing_.load(std::memory_order_acquire); }
    std::int32_t ticksPerQuarter() const noexcept { return ticksPerQuarter_.load(std::memory_order_acquire); }
    Tick tickOffset() const noexcept { return Tick{tickOffset_.load(std::memory_order_acquire)}; }
    Meter meter() const noexcept;
    Tick nextTick() const noexcept { return Tick{nextTick_.load(std::memory_order_acquire)}; }
    const TempoMap& tempoMap() const noexcept { return tempoMap_; }
    // [ui] Waits until the map follows every change the host announced.
    void settleTempoMap() const noexcept { builder_.settle(); }
    HostServices& services() noexcept { return services_; }

    // [rt] The host's song position with the tick offset.
    Tick hostPosition() const noexcept;

    // [ui] Moves the host to song tick `to`: stops it while playing, moves
    // by the difference, starts it again.
    void locateHost(Tick to);

    // HostTransport [rt]
    TransportState transport() const noexcept override;
    Millis outputLatency() const noexcept override;

    // HostEvents [rt], host real-time thread
    void hostStopped() noexcept override;
    void hostStarted(Tick hostTick) noexcept override;
    void hostPositions(Tick locateTo, Tick other) noexcept override;
    void hostTempoChanged() noexcept override;
    void hostNewTempoList(const HostTempoList& list) noexcept override;
    void taskTick() noexcept override;
    void taskLocate() noexcept override;
    void taskRefresh() noexcept override;

private:
    template <class Fn>
    void forEachClient(Fn&& fn) noexcept;
    void refresh(bool force) noexcept;
    void resynchronise() noexcept;
    void rebuildMap() noexcept;
    void takeList(const HostTempoList& list) noexcept;
    void updateTicksPerQuarter(std::int32_t fromHost) noexcept;

    HostServices& services_;
    bool active_ = false;
    TempoMap tempoMap_;
    TempoMapBuilder builder_{tempoMap_}; // after the map: it goes first

    // Written on the host's real-time thread (and once at start-up),
    // read from any thread.
    std::atomic<bool> playing_{false};
    std::atomic<std::int32_t> ticksPerQuarter_;
    std::atomic<std::int32_t> tickOffset_{0};
    std::atomic<std::int32_t> nextTick_{0};
    std::atomic<std::int32_t> meterBits_; // numerator << 8 | denominator

    // Host real-time thread only (after construction).
    std::int32_t lastTempo_;
    std::int32_t lastBarOffset_ = 0;
    Tick locatePosition_;
    std::vector<TempoListEntry> tempos_; // the host's list, kept to rebuild the map
    bool hasList_ = false;

    SpinLock clientsLock_;
    HostLinkClient* first_ = nullptr;
};

} // namespace ptx
