/*
 * Resolves test file locations from build-time macros. The per-test scratch folder is named
 * suite.test, so tests never share one.
 */
#include "tests/factory/FactoryFiles.h"

#include <gtest/gtest.h>

namespace ptx::test {

std::filesystem::path builtDataDir()
{
    return PTX_FACTORY_DATA_DIR;
}

std::filesystem::path librarySourceDir()
{
    return std::filesystem::path(PTX_SOURCE_DIR) / "data" / "library";
}

std::filesystem::path scratchDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(PTX_TEST_TMP) / "factory"
        / (std::string(info->test_suite_name()) + "." + info->name());
    // Wiping the folder first means each call starts empty, so a second call in the same test
    // erases files written after the first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

LibraryPaths builtLibraryPaths()
{
    return {builtDataDir(), scratchDir() / "UserBanks.db"};
}

std::vector<std::string> builtLibraryArgs()
{
    const LibraryPaths paths = builtLibraryPaths();
    return {"--data-dir", paths.factoryDir.string(), "--user-file", paths.userFile.string()};
}

} // namespace ptx::test
