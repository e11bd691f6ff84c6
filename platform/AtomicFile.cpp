/*
 * Writes to a uniquely named temporary file beside the target, optionally fsyncs it, closes it and
 * renames it over the target. On any failure it removes the temporary file and throws. The
 * single-buffer and writer overloads both end in the pieces overload.
 */
#include "platform/AtomicFile.h"

#include "platform/ByteStreams.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptx {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int error)
{
    // The message carries the target path, the step that failed and the errno text.
    throw std::runtime_error("cannot write " + path.string() + ": " + what + ": " + std::strerror(error));
}

// A temporary file beside the target. Opened exclusively with mode 0666 so
// the umask decides the final permissions, as for any newly created file.
int createTemporary(const std::filesystem::path& path, std::string& tempName)
{
    // Shared by all calls, so two writes of one path in this process get different names; the pid
    // separates processes.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash retries. Any other error returns -1 with errno set, and after 100
        // clashes errno is set to EEXIST.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all bytes; false on error (errno set).
bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried, and a short write advances past what was written.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes would loop forever, so it counts as an I/O error.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes = bytes.subspan(std::size_t(n));
    }
    return true;
}

// The rename is only durable once the folder itself reaches the disk; a
// failure here no longer endangers the data, so it is not reported.
void syncFolder(const std::filesystem::path& folder) noexcept
{
    // An empty folder means the target is in the current directory.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    // One piece, synced by default.
    const std::span<const std::uint8_t> piece[] = {bytes};
    writeFileAtomically(path, piece);
}

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::span<const std::uint8_t>> pieces,
                         Durability durability)
{
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            fail(path, "cannot create the folder", ec.value());
    }
    std::string temp;
    const int fd = createTemporary(path, temp);
    if (fd < 0)
        fail(path, "cannot create a temporary file", errno);
    bool written = true;
    for (std::size_t i = 0; i < pieces.size() && written; ++i)
        written = writeAll(fd, pieces[i]);
    if (written && durability == Durability::Synced)
        written = ::fsync(fd) == 0;
    // errno is saved before close can change it, so a write or fsync failure keeps its own cause.
    // A close or rename failure replaces it only when the earlier steps succeeded.
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed)
        error = errno;
    // The file is closed before the rename. On any failure the temporary file is unlinked and the
    // target is untouched.
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (written && closed)
            error = errno;
        ::unlink(temp.c_str());
        fail(path, "cannot replace the file", error);
    }
    // The folder is synced only after the rename and only in Synced mode.
    if (durability == Durability::Synced)
        syncFolder(folder);
}

void writeFileAtomically(const std::filesystem::path& path, const std::function<void(ByteStream&)>& writer)
{
    ByteArrayStream content;
    // The writer runs before any file is created, so its exception leaves nothing on disk.
    writer(content);
    writeFileAtomically(path, content.bytes());
}

} // namespace ptx
