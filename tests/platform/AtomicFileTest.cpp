// Atomic file replacement: the new content arrives whole or the old file stays.

#include "platform/AtomicFile.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ptx;
namespace fs = std::filesystem;

namespace {

// Deletes any folder left by an earlier run but does not create it again, so the code under test
// has to make the folder.
fs::path freshFolder(const char* name)
{
    const fs::path dir = fs::path(PTX_TEST_TMP) / name;
    fs::remove_all(dir);
    return dir;
}

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the entries directly inside a folder; the tests use it to check that no temporary file is
// left next to the target after a write.
long filesIn(const fs::path& dir)
{
    return long(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

void writeText(const fs::path& path, std::string_view text)
{
    // Wraps a string in a writer callback, so the tests use the streaming form of
    // writeFileAtomically as well as the byte-span form.
    writeFileAtomically(path, [&](ByteStream& out) { out.write(text.data(), text.size()); });
}

} // namespace

TEST(AtomicFile, CreatesFoldersAndReplacesWithoutLeavingTemporaries)
{
    const fs::path dir = freshFolder("atomic_replace");
    // Two folder levels that do not exist yet, so the first write has to create both.
    const fs::path path = dir / "a" / "b" / "file.bin";
    const std::vector<std::uint8_t> first{1, 2, 3};
    writeFileAtomically(path, first);
    EXPECT_EQ(contentOf(path), std::string("\x01\x02\x03", 3));

    writeText(path, "second");
    EXPECT_EQ(contentOf(path), "second");
    // An empty span still replaces the file, so the content goes from "second" to zero bytes.
    writeFileAtomically(path, std::span<const std::uint8_t>{});
    EXPECT_EQ(contentOf(path), "");
    EXPECT_EQ(filesIn(path.parent_path()), 1) << "a temporary file was left behind";
}

TEST(AtomicFile, AWriterThatThrowsMidwayLeavesTheOldFile)
{
    const fs::path dir = freshFolder("atomic_writer_throws");
    const fs::path path = dir / "file.bin";
    writeText(path, "old content");
    // The writer has already pushed four bytes when it throws, so a partial new file exists at
    // that moment; the old content must stay and the partial file must go.
    EXPECT_THROW(writeFileAtomically(path,
                     [](ByteStream& out) {
                         out.writeInt32(42);
                         throw StreamError("writer failed");
                     }),
        StreamError);
    EXPECT_EQ(contentOf(path), "old content");
    EXPECT_EQ(filesIn(dir), 1);
}

TEST(AtomicFile, FailuresNameThePathAndKeepWhatWasThere)
{
    const fs::path dir = freshFolder("atomic_fail");
    fs::create_directories(dir / "target");           // a folder where the file should go
    writeText(dir / "plain", "x");                     // a file where a folder should go
    struct Case {
        fs::path path;
    };
    // Each case fails in a different way: the first target is an existing folder, and the second
    // has a regular file where its parent folder should be.
    for (const Case& c : {Case{dir / "target"}, Case{dir / "plain" / "file.bin"}}) {
        try {
            writeText(c.path, "new");
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const std::runtime_error& e) {
            // The message has to contain the full target path, not just the file name.
            EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "target"));
    EXPECT_EQ(contentOf(dir / "plain"), "x");
    // Only the original "target" folder and "plain" file remain.
    EXPECT_EQ(filesIn(dir), 2) << "a temporary file was left behind";
}
