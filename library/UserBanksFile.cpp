/*
 * Creates the user bank file from its template without overwriting an existing file. The template
 * is copied to a fresh temporary name beside the target and flushed to disk. It is then moved to
 * the target name only if that name is still free. False means something already had the name, for
 * example a file created by another process in the meantime. Other failures throw LibraryError
 * with the system's error text, after removing the temporary copy.
 */
#include "library/UserBanksFile.h"

#include "library/LibraryError.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace ptx {

namespace {

// Owns one descriptor and closes it on scope exit, so every early throw releases it. release()
// hands the descriptor back for a close whose error must be checked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { int fd = fd_; fd_ = -1; return fd; }

private:
    int fd_;
};

[[noreturn]] void failWith(const std::filesystem::path& path, const char* what, int error)
{
    throw LibraryError(path.string() + ": " + what + ": " + std::strerror(error));
}

// write may accept fewer bytes than asked, so it loops. EINTR retries, and a zero return fails
// instead of looping forever.
void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWith(path, "cannot write", errno);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void copyContents(const std::filesystem::path& from, const std::filesystem::path& to)
{
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        failWith(from, "cannot open the user bank template", errno);
    // O_EXCL refuses an existing file, so an already existing temporary name is never written
    // into.
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0)
        failWith(to, "cannot create", errno);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failWith(from, "cannot read", errno);
        if (n == 0)
            break;
        writeAll(out.get(), buffer, static_cast<std::size_t>(n), to);
    }
    // Flushed before the move so that, after a crash, the target name never points at a partly
    // written file.
    if (::fsync(out.get()) != 0)
        failWith(to, "cannot flush", errno);
    if (::close(out.release()) != 0)
        failWith(to, "cannot close", errno);
}

// Renames without replacing: RENAME_NOREPLACE where the file system has
// it, else a hard link (which refuses an existing name too) and an unlink.
// Returns false when the target exists.
bool moveIntoPlace(const std::filesystem::path& temp, const std::filesystem::path& target)
{
    // EINVAL or ENOSYS means RENAME_NOREPLACE is unsupported, so the link fallback is tried. Any
    // other error throws.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        failWith(target, "cannot rename into place", errno);
    // link also fails with EEXIST on an existing name. On success the temporary name is removed,
    // leaving only the target.
    if (::link(temp.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        failWith(target, "cannot link into place", errno);
    }
    ::unlink(temp.c_str());
    return true;
}

void syncDirectory(const std::filesystem::path& dir)
{
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get()); // best effort: the rename is what must not be half-done
}

std::filesystem::path temporaryNameFor(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    // The process id and a per-process counter keep names apart, e.g. banks.db.tmp-4321-1 and then
    // banks.db.tmp-4321-2.
    auto name = target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    return target.parent_path() / name;
}

} // namespace

bool createUserFileFromTemplate(const std::filesystem::path& templateFile, const std::filesystem::path& target)
{
    std::error_code ec;
    // symlink_status counts a dangling link as existing too. The error_code form keeps this check
    // from throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
        return false;
    if (!std::filesystem::is_regular_file(templateFile, ec))
        throw LibraryError(templateFile.string() + ": user bank template not found");
    const auto temp = temporaryNameFor(target);
    try {
        copyContents(templateFile, temp);
        const bool moved = moveIntoPlace(temp, target);
        // Losing the race to another creator is not an error: the copy is deleted and false is
        // returned.
        if (!moved)
            ::unlink(temp.c_str());
        else
            syncDirectory(target.parent_path());
        return moved;
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

} // namespace ptx
