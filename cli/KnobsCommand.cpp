#include "cli/Commands.h"
#include <CLI/CLI.hpp>
namespace ptx::cli {
void addKnobsCommand(CLI::App& app) { (void)app; }
}
