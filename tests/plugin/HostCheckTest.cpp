/*
 * Checks which host program paths pass the host check. splitHostNames breaks a name list into
 * patterns, and globMatches compares one pattern with some text. hostAccepted tests the patterns
 * against the end of a path. acceptedHostNames reads the list from the profile and falls back to
 * the built-in list. refusedHostText builds the message shown when a host is refused.
 */
#include "plugin/HostCheck.h"

#include "platform/Profile.h"

#include <gtest/gtest.h>

namespace ptx {
namespace {

TEST(HostCheck, PathMustEndInAnAcceptedNameIgnoringCase)
{
    const std::vector<std::string> names = splitHostNames(kDefaultHostNames);
    struct Row {
        const char* path;
        bool accepted;
    };
    // A path passes when it ends in an accepted name, ignoring case. Extra characters before the
    // name are fine, but characters after it fail, and so does a path shorter than the name.
    const Row rows[] = {
        {"/opt/steinberg/cubase.exe", true},
        {"/home/u/MyCubase.exe", true},
        {"C:/Programs/CUBASE.EXE", true},
        {"/usr/bin/plektora-host", true},
        {"/usr/bin/cubase32.exe", false},
        {"/usr/bin/cubase.exe.bak", false},
        {"/usr/bin/plektora-hostx", false},
        {"base.exe", false},
        {"", false},
        // The Linux hosts of the default list, as their packages install them.
        {"/usr/lib/ardour7/ardour-7.3.0~ds0", true},
        {"/usr/lib/ardour7/hardour-7.3.0~ds0", true},
        {"/usr/lib/ardour7/luasession", true},
        {"/usr/lib/ardour8/ardour8-lua", true},
        {"/usr/lib/ardour7/ardour-vst-scanner", true},
        {"/usr/bin/qtractor", true},
        {"/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan", true},
        {"/usr/bin/MusE", true},
        {"/opt/REAPER/reaper", true},
        {"/opt/bitwig-studio/bitwig-studio", true},
        {"/usr/bin/carla-discovery-native", true},
        {"/usr/bin/zrythm", true},
        // '*' stays inside the file name: a folder named after a host is no host.
        {"/usr/lib/ardour7/sanityCheck", false},
        {"/opt/bitwig-studio/bin/other", false},
        {"/usr/bin/audacity", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hostAccepted(row.path, names), row.accepted) << row.path;
    // An empty list of names accepts no path at all.
    EXPECT_FALSE(hostAccepted("/usr/bin/cubase.exe", {}));
}

TEST(HostCheck, GlobPatterns)
{
    struct Row {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // '*' matches any run of characters that contains no '/', and '?' matches exactly one
    // character. The pattern has to cover the whole text.
    const Row rows[] = {
        {"ardour*", "ardour-7.3.0~ds0", true},
        {"ardour*", "Ardour", true},          // case ignored
        {"ardour*-lua", "ardour7-lua", true},
        {"ardour*-lua", "ardour7-lua2", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "", true},
        {"*", "lib/x", false},                // never across a '/'
        {"lib/*/luasession", "lib/ardour7/luasession", true},
        {"**a*b*c**", "xxaxxbxxcxx", true},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}, // no blow-up
        {"", "", true},
        {"", "x", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(globMatches(row.pattern, row.text), row.matches) << row.pattern << " / " << row.text;
}

TEST(HostCheck, RefusalNamesTheProgramAndWhereToAcceptIt)
{
    const std::string text = refusedHostText("/opt/daw/bin/my-daw", "/home/u/.config/Velmorin/Plektora/profile.ini");
    // The refusal text has to quote the program's file name, name the HostNames key, and give the
    // path of the profile.
    for (const char* part : {"\"my-daw\"", "HostNames", "/home/u/.config/Velmorin/Plektora/profile.ini"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST(HostCheck, AcceptedNamesComeFromTheProfile)
{
    struct Row {
        const char* profile;
        std::vector<std::string> names;
    };
    // Entries in the profile are trimmed and empty ones are dropped. Section and key names ignore
    // case. A list with no names left uses the built-in list.
    const Row rows[] = {
        {"", splitHostNames(kDefaultHostNames)},
        {"[Undocumented]\nHostNames=ardour-vst-scanner; qtractor_plugin_scan ;;\n",
         {"ardour-vst-scanner", "qtractor_plugin_scan"}},
        {"[undocumented]\nhostnames=my-daw\n", {"my-daw"}},
        {"[Undocumented]\nHostNames= ; \n", splitHostNames(kDefaultHostNames)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(acceptedHostNames(Profile::parse(row.profile)), row.names) << row.profile;
}

TEST(HostCheck, ExecutablePathIsThisProgram)
{
    // Inside the test binary, the host program is the test program itself.
    EXPECT_TRUE(hostExecutablePath().ends_with("/plugin_tests"));
}

} // namespace
} // namespace ptx
