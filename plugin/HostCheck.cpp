#include "plugin/HostCheck.h"

#include "platform/Profile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace ptx {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) noexcept
{
    if (suffix.size() > text.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

} // namespace

std::vector<std::string> splitHostNames(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        std::size_t end = std::min(list.find(';'), list.size());
        if (std::string_view name = trimmed(list.substr(0, end)); !name.empty())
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

bool hostAccepted(std::string_view path, std::span<const std::string> names) noexcept
{
    return std::any_of(names.begin(), names.end(),
                       [path](const std::string& name) { return endsWithNoCase(path, name); });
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
