#include "cli/Commands.h"
#include <CLI/CLI.hpp>
namespace ptx::cli {
void addChordCommand(CLI::App& app) { (void)app; }
}
