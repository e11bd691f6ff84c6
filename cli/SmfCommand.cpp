#include "cli/Commands.h"
#include <CLI/CLI.hpp>
namespace ptx::cli {
void addSmfCommand(CLI::App& app) { (void)app; }
}
