#include "platform/PrivateTempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace ptx {

namespace {

struct Folder {
    std::filesystem::path path;
    Folder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plektora-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
        path = name.data();
    }
    ~Folder()
    {
        std::error_code ignored; // at exit there is nobody left to tell
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::filesystem::path privateTempFolder()
{
    static const Folder folder; // made once, thread-safe; a failed attempt is tried again next time
    return folder.path;
}

} // namespace ptx
