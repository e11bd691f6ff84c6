// plektora: the command-line front end over the core. Thin on purpose: each
// subcommand parses its arguments, calls the core and prints the result, so
// it doubles as the tool to reproduce a bug.

#include "cli/CliSupport.h"
#include "cli/Commands.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    CLI::App app{"plektora: rhythm-guitar accompaniment generator (command-line tool)"};
    app.require_subcommand(1);
    ptx::cli::addKnobsCommand(app);
    ptx::cli::addChordCommand(app);
    ptx::cli::addRecogniseCommand(app);
    ptx::cli::addSmfCommand(app);
    ptx::cli::addStrumCommand(app);
    ptx::cli::addLibraryCommand(app);
    ptx::cli::addPatternCommand(app);
    ptx::cli::addSongCommands(app);

    // An unknown command is named, with the ones there are; CLI11 alone
    // would only say that a command is missing.
    std::string commands;
    for (const CLI::App* command : app.get_subcommands({}))
        commands += (commands.empty() ? "" : ", ") + command->get_name();
    if (argc < 2) {
        std::cerr << "plektora: a command is required (" << commands << "; --help for more)\n";
        return ptx::cli::kExitBadInput;
    }
    const std::string first = argv[1];
    const auto known = app.get_subcommands([&first](const CLI::App* command) { return command->check_name(first); });
    if (!first.starts_with('-') && known.empty()) {
        std::cerr << "plektora: unknown command '" << first << "' (commands: " << commands << ")\n";
        return ptx::cli::kExitBadInput;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "plektora: " << e.what() << '\n';
        return ptx::cli::kExitBadInput;
    } catch (const ptx::cli::BadInput& e) {
        std::cerr << "plektora: " << e.what() << '\n';
        return ptx::cli::kExitBadInput;
    } catch (const std::exception& e) {
        std::cerr << "plektora: " << e.what() << '\n';
        return 1;
    }
    return ptx::cli::kExitOk;
}
