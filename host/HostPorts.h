#pragma once
// HostPorts: the reference host's MIDI outputs as the plug-in enumerates
// them through IOM — one device, "plektora-host", whose ports are the ones
// the command line asked for (the recorder with --record, the JACK port
// with --jack), in that order — and the send path behind MOSM and MOTM.
//
// The list is built before the plug-in loads and never changes after, so
// MOSM (the plug-in's timer thread) finds a port by handle without a lock.
// Handles are the port's position + 1: 0 stays "no port".

#include "plugin/hostlink/HostRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ptx::host {

class HostMidiPort {
public:
    virtual ~HostMidiPort() = default;
    // [any]
    virtual const std::string& name() const noexcept = 0;
    // [rt] One short message (status | data1 << 8 | data2 << 16), due at
    // `dueMicros` on the host clock (kNow: when it arrives); false when the
    // port could not take it (counted by the port).
    virtual bool send(std::uint32_t message, std::int64_t dueMicros) noexcept = 0;
    static constexpr std::int64_t kNow = 0;
    // [any] Messages refused so far.
    virtual std::uint64_t dropped() const noexcept = 0;
};

class HostPorts {
public:
    HostPorts();

    // [ui] Before the plug-in loads.
    void add(std::unique_ptr<HostMidiPort> port);

    // [ui] IOM 22: the first device (`first`) or the next one; 0 when none.
    std::intptr_t device(bool first) noexcept;
    // [ui] IOM 28: the entry of port `index` of `device`; 0 when out of range.
    std::intptr_t portEntry(std::intptr_t device, std::intptr_t index) const noexcept;
    // [rt] MOSM and MOTM: 0 when sent, 1 for an unknown handle or a refused
    // message.
    std::int32_t send(std::intptr_t handle, std::uint32_t message, std::int64_t dueMicros) noexcept;

    // [any]
    std::size_t size() const noexcept { return ports_.size(); }
    HostMidiPort& port(std::size_t index) const { return *ports_.at(index); }

    static constexpr const char* kDeviceName = "plektora-host";

private:
    PtxMidiDevice device_{};
    std::vector<std::unique_ptr<HostMidiPort>> ports_;
    std::vector<PtxPortEntry> entries_;
    bool deviceTaken_ = false; // the enumeration position of IOM 22
};

} // namespace ptx::host
