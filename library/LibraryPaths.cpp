/*
 * Resolves the factory folder and the user database file. An explicit option takes precedence over
 * the environment, and the environment over the installation layout. Environment reads go through
 * the injected lookup, so tests can replace them.
 */
#include "library/LibraryPaths.h"

#include "library/LibraryError.h"

#include <cstdlib>
#include <vector>

namespace ptx {

namespace {

bool isDirectory(const std::filesystem::path& p)
{
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

std::optional<std::string> nonEmpty(const EnvLookup& env, const char* name)
{
    // An absent lookup and an empty value both count as unset.
    auto value = env ? env(name) : std::nullopt;
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> processEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::filesystem::path currentExecutable()
{
    std::error_code ec;
    // Read through the Linux /proc link; any error yields an empty path, which findFactoryDir
    // treats as having no anchor.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path findFactoryDir(const LibraryPathOptions& options)
{
    if (!options.factoryDir.empty())
        return options.factoryDir;
    if (const auto dir = nonEmpty(options.env, kDataDirVariable))
        return *dir;
    const auto anchor = options.anchor.empty() ? currentExecutable() : options.anchor;
    std::vector<std::filesystem::path> candidates;
    if (!anchor.empty()) {
        const auto dir = anchor.parent_path();
        // For an anchor /opt/x/bin/plektora the candidates are /opt/x/share/plektora, then
        // /opt/x/bin/share/plektora, then the build folder when PTX_BUILD_DATA_DIR is defined; the
        // first existing directory wins.
        candidates.push_back(dir.parent_path() / "share" / "plektora"); // <prefix>/bin/x -> <prefix>/share/plektora
        candidates.push_back(dir / "share" / "plektora");
    }
#ifdef PTX_BUILD_DATA_DIR
    candidates.emplace_back(PTX_BUILD_DATA_DIR);
#endif
    for (const auto& dir : candidates)
        if (isDirectory(dir))
            return dir;
    throw LibraryError(std::string("no folder with the rhythm library found; set ") + kDataDirVariable);
}

std::filesystem::path userDataDir(const EnvLookup& env)
{
    // A relative XDG_DATA_HOME is ignored, and the HOME fallback is used instead.
    if (const auto xdg = nonEmpty(env, "XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / kUserDataFolderName;
    if (const auto home = nonEmpty(env, "HOME"))
        return std::filesystem::path(*home) / ".local" / "share" / kUserDataFolderName;
    throw LibraryError("no user data folder: neither XDG_DATA_HOME nor HOME is set");
}

LibraryPaths resolveLibraryPaths(const LibraryPathOptions& options)
{
    LibraryPaths paths;
    paths.factoryDir = findFactoryDir(options);
    // An explicit user file skips the user data folder entirely, so no folder is created.
    if (!options.userFile.empty()) {
        paths.userFile = options.userFile;
        return paths;
    }
    const auto dir = userDataDir(options.env);
    std::error_code ec;
    // An already existing folder is not an error for create_directories; only a real failure
    // throws.
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw LibraryError(dir.string() + ": cannot create the user data folder: " + ec.message());
    paths.userFile = dir / kUserFileName;
    return paths;
}

} // namespace ptx
