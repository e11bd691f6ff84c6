#pragma once
// PortContext: the output context of a MIDI port. The song engine fills it
// half a quarter note ahead; the shared timer (RtTimer) calls timerTick()
// every 2 ms, which reads the host position, delays it by the host's output
// latency through the position history, and dispatches what is due.
//
// Three banks, each an event queue and a side queue. Inserts go to the
// write bank, dispatch reads the read bank. After a jump back the read bank
// moves on to the next one: the old bank's events are dropped, except the
// note-offs of notes already sent, which leave at once so no note hangs;
// the song engine refills the next bank (switchWriteBank) meanwhile.
//
// Dispatch runs under the context's own lock; the timer only tries it and
// skips the context for one period when a locate or stop holds it.
//
// The host's transport (requestStart/Stop/Restart, host real-time thread)
// never takes that lock nor the timer's: the request is merged into one
// atomic word and the context put on the timer's list of pending requests;
// the timer carries it out at its next period, before dispatching.
//
// One sender per port: everything the context sends leaves on the timer
// thread. A stop from another thread hands the player's last note-offs to
// the timer and waits for them; only when no timer thread runs does the
// stopping thread send them itself (debug builds assert on a second sender).

#include "realtime/HostTransport.h"
#include "realtime/PositionHistory.h"
#include "realtime/RtContext.h"
#include "realtime/RtTunables.h"
#include "realtime/SingleSenderCheck.h"
#include "realtime/SpinLock.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>

namespace ptx {

class RtTimer;

class PortContext final : public RtContext {
    static constexpr Tick kNotDispatched{INT32_MIN};

public:
    // [ui] Created active; `port` is where sendNow() goes.
    PortContext(const TempoMap& tempoMap, HostTransport& host, MidiSink& port, RtTimer& timer,
                const RtTunables& tunables = {});
    ~PortContext() override;

    // [any] Joins or leaves the timer's list (no thread is created or joined).
    // A stop off the timer thread waits until the timer has sent the
    // player's last note-offs (a period at most); it drops a posted request.
    void start() override;
    void stop() override;
    // [any]
    void locate(Tick position) noexcept override;
    void switchWriteBank() noexcept override;

    // [rt] Posted for the timer (see above). Wait-free.
    void requestStart(Tick position) noexcept override;
    void requestStop() noexcept override;
    void requestRestart(Tick position) noexcept override;
    bool transportPending() const noexcept override;

    // [rt] One timer period at clock time `now`.
    void timerTick(Millis now) noexcept;
    // [rt] The timer carries out the posted request. False when the context
    // lock was busy: the request stays for the next period.
    bool applyRequest() noexcept;

    // [rt] Every message of the context leaves here (one sender: see above).
    void sendAt(MidiMessage message, Millis at) noexcept override;

    // [any] The selected host port (0: none).
    void setPortHandle(std::int32_t handle) noexcept { portHandle_.store(handle, std::memory_order_relaxed); }
    std::int32_t portHandle() const noexcept { return portHandle_.load(std::memory_order_relaxed); }

    // [any] Bank indices (the read bank is -1 before the first start).
    int writeBank() const noexcept { return writeBank_.load(std::memory_order_relaxed); }
    int readBank() const noexcept { return readBank_.load(std::memory_order_relaxed); }

    // [any]
    Counters counters() const noexcept override;

private:
    struct Bank {
        EventQueue events;
        SideQueue sideEvents;
    };

    bool allocateBuffers(ContextCapacities capacities) override;
    void freeBuffers() override;
    EventQueue& writeEvents() noexcept override { return banks_[static_cast<std::size_t>(writeBank())].events; }
    SideQueue& writeSideEvents() noexcept override
    {
        return banks_[static_cast<std::size_t>(writeBank())].sideEvents;
    }
    Bank& readBankQueues() noexcept { return banks_[static_cast<std::size_t>(readBank())]; }

    void updatePosition(Millis now) noexcept;
    void dispatch() noexcept;
    void follow() noexcept;
    void deliverDue(Tick position) noexcept;
    Millis dueTime(Millis wake, Millis wakeMillis, Tick tick) const noexcept;
    void deliverDueSideEvents(Tick position) noexcept;
    void switchReadBank() noexcept;
    void finishDrain() noexcept;
    bool drainEvents() noexcept;
    void locateLocked(Tick position) noexcept;
    bool tryEmptyBanks() noexcept;
    bool startLocked() noexcept;
    void post(std::uint64_t bits, Tick position) noexcept;
    void handOverStop() noexcept;

    HostTransport& host_;
    RtTimer& timer_;
    const std::int32_t approxLimit_; // 1/24 quarter notes
    std::array<Bank, 3> banks_;
    std::atomic<int> writeBank_{0};
    std::atomic<int> readBank_{-1};
    std::atomic<std::int32_t> portHandle_{0};
    bool attached_ = false;

    RecursiveSpinLock lock_; // the context's critical section: dispatch, locate, start, stop
    // The posted request: flag bits above the 32-bit tick (see PortContext.cpp).
    std::atomic<std::uint64_t> request_{0};
    PortContext* nextPending_ = nullptr; // the timer's list of pending requests
    std::atomic<std::uint32_t> stopsHandedOver_{0};
    SingleSenderCheck sender_;
    friend class RtTimer;
    PositionHistory history_;
    bool hostPlaying_ = false;
    Millis lastWake_{0}; // of the last timer period that dispatched
    Tick lastDispatched_{kNotDispatched};
    bool followed_ = false;

    // A bank left by a jump back, emptied as far as its lock allowed; the
    // rest is finished at the next dispatch.
    struct Drain {
        int bank = -1;
        bool haveFirst = false;
        Tick first;     // tick of the first event removed
        Tick sentUpTo;  // last dispatched position when the jump was seen
    } drain_;
};

} // namespace ptx
