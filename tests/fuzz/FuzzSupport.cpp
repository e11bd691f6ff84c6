/*
 * Shared helpers for the fuzz targets: one scratch directory per process, made on first use and
 * removed at exit, files written into it, and one factory library opened once and reused for every
 * input.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace ptx::fuzz {

const std::filesystem::path& scratchDir()
{
    struct Scratch {
        Scratch()
        {
            // The process id keeps parallel fuzz processes apart, and removing first clears what
            // an earlier process with the same id left.
            path = std::filesystem::temp_directory_path() / ("ptx-fuzz-" + std::to_string(::getpid()));
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }
        ~Scratch()
        {
            std::error_code ignored;
            // The error_code overload keeps the destructor at exit from throwing.
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static Scratch scratch;
    return scratch.path;
}

std::filesystem::path writeScratchFile(std::string_view name, Bytes bytes)
{
    const std::filesystem::path path = scratchDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out.flush()), "the scratch file could not be written");
    return path;
}

RhythmLibrary& factoryLibrary()
{
    struct Opened {
        Opened()
        {
            const std::filesystem::path& dir = scratchDir(); // made first, so it outlives the library
            library.OpenLibrary({PTX_FACTORY_DATA_DIR, dir / "UserBanks.db"});
        }
        RhythmLibrary library;
    };
    static Opened opened;
    return opened.library;
}

} // namespace ptx::fuzz
