#pragma once
// The rhythm library of the plug-in tests that play charts: the built
// factory library with a user library of this test process's own, since
// ctest runs the test processes side by side; and a chart file's text.

#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ptx::test {

class TestLibrary {
public:
    explicit TestLibrary(const std::string& name)
        : user_(std::filesystem::path(PTX_TEST_TMP) / (name + "-user-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(user_);
        library_.OpenLibrary({findFactoryDir({}), user_ / "UserBanks.db"});
    }
    ~TestLibrary()
    {
        std::error_code ec;
        std::filesystem::remove_all(user_, ec);
    }
    TestLibrary(const TestLibrary&) = delete;
    TestLibrary& operator=(const TestLibrary&) = delete;

    RhythmLibrary* get() noexcept { return &library_; }

private:
    std::filesystem::path user_;
    RhythmLibrary library_;
};

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace ptx::test
