#pragma once
// RtContext: an output context. The song engine fills its time-ordered
// queues ahead of time with events stamped in song ticks; the context hands
// each one to its output stage (the player) when the song position reaches
// it, and the player's outgoing messages leave through sendNow() to the
// context's sink. Three kinds share this base:
//   PortContext      - a MIDI port, driven by the shared 2 ms timer against
//                      the host's (latency-delayed) position;
//   VstiContext      - the hosted instrument, stepped by the audio block;
//   RecordingContext - a Standard MIDI File, stepped by the caller.
//
// Threads and locks. open/close are UI calls. Producers (the song engine, on
// the host's real-time thread or the UI thread) insert under each queue's
// own spin lock. The driving thread dispatches and never waits on a lock a
// producer holds: it tries briefly and otherwise leaves the work for its
// next period. The message ring carries what the UI thread plays on screen;
// it is the only way UI messages reach the real-time side (one producer:
// the UI thread; one consumer: the driving thread).

#include "realtime/MessageRing.h"
#include "realtime/MidiMessage.h"
#include "realtime/MidiSink.h"
#include "realtime/OutputStage.h"
#include "realtime/RtEvent.h"
#include "realtime/RtSource.h"
#include "realtime/SideEvent.h"
#include "realtime/TimeTypes.h"
#include "realtime/TimedEventSink.h"
#include "realtime/TimedQueue.h"

#include <atomic>
#include <cstdint>

namespace ptx {

class TempoMap;

using EventQueue = TimedQueue<RtEvent>;
using SideQueue = TimedQueue<SideEvent>;

// Sizes a context allocates when it opens (already clamped; see RtTunables).
struct ContextCapacities {
    std::int32_t ring = 0;
    std::int32_t events = 0;
    std::int32_t sideEvents = 0;
};

class RtContext : public TimedEventSink {
public:
    enum class Kind : std::uint8_t { Port, Instrument, Recording };

    ~RtContext() override = default;
    RtContext(const RtContext&) = delete;
    RtContext& operator=(const RtContext&) = delete;

    // [any]
    Kind kind() const noexcept { return kind_; }
    bool portKind() const noexcept { return kind_ == Kind::Port; }
    // [any] The sizes it allocates when it opens.
    ContextCapacities capacities() const noexcept { return capacities_; }
    bool active() const noexcept { return active_.load(std::memory_order_relaxed); }
    void setActive(bool active) noexcept { active_.store(active, std::memory_order_relaxed); }

    // [ui] Connects the source and the player and allocates the ring and the
    // queues. False when an allocation failed: the context stays closed and
    // never dispatches.
    bool open(RtSource& source, OutputStage& output);
    // [ui] Stops the context and frees its buffers.
    void close();
    // [any]
    bool isOpen() const noexcept { return open_.load(std::memory_order_acquire); }

    // [any] Start and stop dispatching. Stopping tells the player.
    virtual void start() = 0;
    virtual void stop() = 0;
    bool running() const noexcept { return running_.load(std::memory_order_acquire); }

    // [any] Empties the queues in use, moves to `position` and sets the
    // clock to its time on the tempo map.
    virtual void locate(Tick position) noexcept = 0;

    // [rt] The host's transport, from its real-time thread: locate to
    // `position` and start; stop (what still sounds ends); locate while
    // playing (a stop, then a start there). A context driven by a thread of
    // its own (a port context) only posts them — no lock, no allocation —
    // and its driving thread carries them out at its next period; the others
    // do them at once. The song engine renders nothing while one is pending.
    virtual void requestStart(Tick position) noexcept;
    virtual void requestStop() noexcept;
    virtual void requestRestart(Tick position) noexcept;
    virtual bool transportPending() const noexcept { return false; }
    // [any] The song engine calls it before refilling after a jump; only a
    // port context has several banks, the others just empty their queues.
    virtual void switchWriteBank() noexcept;

    // [any] Producer side (TimedEventSink): false when the queue was full
    // (the drop is counted).
    bool insertNote(RtEvent event) noexcept override;
    bool insertEvent(MidiMessage message, Tick tick) noexcept override;
    bool insertSideEvent(std::uint32_t item, Tick tick) noexcept override;

