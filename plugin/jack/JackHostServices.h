#pragma once
// JackHostServices: host services from a JACK server when the hosting
// program exports none — the JACK transport as the host transport (position
// from BBT when a timebase master gives it, else from the frame at 120 bpm),
// a periodic task from a timer thread that also turns transport changes
// into client events, and MIDI output ports of our own JACK client.
//
// detectHostServices() picks the backend for a process: the exports of the
// hosting program, else a running JACK server, else none (null: the link
// then runs inactive).

#include "plugin/hostlink/HostServices.h"
#include "plugin/jack/JackMidiPort.h"

#include <atomic>
#include <memory>
#include <thread>

namespace ptx {

class JackHostServices final : public HostServices {
public:
    // [ui] Null when no JACK server runs.
    static std::unique_ptr<JackHostServices> open(const std::string& clientName, const std::string& server = {});
    ~JackHostServices() override;

    Kind kind() const noexcept override { return Kind::Jack; }               // [any]
    bool connect(HostEvents& events, std::int32_t ticksPerQuarter) override; // [ui]
    void disconnect() noexcept override;                                     // [ui]
    HostTime time() const noexcept override;                                 // [rt]
    HostTempoList tempoList() const override;                                // [any]
    void stopTransport() override;                                           // [ui]
    void startTransport() override;                                          // [ui]
    void moveTransport(std::int32_t ticks) override;                         // [ui]
    std::vector<HostPort> ports() override;                                  // [ui]
    MidiPort& port(std::intptr_t handle) noexcept override;                  // [ui]

    // MIDI output ports offered to the instances.
    static constexpr int kPortCount = 4;
    // Period of the task thread.
    static constexpr int kTaskPeriodMs = 5;
    // JACK ticks per quarter: the host resolution the link works in.
    static constexpr std::int32_t kTicksPerQuarter = 1920;

private:
    explicit JackHostServices(std::unique_ptr<JackSession> session);
    void runTask(HostEvents& events);
    std::int32_t ticksPerSecondTimes1000(std::int32_t tempo) const noexcept;

    std::unique_ptr<JackSession> session_;
    std::thread task_;
    std::atomic<bool> running_{false};
};

// [ui] Exports, then JACK, then null (inactive).
std::unique_ptr<HostServices> detectHostServices();

} // namespace ptx
