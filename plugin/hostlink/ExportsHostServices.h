#pragma once
// ExportsHostServices: the host's real-time services answered by functions
// the hosting executable exports (IOM, MEM, TM, MOSM, MOTM — HostRecords.h). The
// reference host and test hosts provide them; dlsym finds them in the
// process. The services register one client and one task per connect and
// translate the host's callbacks into HostEvents.

#include "plugin/hostlink/HostRecords.h"
#include "plugin/hostlink/HostServices.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ptx {

struct HostExports {
    PtxHostServiceFn iom = nullptr;
    PtxHostServiceFn mem = nullptr;
    PtxHostServiceFn tm = nullptr;
    PtxMidiOutShortMsgFn mosm = nullptr; // optional: without it (and MOTM) ports send nothing
    PtxMidiOutTimedMsgFn motm = nullptr; // optional: preferred over MOSM when present

    bool complete() const noexcept { return iom && mem && tm; }
};

// [ui] The exports of the running process (dlsym(RTLD_DEFAULT, ...)).
HostExports findHostExports() noexcept;

class ExportsHostServices final : public HostServices {
public:
    // [ui] Null when an export is missing or the host has no time record.
    static std::unique_ptr<ExportsHostServices> create(const HostExports& exports);
    ~ExportsHostServices() override;

    Kind kind() const noexcept override { return Kind::Exports; } // [any]
    bool connect(HostEvents& events, std::int32_t ticksPerQuarter) override; // [ui]
    void disconnect() noexcept override;                                      // [ui]
    HostTime time() const noexcept override;                                  // [rt]
    HostTempoList tempoList() const override;                                 // [any]
    void stopTransport() override;                                            // [ui]
    void startTransport() override;                                           // [ui]
    void moveTransport(std::int32_t ticks) override;                          // [ui]
    std::vector<HostPort> ports() override;                                   // [ui]
    MidiPort& port(std::intptr_t handle) noexcept override;                   // [ui]

    // Devices and ports per device read at most (a host that never
    // answers 0 must not loop the output list forever).
    static constexpr int kMaxDevices = 256;
    static constexpr int kMaxPortsPerDevice = 256;

private:
    class Port;

    ExportsHostServices(const HostExports& exports, const PtxTimeRecord* record);

    static void onClientEvent(void* context, std::int32_t type, std::intptr_t a, std::intptr_t b);
    static void onTick(void* context);
    static void onLocate(void* context);
    static void onRefresh(void* context);
    void addPort(const PtxPortEntry& entry);

    HostExports exports_;
    const PtxTimeRecord* record_;
    HostEvents* events_ = nullptr;
    HostTempoList eventList_; // the last event's list, read on the host's thread into a reserved buffer
    PtxClientBlock client_{};
    PtxTaskBlock task_{};
    std::intptr_t clientId_ = -1;
    std::intptr_t taskId_ = -1;

    std::mutex portsLock_;
    std::vector<std::unique_ptr<Port>> ports_; // only grows: contexts keep references
};

} // namespace ptx
