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
    };
    for (const Row& row : rows)
        EXPECT_EQ(hostAccepted(row.path, names), row.accepted) << row.path;
    EXPECT_FALSE(hostAccepted("/usr/bin/cubase.exe", {}));
}

TEST(HostCheck, AcceptedNamesComeFromTheProfile)
{
    struct Row {
        const char* profile;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"", {"cubase.exe", "plektora-host"}},
        {"[Undocumented]\nHostNames=ardour-vst-scanner; qtractor_plugin_scan ;;\n",
         {"ardour-vst-scanner", "qtractor_plugin_scan"}},
        {"[undocumented]\nhostnames=my-daw\n", {"my-daw"}},
        {"[Undocumented]\nHostNames= ; \n", {"cubase.exe", "plektora-host"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(acceptedHostNames(Profile::parse(row.profile)), row.names) << row.profile;
}

TEST(HostCheck, ExecutablePathIsThisProgram)
{
    EXPECT_TRUE(hostExecutablePath().ends_with("/plugin_tests"));
}

} // namespace
} // namespace ptx
