#pragma once
// Each subcommand of `plektora` registers itself on the application here.

namespace CLI {
class App;
}

namespace ptx::cli {

void addKnobsCommand(CLI::App& app);
void addChordCommand(CLI::App& app);
void addRecogniseCommand(CLI::App& app);
void addSmfCommand(CLI::App& app);
void addStrumCommand(CLI::App& app);
void addLibraryCommand(CLI::App& app);
void addPatternCommand(CLI::App& app);
void addSongCommands(CLI::App& app); // render, convert, song info

} // namespace ptx::cli
