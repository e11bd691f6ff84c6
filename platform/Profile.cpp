#include "platform/Profile.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace ptx {

namespace {

bool equalNoCase(std::string_view a, std::string_view b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view trim(std::string_view s) noexcept
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<std::int64_t> parseInteger(std::string_view text) noexcept
{
    text = trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

bool hasLineBreak(std::string_view s) noexcept
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

[[noreturn]] void fail(const std::filesystem::path& path, const char* what, int error)
{
    throw std::runtime_error("profile " + path.string() + ": " + what + ": " + std::strerror(error));
}

} // namespace

std::filesystem::path Profile::defaultPath()
{
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        base = std::filesystem::path(home) / ".config";
    else
        base = "/tmp"; // no home at all: a daemon-like environment
    return base / "Velmorin" / "Plektora" / "profile.ini";
}

Profile Profile::load(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return Profile{};
        fail(path, "cannot open", errno);
    }
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad())
        fail(path, "cannot read", errno);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse(text);
}

Profile Profile::parse(std::string_view text)
{
    Profile profile;
    std::string current; // no section yet: lines are skipped
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            inSection = close != std::string_view::npos;
            if (inSection)
                current = trim(line.substr(1, close - 1));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos || trim(line.substr(0, eq)).empty())
            continue;
        profile.put(current, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return profile;
}

std::string Profile::text() const
{
    std::string out;
    for (const Section& section : sections_) {
        out += '[' + section.name + "]\n";
        for (const Entry& e : section.entries)
            out += e.key + '=' + e.value + '\n';
        out += '\n';
    }
    return out;
}

void Profile::save(const std::filesystem::path& path) const
{
    const std::string content = text();
    writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

const Profile::Section* Profile::findSection(std::string_view name) const
{
    for (const Section& s : sections_) {
        if (equalNoCase(s.name, name))
            return &s;
    }
    return nullptr;
}

const std::string* Profile::find(std::string_view section, std::string_view key) const
{
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (equalNoCase(e.key, key))
                return &e.value;
        }
    }
    return nullptr;
}

std::optional<std::string> Profile::getString(std::string_view section, std::string_view key) const
{
    if (const std::string* v = find(section, key))
        return *v;
    return std::nullopt;
}

std::string Profile::getString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const std::string* v = find(section, key);
    return v ? *v : std::string(fallback);
}

std::int32_t Profile::getInt(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const std::string* v = find(section, key);
    const auto n = v ? parseInteger(*v) : std::nullopt;
    if (!n || *n < INT32_MIN || *n > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(*n);
}

std::int32_t Profile::tunable(const TunableInt& value) const
{
    const std::string* v = find(kUndocumented, value.key);
    const auto n = v ? parseInteger(*v) : std::nullopt;
    return value.clamp(n ? *n : value.defaultValue);
}

void Profile::setString(std::string_view section, std::string_view key, std::string_view value)
{
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)
        || section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos
        || trim(key) != key || trim(section) != section)
        throw std::invalid_argument("profile: name or value cannot be stored: [" + std::string(section) + "] "
                                    + std::string(key));
    put(section, key, trim(value));
}

void Profile::setInt(std::string_view section, std::string_view key, std::int32_t value)
{
    setString(section, key, std::to_string(value));
}

bool Profile::remove(std::string_view section, std::string_view key)
{
    for (Section& s : sections_) {
        if (!equalNoCase(s.name, section))
            continue;
        const auto it = std::find_if(s.entries.begin(), s.entries.end(),
                                     [&](const Entry& e) { return equalNoCase(e.key, key); });
        if (it == s.entries.end())
            return false;
        s.entries.erase(it);
        return true;
    }
    return false;
}

void Profile::put(std::string_view section, std::string_view key, std::string_view value)
{
    auto s = std::find_if(sections_.begin(), sections_.end(),
                          [&](const Section& x) { return equalNoCase(x.name, section); });
    if (s == sections_.end())
        s = sections_.insert(sections_.end(), Section{std::string(section), {}});
    for (Entry& e : s->entries) {
        if (equalNoCase(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s->entries.push_back(Entry{std::string(key), std::string(value)});
}

} // namespace ptx
