#pragma once
// Each subcommand of `plektora` registers itself on the application here.

namespace CLI {
class App;
}

namespace ptx::cli {

void addKnobsCommand(CLI::App& app);
void addChordCommand(CLI::App& app);
void addSmfCommand(CLI::App& app);

} // namespace ptx::cli
