// The INI profile: reading hostile text, clamped "Undocumented" numbers,
// atomic saving, and where the file lives.

#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace ptx;
namespace fs = std::filesystem;

namespace {

// Deletes any folder left by an earlier run without creating it again.
fs::path freshFolder(const char* name)
{
    const fs::path dir = fs::path(PTX_TEST_TMP) / name;
    fs::remove_all(dir);
    return dir;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Remembers the current value of the variable, then sets it, or unsets it when value is null.
    ScopedEnv(const char* name, const char* value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // On leaving the scope, puts back the remembered value, or unsets the variable if none was
    // remembered.
    ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

private:
    // Only the caller's pointer is kept, so the name string has to outlive the object; the tests
    // pass string literals.
    const char* name_;
    std::string old_;
};

// The tunable MMEBufSizeIn in the Undocumented section: 5000 when missing or unreadable, otherwise
// held between 2 and 200000, as the clamping test shows.
constexpr TunableInt kQueue{"MMEBufSizeIn", 5000, 2, 200000};

} // namespace

TEST(Profile, ReadsSectionsKeysAndValuesForgivingly)
{
    // The text mixes a key before any section, a comment, CRLF line endings, a padded key and
    // value, a line with no '=', a line with no key, and a header with no closing bracket.
    const Profile p = Profile::parse("orphan=1\n"
                                     "; a comment\n"
                                     "[General]\r\n"
                                     "  Name = Velmorin Demo  \r\n"
                                     "Count=42\n"
                                     "no equals sign\n"
                                     "=no key\n"
                                     "[undocumented]\n"
                                     "HostNames=cubase.exe;plektora-host\n"
                                     "Count=7\n"
                                     "[Broken\n"
                                     "Lost=1\n");
    EXPECT_EQ(p.getString("General", "name", "-"), "Velmorin Demo"); // names ignore case, values are trimmed
    EXPECT_EQ(p.getInt("GENERAL", "Count", -1), 42);
    EXPECT_EQ(p.getString("Undocumented", "HostNames"), "cubase.exe;plektora-host");
    EXPECT_EQ(p.getInt("General", "Missing", -1), -1);
    EXPECT_FALSE(p.getString("", "orphan")); // a key outside any section is skipped
    // "[Broken" has no closing bracket, so it starts no section, and "Lost" belongs to no section
    // at all.
    EXPECT_FALSE(p.getString("Broken", "Lost"));
    EXPECT_EQ(p.getInt("Undocumented", "Lost", -1), -1); // nor does it land in the section before
}

TEST(Profile, NumbersThatDoNotParseGiveTheDefault)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Only whole decimal int32 text parses, with an optional sign and surrounding spaces. Trailing
    // letters, empty text, hex, and 2147483648 (one more than INT32_MAX) all give the default 99,
    // while -2147483648 is exactly INT32_MIN.
    for (const Case c : {Case{"12", 12}, {"-3", -3}, {"+4", 4}, {" 5 ", 5}, {"12abc", 99}, {"", 99},
                         {"0x10", 99}, {"2147483648", 99}, {"-2147483648", INT32_MIN}}) {
        const Profile p = Profile::parse(std::string("[General]\nN=") + c.text + "\n");
        EXPECT_EQ(p.getInt("General", "N", 99), c.expected) << '"' << c.text << '"';
    }
}

TEST(Profile, UndocumentedNumbersAreClampedWhenRead)
{
    struct Case {
        const char* line;
        int expected;
    };
    // A missing key gives the default 5000. 0 and -7 are raised to 2. 99999999999 is too big for
    // int32 yet still becomes the maximum 200000 rather than the default. "lots" does not parse,
    // so it gives the default.
    for (const Case c : {Case{"", 5000}, {"MMEBufSizeIn=300", 300}, {"MMEBufSizeIn=0", 2}, {"MMEBufSizeIn=-7", 2},
                         {"MMEBufSizeIn=99999999999", 200000}, {"MMEBufSizeIn=lots", 5000}}) {
        const Profile p = Profile::parse(std::string("[Undocumented]\n") + c.line + "\n");
        EXPECT_EQ(p.tunable(kQueue), c.expected) << c.line;
    }
}

TEST(Profile, SavesAtomicallyAndReadsBack)
{
    const fs::path dir = freshFolder("profile_save");
    // Two folder levels that save has to create.
    const fs::path path = dir / "Velmorin" / "Plektora" / "profile.ini"; // folders are made
    Profile p;
    p.setString("General", "Name", "x=y");
    p.setInt("Undocumented", "MMEBufSizeIn", 300);
    // Key and section lookup ignore case, so this overwrites the "x=y" set two lines up; reading
    // back gives 5.
    p.setInt("general", "NAME", 5); // same key, other case: replaced in place
    p.save(path);

    const Profile back = Profile::load(path);
    EXPECT_EQ(back.getInt("General", "Name", 0), 5);
    EXPECT_EQ(back.tunable(kQueue), 300);
    // Loading the saved file and turning it back into text gives the same text, so save and parse
    // agree for this content.
    EXPECT_EQ(back.text(), p.text());
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}), 1)
        << "a temporary file was left behind";
    // remove returns true only if the key existed; the second call finds nothing to remove.
    EXPECT_TRUE(p.remove("General", "name"));
    EXPECT_FALSE(p.remove("General", "name"));
}

