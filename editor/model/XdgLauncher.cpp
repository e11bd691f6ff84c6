/*
 * Opens a non-empty target with xdg-open, found on PATH by posix_spawnp with the current
 * environment, and reports success as soon as the process starts.
 */
#include "editor/model/Dialogs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace ptx::editor {

bool XdgLauncher::open(const std::string& target)
{
    if (target.empty())
        return false;
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    // A detached thread reaps the child, so the caller never waits for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace ptx::editor
