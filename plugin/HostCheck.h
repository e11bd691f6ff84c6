#pragma once
// The host check: the plug-in only starts inside hosts the user has accepted.
// The accepted names are the profile's "Undocumented/HostNames" list (';'
// separated glob patterns: '*' any run of characters, '?' one, never a '/';
// without regard to ASCII case). A pattern accepts the host when it matches
// the file name of the host's executable (from /proc/self/exe) or a suffix
// of its full path ("cubase.exe" accepts "MyCubase.exe"). The default list
// names the Linux hosts known to load VST 2 instruments and take their MIDI.
// A refused host gets the message below and a null effect from the entry
// point; stderr and the log say which program was refused and where to add
// it. Users add their own host to the list (see the README).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class Profile;

inline constexpr std::string_view kHostNamesKey = "HostNames";
inline constexpr std::string_view kDefaultHostNames =
    "cubase.exe;plektora-host;"
    "ardour*;hardour*;luasession;ardour*-lua;ardour-vst-scanner;" // Ardour, headless, Lua, scanner
    "qtractor*;muse*;reaper;bitwig*;carla*;zrythm*";
inline constexpr std::string_view kWrongHostMessage = "Sorry, Plektora requires Cubase to run properly!";

// [any] The names of a ';' list, trimmed, empty entries dropped.
std::vector<std::string> splitHostNames(std::string_view list);
// [ui] The profile's list; the default when the key is missing or names nothing
// (an empty list would lock every host out, including the reference host).
std::vector<std::string> acceptedHostNames(const Profile& profile);
// [any] Whether `pattern` matches all of `text`: '*' any run, '?' one
// character, neither matching '/'; ASCII case ignored.
bool globMatches(std::string_view pattern, std::string_view text) noexcept;
// [any] True when one of `names` matches the file name of `path` or a
// suffix of it.
bool hostAccepted(std::string_view path, std::span<const std::string> names) noexcept;
// [any] What stderr and the log say about a refused host.
std::string refusedHostText(std::string_view path, std::string_view profilePath);
// [any] The running executable's full path; empty when it cannot be read.
std::string hostExecutablePath();

} // namespace ptx
