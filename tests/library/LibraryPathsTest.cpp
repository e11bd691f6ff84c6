/*
 * Tests how the library finds its folders: the per-user data folder from XDG_DATA_HOME or HOME,
 * and the factory data folder by precedence. It also checks resolveLibraryPaths, which creates the
 * user folder too. Environment lookups go through a fake, so no real variables are read.
 */
#include "library/LibraryError.h"
#include "library/LibraryPaths.h"
#include "tests/library/SampleLibrary.h"

#include <gtest/gtest.h>

#include <map>

namespace ptx::test {
namespace {

// Returns a lookup that answers from the given map and yields nullopt for any unset name. The map
// is moved into the lambda, so the lookup owns it.
EnvLookup fakeEnvironment(std::map<std::string, std::string> vars)
{
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(LibraryPaths, UserFolderFollowsXdg)
{
    // XDG_DATA_HOME is used only when it is set, non-empty and absolute; otherwise the folder
    // falls back under HOME's .local/share. With neither variable set, userDataDir throws.
    const struct {
        std::map<std::string, std::string> env;
        const char* folder;
    } cases[] = {
        {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/a"}}, "/x/data/Plektora"},
        {{{"HOME", "/home/a"}}, "/home/a/.local/share/Plektora"},
        {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/a"}}, "/home/a/.local/share/Plektora"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/a"}}, "/home/a/.local/share/Plektora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(userDataDir(fakeEnvironment(c.env)), std::filesystem::path(c.folder));
    }
    EXPECT_THROW(userDataDir(fakeEnvironment({})), LibraryError);
}

TEST(LibraryPaths, FactoryFolderByPrecedence)
{
    const auto dir = freshTestDir();
    const auto prefix = dir / "prefix";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "plektora");
    const auto program = prefix / "bin" / "plektora";

    // Precedence runs from weakest to strongest: the share folder beside the program's bin folder,
    // then the data directory variable, then an explicit factoryDir.
    LibraryPathOptions o;
    o.anchor = program;
    o.env = fakeEnvironment({});
    EXPECT_EQ(findFactoryDir(o), prefix / "share" / "plektora");

    o.env = fakeEnvironment({{kDataDirVariable, "/opt/data"}});
    EXPECT_EQ(findFactoryDir(o), std::filesystem::path("/opt/data"));

    o.factoryDir = dir / "explicit";
    EXPECT_EQ(findFactoryDir(o), dir / "explicit");
}

TEST(LibraryPaths, ResolvingMakesTheDefaultUserFolder)
{
    const auto dir = freshTestDir();
    LibraryPathOptions o;
    o.factoryDir = dir / "factory";
    o.env = fakeEnvironment({{"XDG_DATA_HOME", (dir / "xdg").string()}});
    // Resolving creates the default user folder on disk. The factory and template file names hang
    // off the factory folder, and an explicit userFile is taken as given.
    const LibraryPaths paths = resolveLibraryPaths(o);
    EXPECT_EQ(paths.userFile, dir / "xdg" / "Plektora" / "UserBanks.db");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg" / "Plektora"));
    EXPECT_EQ(paths.factoryFile(), dir / "factory" / "StylesNormal.db");
    EXPECT_EQ(paths.templateFile(), dir / "factory" / "UserBanksTemplate.db");

    o.userFile = dir / "elsewhere.db";
    EXPECT_EQ(resolveLibraryPaths(o).userFile, dir / "elsewhere.db");
}

} // namespace
} // namespace ptx::test
