#pragma once
// The host check: the plug-in only starts inside hosts the user has accepted.
// The accepted names are the profile's "Undocumented/HostNames" list (';'
// separated); the host's executable path (from /proc/self/exe) must end in one
// of them, compared without regard to case. A refused host gets the message
// below and a null effect from the entry point. Users add their own host to
// the list (see the README).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class Profile;

inline constexpr std::string_view kHostNamesKey = "HostNames";
inline constexpr std::string_view kDefaultHostNames = "cubase.exe;plektora-host";
inline constexpr std::string_view kWrongHostMessage = "Sorry, Plektora requires Cubase to run properly!";

// [any] The names of a ';' list, trimmed, empty entries dropped.
std::vector<std::string> splitHostNames(std::string_view list);
// [ui] The profile's list; the default when the key is missing or names nothing
// (an empty list would lock every host out, including the reference host).
std::vector<std::string> acceptedHostNames(const Profile& profile);
// [any] True when `path` ends in one of `names`, without regard to ASCII case.
bool hostAccepted(std::string_view path, std::span<const std::string> names) noexcept;
// [any] The running executable's full path; empty when it cannot be read.
std::string hostExecutablePath();

} // namespace ptx
