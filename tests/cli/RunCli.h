#pragma once
// Runs the plektora binary as a user would and captures what it prints.

#include "tests/support/RunProgram.h"

#include <string>
#include <vector>

namespace ptx::test {

using CliResult = ProgramResult;

// Arguments are passed as an argv vector (no shell involved).
CliResult runCli(const std::vector<std::string>& args, int timeoutSeconds = 10);

} // namespace ptx::test
