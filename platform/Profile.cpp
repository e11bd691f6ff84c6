/*
 * Parses, queries, edits and writes back the INI profile. sections_ keeps sections in file order
 * and each section keeps its entries in file order, while sectionIndex_ and each section's index
 * map lower-cased names to vector positions. Every insertion goes through put(), and remove()
 * renumbers the index after erasing. load() caps the bytes read and hands the text to parse(),
 * which applies the line and entry caps; text() writes names in the spelling first seen, and
 * save() passes that text to writeFileAtomically.
 */
#include "platform/Profile.h"

#include "platform/AtomicFile.h"
#include "platform/TextTrim.h"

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

// Names compare without regard to ASCII case.
std::string lowerCase(std::string_view s)
{
    std::string out(s);
    // Only ASCII A–Z are folded; other bytes, including UTF-8, must match exactly.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Carriage returns count as blanks, so files with CRLF line ends parse the same.
std::string_view trim(std::string_view s) noexcept { return trimmed(s, " \t\r"); }

std::optional<std::int64_t> parseInteger(std::string_view text) noexcept
{
    text = trim(text);
    // from_chars rejects a leading '+', so it is stripped here: "+12" gives 12, while "+-3" still
    // fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole trimmed text must be one number: "12px" fails because end stops before "px", an
    // empty text fails, and a value beyond int64 gives result_out_of_range.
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
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config.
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
        // Only a file that does not exist counts as empty; one that exists but cannot be opened
        // throws. The error_code keeps exists() from throwing.
        if (!std::filesystem::exists(path, ec))
            return Profile{};
        fail(path, "cannot open", errno);
    }
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad())
        fail(path, "cannot read", errno);
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The tail is cut back to the last line break only when the buffer filled and more bytes
    // remain, so a file of exactly kMaxFileBytes is kept whole.
    if (text.size() == kMaxFileBytes && in.peek() != std::char_traits<char>::eof()) {
        // Larger than any profile we write: the lines that fit are read, a
        // line cut in two is not.
        const std::size_t lastBreak = text.rfind('\n');
        text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    return parse(text);
}

Profile Profile::parse(std::string_view text)
{
    Profile profile;
    std::string current; // no section yet: lines are skipped
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view raw = text.substr(0, eol);
        // A last line without '\n' is taken whole, which empties text and ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Measured before trimming, so a long line is dropped even when it is mostly blanks.
        if (raw.size() > kMaxLineBytes)
            continue; // no setting is this long
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A '[' line without ']' leaves no current section, so entries are skipped until the
            // next valid header; in "[General] x" the text after ']' is ignored.
            inSection = close != std::string_view::npos;
            if (inSection)
                current = trim(line.substr(1, close - 1));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos || trim(line.substr(0, eq)).empty())
            continue;
        // Checked before put, so once kMaxEntries entries exist even an update to an existing key
        // stops parsing.
        if (profile.entryCount_ >= kMaxEntries)
            break;
        // A repeated key, in any case, overwrites the earlier value but keeps its first position
        // and spelling.
        profile.put(current, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return profile;
}

std::string Profile::text() const
{
    std::string out;
    for (const Section& section : sections_) {
        // Each section is written, even one whose entries were all removed, and is followed by a
        // blank line.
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
    const auto it = sectionIndex_.find(lowerCase(name));
    // The pointer stays valid only until sections_ next grows.
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const std::string* Profile::find(std::string_view section, std::string_view key) const
{
    if (const Section* s = findSection(section)) {
        const auto it = s->index.find(lowerCase(key));
        if (it != s->index.end())
            return &s->entries[it->second].value;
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
    // A value that parses as int64 but lies outside int32, such as 3000000000, gives the fallback
    // rather than a wrapped number.
    if (!n || *n < INT32_MIN || *n > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(*n);
}

std::int32_t Profile::tunable(const TunableInt& value) const
{
    const std::string* v = find(kUndocumented, value.key);
    const auto n = v ? parseInteger(*v) : std::nullopt;
    // Missing or unparsable values take value.defaultValue, and every result then goes through
    // value.clamp, where getInt would fall back instead.
    return value.clamp(n ? *n : value.defaultValue);
}

void Profile::setString(std::string_view section, std::string_view key, std::string_view value)
{
    // These checks keep text() output readable by parse(): a line break would split the entry, ']'
    // would end a header early, '=' in a key would move the split, and blanks at the ends of names
    // would be trimmed away on reading.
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
    const auto found = sectionIndex_.find(lowerCase(section));
    if (found == sectionIndex_.end())
        return false;
    Section& s = sections_[found->second];
    const auto it = s.index.find(lowerCase(key));
    if (it == s.index.end())
        return false;
    const std::size_t removed = it->second;
    // Erasing shifts later entries down by one, so each index above the removed position is
    // decremented: removing position 1 of 3 turns 2 into 1.
    s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(removed));
    s.index.erase(it);
    for (auto& [name, at] : s.index)
        if (at > removed)
            --at;
    --entryCount_;
    return true;
}

void Profile::put(std::string_view section, std::string_view key, std::string_view value)
{
    // try_emplace stores sections_.size() only for a new name, which is exactly the position
    // push_back is about to fill.
    auto [found, newSection] = sectionIndex_.try_emplace(lowerCase(section), sections_.size());
    if (newSection)
        sections_.push_back(Section{std::string(section), {}, {}});
    Section& s = sections_[found->second];
    auto [entry, newEntry] = s.index.try_emplace(lowerCase(key), s.entries.size());
    if (!newEntry) {
        // An update replaces only the value; the stored key spelling and entryCount_ stay.
        s.entries[entry->second].value = value;
        return;
    }
    s.entries.push_back(Entry{std::string(key), std::string(value)});
    ++entryCount_;
}

} // namespace ptx