TEST(Profile, AFailedSaveLeavesTheOldFileAlone)
{
    const fs::path dir = freshFolder("profile_fail");
    fs::create_directories(dir / "profile.ini"); // a folder where the file should go
    Profile p;
    p.setInt("General", "A", 1);
    // The target is a folder, so save has to throw and leave that folder, and nothing else, in
    // place.
    EXPECT_THROW(p.save(dir / "profile.ini"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(dir / "profile.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST(Profile, MissingFileIsEmptyAndHugeFileIsCut)
{
    const fs::path dir = freshFolder("profile_load");
    EXPECT_EQ(Profile::load(dir / "none.ini").text(), "");

    fs::create_directories(dir);
    {
        std::ofstream out(dir / "huge.ini", std::ios::binary);
        // The filler alone is kMaxFileBytes long, so the second [General] block lies past the cap
        // and "Late" is never read.
        out << "[General]\nFirst=1\n" << std::string(Profile::kMaxFileBytes, 'x') << "\n[General]\nLate=1\n";
    }
    const Profile p = Profile::load(dir / "huge.ini");
    EXPECT_EQ(p.getInt("General", "First", 0), 1);
    EXPECT_EQ(p.getInt("General", "Late", 0), 0);

    // The line the cap cuts in two is not read as a shorter value.
    {
        std::ofstream out(dir / "cut.ini", std::ios::binary);
        const std::string head = "[General]\n";
        // The filler is sized so the cap falls inside the last line: head, filler and newline take
        // kMaxFileBytes - 7 bytes, so only "Cut=123" fits. That unfinished line must be dropped
        // rather than read as 123.
        out << head << std::string(Profile::kMaxFileBytes - head.size() - 8, ';') << "\nCut=123456789\n";
    }
    EXPECT_EQ(Profile::load(dir / "cut.ini").getInt("General", "Cut", -1), -1);
}

TEST(Profile, OverlongLinesAndEntriesPastTheCapAreSkipped)
{
    // The value alone is kMaxLineBytes long, so the Long line is over the limit and dropped, while
    // the next line still parses.
    std::string text = "[General]\nLong=" + std::string(Profile::kMaxLineBytes, '7') + "\nShort=7\n";
    // Short is one entry, and kMaxEntries more keys come after it, so k0 through k(kMaxEntries-2)
    // fill the cap and the last key is the one past it.
    for (std::size_t i = 0; i < Profile::kMaxEntries; ++i)
        text += "k" + std::to_string(i) + "=1\n";
    const Profile p = Profile::parse(text);
    EXPECT_EQ(p.getString("General", "Long"), std::nullopt);
    EXPECT_EQ(p.getInt("general", "SHORT", 0), 7);
    EXPECT_EQ(p.getInt("General", "k" + std::to_string(Profile::kMaxEntries - 2), 0), 1);
    EXPECT_EQ(p.getInt("General", "k" + std::to_string(Profile::kMaxEntries - 1), 0), 0) << "one past the cap";
}

TEST(Profile, RemovingKeepsTheOtherKeysAndTheirOrder)
{
    Profile p = Profile::parse("[A]\nx=1\ny=2\nz=3\n[b]\nx=4\n");
    EXPECT_TRUE(p.remove("a", "X"));
    EXPECT_FALSE(p.remove("A", "x"));
    p.setInt("B", "W", 5);
    EXPECT_EQ(p.getInt("A", "z", 0), 3);
    // Each section is written as its header, then its keys in order, then an empty line. The
    // removed x is gone, W comes after x in "b", and the section keeps the case it was first
    // written with.
    EXPECT_EQ(p.text(), "[A]\ny=2\nz=3\n\n[b]\nx=4\nW=5\n\n");
}

TEST(Profile, RefusesWhatCannotBeStored)
{
    Profile p;
    // A newline in a value, '=' in a key, ']' in a section name, and an empty section name would
    // each break the line format, so each one throws and nothing is stored.
    EXPECT_THROW(p.setString("General", "Key", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(p.setString("General", "a=b", "v"), std::invalid_argument);
    EXPECT_THROW(p.setString("Gen]eral", "Key", "v"), std::invalid_argument);
    EXPECT_THROW(p.setString("", "Key", "v"), std::invalid_argument);
    EXPECT_EQ(p.text(), "");
}

TEST(Profile, LivesUnderTheConfigFolder)
{
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(Profile::defaultPath(), fs::path("/cfg/Velmorin/Plektora/profile.ini"));
    }
    ScopedEnv home("HOME", "/home/u");
    // An unset or relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME plus
    // ".config".
    for (const char* xdg : {static_cast<const char*>(nullptr), "relative/path"}) {
        ScopedEnv unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(Profile::defaultPath(), fs::path("/home/u/.config/Velmorin/Plektora/profile.ini"));
    }
}
