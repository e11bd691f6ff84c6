#pragma once
// Fresh user folders for one test: the config and data folders of
// $XDG_CONFIG_HOME and $XDG_DATA_HOME point below a folder of the test's own
// name, emptied first, so no profile, user library or last state of an
// earlier run (or of the machine's user) takes part. Programs the test
// starts inherit them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ptx::test {

// The folder, PTX_TEST_TMP/<prefix><test name>.
inline std::filesystem::path usePrivateUserFolders(const std::string& prefix)
{
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::path(PTX_TEST_TMP) / (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "data");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    return dir;
}

} // namespace ptx::test
