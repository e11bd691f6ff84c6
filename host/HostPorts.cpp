/*
 * Keeps one MIDI device record and one entry per port for the plug-in's IOM enumeration, together
 * with the owned ports that MOSM and MOTM send through. add appends an entry and a port together,
 * so entries_[i] and ports_[i] share handle i + 1 and the device's port count follows them.
 */
#include "host/HostPorts.h"

#include <cstring>

namespace ptx::host {

namespace {

template <std::size_t N>
void copyName(char (&to)[N], const std::string& from)
{
    std::memset(to, 0, N);
    // Copies at most N - 1 bytes, so longer names are cut short and the zeroed last byte stays a
    // terminator.
    std::memcpy(to, from.data(), std::min(from.size(), N - 1));
}

} // namespace

HostPorts::HostPorts()
{
    copyName(device_.name, kDeviceName);
}

void HostPorts::add(std::unique_ptr<HostMidiPort> port)
{
    PtxPortEntry entry{};
    // Handles are position + 1, so the first port is 1 and 0 is never used.
    entry.handle = static_cast<std::intptr_t>(ports_.size() + 1);
    copyName(entry.name, port->name());
    entries_.push_back(entry);
    ports_.push_back(std::move(port));
    device_.portCount = static_cast<std::int32_t>(ports_.size());
}

std::intptr_t HostPorts::device(bool first) noexcept
{
    // One device: the first call of an enumeration gets it, the next ends it.
    if (first)
        deviceTaken_ = false;
    if (deviceTaken_)
        return 0;
    deviceTaken_ = true;
    return reinterpret_cast<std::intptr_t>(&device_);
}

std::intptr_t HostPorts::portEntry(std::intptr_t device, std::intptr_t index) const noexcept
{
    // The device must be the exact address that device() handed out; any other value gets 0.
    if (device != reinterpret_cast<std::intptr_t>(&device_) || index < 0 ||
        static_cast<std::size_t>(index) >= entries_.size())
        return 0;
    return reinterpret_cast<std::intptr_t>(&entries_[static_cast<std::size_t>(index)]);
}

std::int32_t HostPorts::send(std::intptr_t handle, std::uint32_t message, std::int64_t dueMicros) noexcept
{
    // Handles of 0 or less, or above the port count, are refused; handle 3 maps to ports_[2].
    if (handle <= 0 || static_cast<std::size_t>(handle) > ports_.size())
        return 1;
    return ports_[static_cast<std::size_t>(handle - 1)]->send(message, dueMicros) ? 0 : 1;
}

} // namespace ptx::host