    // [ui] Posts a message to be delivered (never muted) at the next
    // dispatch, before any queued event. False when the ring is full.
    bool postMessage(MidiMessage message) noexcept;

    // [any] Song position and clock as the driving thread last set them.
    Tick position() const noexcept { return Tick{position_.load(std::memory_order_relaxed)}; }
    Millis now() const noexcept { return Millis{now_.load(std::memory_order_relaxed)}; }

    // [any] The tempo map's resolution and conversions (a recording context
    // answers from its own conductor track).
    virtual std::int32_t ticksPerQuarter() const noexcept;
    virtual Millis tickToMillis(Tick tick) const noexcept;
    virtual Tick millisToTick(Millis millis) const noexcept;

    // [ui] writes, [any] reads: the Knob copies the song engine keeps here.
    void setTranspose(std::int8_t v) noexcept { transpose_.store(v, std::memory_order_relaxed); }
    std::int8_t transpose() const noexcept { return transpose_.load(std::memory_order_relaxed); }
    void setVelocityOffset(std::int8_t v) noexcept { velocityOffset_.store(v, std::memory_order_relaxed); }
    std::int8_t velocityOffset() const noexcept { return velocityOffset_.load(std::memory_order_relaxed); }
    // In 1/384 quarter notes; timeShift() hands it out in ticks.
    void setTimeShift(std::int32_t v) noexcept { timeShift_.store(v, std::memory_order_relaxed); }
    Tick timeShift() const noexcept;
    // Set while the plug-in is suspended: dispatched events go out muted.
    void setSuspended(bool v) noexcept { suspended_.store(v, std::memory_order_relaxed); }
    bool suspended() const noexcept { return suspended_.load(std::memory_order_relaxed); }

    // [rt] The end of the player's send path: the message leaves through
    // the sink now, stamped with `at` — the moment it came due, never later
    // than the context's clock.
    virtual void sendAt(MidiMessage message, Millis at) noexcept;
    // [rt] sendAt() stamped with the context's clock.
    void sendNow(MidiMessage message) noexcept { sendAt(message, now()); }
    // [rt] The player's display events go back to the song engine.
    void postDisplayEvent(std::uint32_t item) noexcept;

    // [any] Failures are counted, never silent.
    struct Counters {
        std::uint64_t droppedEvents = 0;     // full event queues (both halves of a note count)
        std::uint64_t droppedSideEvents = 0; // full side queues
        std::uint64_t droppedMessages = 0;   // full message ring
    };
    virtual Counters counters() const noexcept;

protected:
    // `tempoMap` may be null only for a kind that answers the conversions itself.
    RtContext(Kind kind, bool active, const TempoMap* tempoMap, MidiSink& sink, ContextCapacities capacities);

    // [ui] The kind's own buffers, allocated at open and freed at close.
    virtual bool allocateBuffers(ContextCapacities capacities) = 0;
    virtual void freeBuffers() = 0;
    // [any] The queues inserts go to.
    virtual EventQueue& writeEvents() noexcept = 0;
    virtual SideQueue& writeSideEvents() noexcept = 0;

    // [rt] Hands every posted message to the player, not muted.
    void deliverPostedMessages() noexcept;
    void setPosition(Tick t) noexcept { position_.store(t.value, std::memory_order_relaxed); }
    void setNow(Millis t) noexcept { now_.store(t.value, std::memory_order_relaxed); }
    void setRunning(bool v) noexcept { running_.store(v, std::memory_order_release); }

    OutputStage& output() noexcept { return *output_; }
    RtSource& source() noexcept { return *source_; }
    const TempoMap& tempoMap() const noexcept { return *tempoMap_; }
    MidiSink& sink() noexcept { return sink_; }

private:
    const Kind kind_;
    const TempoMap* tempoMap_;
    MidiSink& sink_;
    const ContextCapacities capacities_;
    RtSource* source_ = nullptr;
    OutputStage* output_ = nullptr;
    MessageRing ring_;
    std::atomic<bool> open_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> active_;
    std::atomic<bool> suspended_{false};
    std::atomic<std::int32_t> position_{0};
    std::atomic<std::int32_t> now_{0};
    std::atomic<std::int8_t> transpose_{0};
    std::atomic<std::int8_t> velocityOffset_{0};
    std::atomic<std::int32_t> timeShift_{0};
};

} // namespace ptx
