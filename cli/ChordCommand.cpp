// plektora chord: one chord from its menu codes, shown as the program names
// and stores it — texts, type, staff step, and both binary encodings.

#include "chords/BassCode.h"
#include "chords/Chord.h"
#include "chords/ChordEncoding.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/ByteStreams.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace ptx::cli {
namespace {

struct ChordOptions {
    int root = 0;
    int type = 0;
    std::optional<int> bass;
    bool json = false;
};

void requireRange(const char* option, int value, int low, int high, const char* what)
{
    if (value < low || value > high)
        throw BadInput(std::string(option) + ": " + std::to_string(value) + " is not " + what + " (" +
                       std::to_string(low) + ".." + std::to_string(high) + ")");
}

// An in-range code that names no type would quietly become the major triad
// inside the program; asked for by hand it is more likely a typing error.
void requireKnownType(int code)
{
    requireRange("--type", code, kChordCodeFirst, kChordCodeLast, "a chord code");
    if (findChordType(ChordCode::fromCode(code)) < 0)
        throw BadInput("--type: no chord type has the code " + std::to_string(code));
}

Chord chordFrom(const ChordOptions& options)
{
    requireRange("--root", options.root, kBassCodeFirst, kBassCodeLastNote, "a root note code");
    requireKnownType(options.type);
    if (options.bass)
        requireRange("--bass", *options.bass, kBassCodeFirst, kBassCodeNone, "a bass note code");
    Chord chord;
    chord.setFromMenu(options.root, options.type);
    if (options.bass)
        chord.setBass(*options.bass);
    return chord;
}

template <typename Write>
std::string encodedHex(const Chord& chord, Write write)
{
    ByteArrayStream out;
    write(out, chord);
    return toHex(out.bytes());
}

nlohmann::json describe(const Chord& chord)
{
    return {
        {"text", chord.chordText()},
        {"root", chord.root.text()},
        {"bass", chord.bass.isNote() ? nlohmann::json(chord.bass.text()) : nlohmann::json(nullptr)},
        {"type_index", chord.typeIndex},
        {"code", chord.type().code()},
        {"display_name", std::string(chord.typeDisplayName())},
        {"plain_type", chord.plainTypeName()},
        {"slash", chord.slashText()},
        {"staff_step", chord.staffStep()},
        {"record_hex", encodedHex(chord, writeRecord)},
        {"stream_hex", encodedHex(chord, writeStream)},
    };
}

void printHuman(const nlohmann::json& d)
{
    std::cout << d["text"].get<std::string>() << d["slash"].get<std::string>() << '\n'
              << "  root:         " << d["root"].get<std::string>() << '\n'
              << "  bass:         " << (d["bass"].is_null() ? "none" : d["bass"].get<std::string>()) << '\n'
              << "  type:         row " << d["type_index"] << ", code " << d["code"] << ", \""
              << d["display_name"].get<std::string>() << "\" (" << d["plain_type"].get<std::string>() << ")\n"
              << "  staff step:   " << d["staff_step"] << '\n'
              << "  record form:  " << d["record_hex"].get<std::string>() << '\n'
              << "  stream form:  " << d["stream_hex"].get<std::string>() << '\n';
}

void runChord(const ChordOptions& options)
{
    const nlohmann::json description = describe(chordFrom(options));
    if (options.json)
        std::cout << description.dump(2) << '\n';
    else
        printHuman(description);
}

} // namespace

void addChordCommand(CLI::App& app)
{
    auto options = std::make_shared<ChordOptions>();
    CLI::App* cmd = app.add_subcommand("chord", "Show a chord given by its menu codes: texts, type and encodings");
    cmd->add_option("--root", options->root, "root note code, 56000 (C) .. 56016 (B)")->required();
    cmd->add_option("--type", options->type, "chord code, 20000 + 1000 family + 100 level + sub (21101 major)")
        ->required();
    cmd->add_option("--bass", options->bass, "slash bass note code, 56000 (C) .. 56016 (B), 56017 none");
    cmd->add_flag("--json", options->json, "print JSON");
    cmd->callback([options] { runChord(*options); });
}

} // namespace ptx::cli
