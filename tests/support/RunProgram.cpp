/*
 * Spawns programs through posix_spawn with an argv built from the path and arguments, without a
 * shell. startProgram launches in the background with output redirected to files and a merged
 * environment, and returns the pid for the caller to stop and reap. runProgram pipes standard
 * output and error back instead and polls both until each closes or the time limit passes. It then
 * reaps the child and reports its exit code.
 */
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace ptx::test {

namespace {

// argv or envp of `texts`, null-terminated; the texts must outlive it.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

void drain(int fd, std::string& into, bool& open)
{
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A zero read (end of file once the child's end closes) or an error marks the stream closed,
    // which is what ends runProgram's capture loop.
    if (n > 0)
        into.append(buf, static_cast<std::size_t>(n));
    else
        open = false;
}

double secondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative, and the signed sum absorbs it: going from 1.9 s
    // to 2.1 s gives 1 + (-0.8) = 0.2.
    return static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) * 1e-9;
}

} // namespace

pid_t startProgram(const std::string& path, const std::vector<std::string>& args, const std::string& outputPath,
                   const std::vector<std::string>& environment, const std::string& errorPath)
{
    // The caller's entries come first, and an inherited entry is kept only when none of them has
    // the same name.
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& mine) {
            // Names are compared with their '=' included, so JACK_DEFAULT_SERVER=x replaces an
            // inherited JACK_DEFAULT_SERVER=y but not JACK_DEFAULT_SERVER_X=y.
            return entry.substr(0, entry.find('=') + 1) == std::string_view(mine).substr(0, mine.find('=') + 1);
        });
        if (!replaced)
            env.emplace_back(entry);
    }
    std::vector<char*> envp = pointersTo(env);
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(all);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // When both paths are the same (including the /dev/null defaults), standard error becomes a
    // copy of standard output. Both then write through one file offset instead of two truncating
    // opens overwriting each other.
    if (errorPath == outputPath)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args, int timeoutSeconds)
{
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The child drops the read ends, and the parent drops the write ends right after spawning, so
    // each pipe reaches end of file once the child exits.
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(all);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error("cannot start " + path);
    }
    ProgramResult result;
    bool outOpen = true, errOpen = true;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The 100 ms poll limit lets the time-out be checked even while the child prints nothing.
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        ::poll(fds, 2, 100);
        if (outOpen && fds[0].revents)
            drain(outPipe[0], result.out, outOpen);
        if (errOpen && fds[1].revents)
            drain(errPipe[0], result.err, errOpen);
        // On time-out the child is killed and the loop left with the output so far. waitpid below
        // reaps it, and the signal death leaves exitCode at -1.
        if (secondsSince(start) > timeoutSeconds) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace ptx::test
