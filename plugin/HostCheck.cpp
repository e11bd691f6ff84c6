#include "plugin/HostCheck.h"

#include "platform/Profile.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace ptx {

namespace {


bool sameNoCase(char a, char b) noexcept
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

std::string_view fileNameOf(std::string_view path) noexcept
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<std::string> splitHostNames(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        std::size_t end = std::min(list.find(';'), list.size());
        if (std::string_view name = trimmed(list.substr(0, end), " \t\r\n"); !name.empty())
            names.emplace_back(name);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

std::vector<std::string> acceptedHostNames(const Profile& profile)
{
    std::vector<std::string> names =
        splitHostNames(profile.getString(Profile::kUndocumented, kHostNamesKey, kDefaultHostNames));
    return names.empty() ? splitHostNames(kDefaultHostNames) : names;
}

bool globMatches(std::string_view pattern, std::string_view text) noexcept
{
    // Iterative matching with one backtrack point (the last '*'): linear in
    // practice, never exponential, whatever the profile holds.
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '?' ? text[t] != '/' : sameNoCase(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos && text[starT] != '/') {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool hostAccepted(std::string_view path, std::span<const std::string> names) noexcept
{
    const std::string_view file = fileNameOf(path);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        if (globMatches(name, file))
            return true;
        // A suffix of the full path: only suffixes that start inside the
        // file name or at a folder can match a pattern without '/', but a
        // pattern may name folders too ("lib/ardour7/luasession").
        for (std::size_t start = path.size(); start-- > 0;)
            if (globMatches(name, path.substr(start)))
                return true;
        return false;
    });
}

std::string refusedHostText(std::string_view path, std::string_view profilePath)
{
    const std::string_view file = fileNameOf(path);
    return "Plektora: refused to start in \"" + std::string(file.empty() ? "(unknown program)" : file) + "\" (" +
           std::string(path) + "); to accept it, add its name or a pattern such as \"" + std::string(file) +
           "\" to HostNames in the [Undocumented] section of " + std::string(profilePath) +
           " (a ';'-separated list replacing the default " + std::string(kDefaultHostNames) + ")";
}

std::string hostExecutablePath()
{
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    // A host replaced on disk while running (a package upgrade) still counts
    // by its name: the kernel appends this marker to the link.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return error ? std::string() : path;
}

} // namespace ptx
