#pragma once
// Runs a program as a user would (argv, no shell; the test process's
// environment) and captures what it prints.

#include <string>
#include <vector>

namespace ptx::test {

struct ProgramResult {
    int exitCode = -1; // -1: killed by a signal or the time-out
    std::string out;
    std::string err;
};

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args, int timeoutSeconds);

} // namespace ptx::test
