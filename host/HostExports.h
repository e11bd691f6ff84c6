#pragma once
// HostExports: the host's real-time services as the plug-in finds them —
// the C functions IOM, MEM, TM, MOSM and MOTM exported from the plektora-host
// executable (linked with ENABLE_EXPORTS, so the plug-in's
// dlsym(RTLD_DEFAULT, "TM") reaches them). Their meaning is the C ABI of
// plugin/hostlink/HostRecords.h; here they only route each call to the
// transport, the task thread or the port list of the running session.
//
// Until a session installs its parts every call answers "refused" (a
// negative id, a null record, no device), which the plug-in treats as a
// host without real-time services.

#include "plugin/hostlink/HostRecords.h"

namespace ptx::host {

class HostPorts;
class HostTaskThread;
class HostTransport;

struct ExportTargets {
    HostTransport* transport = nullptr;
    HostTaskThread* task = nullptr;
    HostPorts* ports = nullptr;
};

// [ui] What the exports answer from now on. Install before the plug-in
// loads; clear (install {}) only after it was closed.
void installExportTargets(const ExportTargets& targets) noexcept;

} // namespace ptx::host

extern "C" {
__attribute__((visibility("default"))) std::intptr_t IOM(std::int32_t op, std::intptr_t a, std::intptr_t b,
                                                         std::intptr_t c);
__attribute__((visibility("default"))) std::intptr_t MEM(std::int32_t op, std::intptr_t a, std::intptr_t b,
                                                         std::intptr_t c);
__attribute__((visibility("default"))) std::intptr_t TM(std::int32_t op, std::intptr_t a, std::intptr_t b,
                                                        std::intptr_t c);
__attribute__((visibility("default"))) std::int32_t MOSM(std::intptr_t port, std::uint32_t message);
__attribute__((visibility("default"))) std::int32_t MOTM(std::intptr_t port, std::uint32_t message,
                                                         std::int64_t dueMicros);
}
