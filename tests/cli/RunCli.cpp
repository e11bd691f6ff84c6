/*
 * Points runCli at the binary at PTX_CLI_PATH and passes the arguments and timeout straight to
 * runProgram.
 */
#include "tests/cli/RunCli.h"

#include "tests/support/RunProgram.h"

namespace ptx::test {

CliResult runCli(const std::vector<std::string>& args, int timeoutSeconds)
{
    return runProgram(PTX_CLI_PATH, args, timeoutSeconds);
}

} // namespace ptx::test
