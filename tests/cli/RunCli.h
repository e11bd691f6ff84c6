#pragma once
// Runs the plektora binary as a user would and captures what it prints.

#include <string>
#include <vector>

namespace ptx::test {

struct CliResult {
    int exitCode = -1;
    std::string out; // stdout
    std::string err; // stderr
};

// Arguments are passed as an argv vector (no shell involved).
CliResult runCli(const std::vector<std::string>& args, int timeoutSeconds = 10);

} // namespace ptx::test
