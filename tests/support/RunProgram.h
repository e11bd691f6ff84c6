#pragma once
// Runs a program as a user would (argv, no shell; the test process's
// environment) and captures what it prints.

#include <sys/types.h>

#include <string>
#include <vector>

namespace ptx::test {

struct ProgramResult {
    int exitCode = -1; // -1: killed by a signal or the time-out
    std::string out;
    std::string err;
};

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args, int timeoutSeconds);

// Starts a program in the background: its standard output goes to
// `outputPath`, its errors to `errorPath` (the same file when the paths are
// equal); `environment` entries ("NAME=value") replace or join the test
// process's. The pid, or -1 when it could not start; the caller stops and
// reaps it.
pid_t startProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::string& outputPath = "/dev/null", const std::vector<std::string>& environment = {},
                   const std::string& errorPath = "/dev/null");

} // namespace ptx::test
