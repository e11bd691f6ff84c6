#pragma once
// HostTransport: the reference host's song transport — what its time record
// and tempo list tell the plug-in. One tempo and one meter for the whole
// song (a tempo list of a tempo entry and a meter entry at tick 0), bar
// offset 0, output latency 0. While playing, the song position runs with the
// host clock from where the transport was started; stop keeps it, move
// shifts it.
//
// Commands come from the host's UI thread (its main thread, and the
// plug-in's TM calls). Each queues the client event the plug-in expects;
// the task thread (HostTaskThread) publishes the time record and delivers
// the queued events, so every callback reaches the plug-in on that one
// thread, in command order, after the record already shows their effect.
//
// Following a TransportSource (JACK transport), the position and the
// rolling state are the source's: each publish asks it and queues event 2
// (started), 1 (stopped) or 5 (positions, then locate) for what changed,
// and start/stop/move become requests to the source. The source's position
// is read at the host's tempo from its start (one tempo for the song); a
// difference of less than kDriftTolerance from the host's own reckoning is
// clock drift, not a relocation.

#include "host/TransportSource.h"
#include "plugin/hostlink/HostRecords.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

namespace ptx::host {

struct HostMeter {
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
};

// A client event waiting for the task thread.
struct TransportEvent {
    std::int32_t type = 0;       // PTX_EVENT_...
    std::intptr_t a = 0;
    std::intptr_t b = 0;
    bool thenLocate = false;     // the task's locate callback follows (after a move)
    bool thenRefresh = false;    // the task's refresh callback follows (after a tempo change)
};

class HostTransport {
public:
    // [ui] Tempo in 1/1000 beats per minute; the record is published at once
    // (the plug-in reads it while it loads).
    HostTransport(std::int32_t tempoMilli, std::int32_t ticksPerQuarter, HostMeter meter);
    HostTransport(const HostTransport&) = delete;
    HostTransport& operator=(const HostTransport&) = delete;

    // [any] Valid for the life of the transport.
    const PtxTimeRecord* record() const noexcept { return &record_; }
    std::int32_t ticksPerQuarter() const noexcept { return ticksPerQuarter_; }
    HostMeter meter() const noexcept { return meter_; }
    std::int32_t tempo() const;  // 1/1000 beats per minute
    bool playing() const;
    // [any] The song position at `micros` (host clock), in fractional ticks.
    double positionAt(std::int64_t micros) const;
    // [any] Microseconds from song tick 0 to `ticks` at the current tempo.
    std::int64_t microsOf(double ticks) const;
    // [any] Microseconds the transport has played until `micros`, over
    // every start and stop.
    std::int64_t rollingMicros(std::int64_t micros) const;

    // [ui] Transport commands. start() returns the host-clock moment the
    // transport started at (when it already played, the earlier one).
    std::int64_t start();
    void stop();
    void move(std::int32_t ticks); // forward when > 0; never before tick 0
    void setTempo(std::int32_t tempoMilli);

    // [ui] From now on the position and the rolling state are `source`'s
    // (it must outlive the task thread's passes). detach() stops following:
    // the transport stops where it is (event 1 when it played) and keeps
    // its own clock again; the source is left as it is.
    void follow(TransportSource* source);
    void detach();

    // [rt] Task thread only: writes the record for `micros`.
    void publish(std::int64_t micros) noexcept;
    // [rt] Task thread: moves the events queued since the last call into
    // `out` (in order) and returns their number.
    std::size_t takeEvents(std::span<TransportEvent> out) noexcept;

    // [any] Events that did not fit the queue (none in any sane session).
    std::uint64_t droppedEvents() const;

    static constexpr std::size_t kEventCapacity = 64;
    static constexpr std::int32_t kMinTempo = 1000;      // 1 bpm
    static constexpr std::int32_t kMaxTempo = 999000;    // 999 bpm
    // More than a JACK period on a loaded machine, less than any relocation
    // a user makes on purpose.
    static constexpr double kDriftTolerance = 0.025;     // seconds

private:
    using TempoList = std::array<PtxTempoEntry, 3>;

    double positionLocked(std::int64_t micros) const;
    void queue(const TransportEvent& event) noexcept;
    const PtxTempoEntry* makeList(std::int32_t tempoMilli);
    void write(std::int64_t micros) noexcept;
    void setPlaying(bool playing, std::int64_t micros) noexcept;
    void followLocked(const SourceState& state, std::int64_t micros) noexcept;
    void queueLocate(double tick) noexcept;
    double ticksOfSeconds(double seconds) const noexcept;

    const std::int32_t ticksPerQuarter_;
    const HostMeter meter_;
    PtxTimeRecord record_{};

    mutable std::mutex lock_;
    std::int32_t tempo_;
    bool playing_ = false;
    double anchorTick_ = 0;          // the position at anchorMicros_
    std::int64_t anchorMicros_ = 0;
    std::int64_t rolledMicros_ = 0;  // played before the current start
    std::int64_t rollStartMicros_ = 0;
    std::atomic<TransportSource*> source_{nullptr};
    const PtxTempoEntry* list_ = nullptr;
    // Lists handed out stay valid for the session: the plug-in may still
    // read an old one when the next arrives.
    std::deque<TempoList> lists_;
    std::array<TransportEvent, kEventCapacity> events_{};
    std::size_t eventCount_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace ptx::host
