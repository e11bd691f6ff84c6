// plektora chord <symbol>... | --root R --type T [--bass B]
//                [--voice] [--diagram] [--up N | --down N] [--target PITCH]
//                [--set CODE=VALUE ...] [--json]
// A chord, from a chord symbol ("Dbm7", "C/G") or from its menu codes,
// shown as the program names and stores it — texts, type, staff step, both
// binary encodings — and, with --voice (implied by --diagram, --up, --down
// and --target), the guitar voicing the default Knobs (changed by --set)
// give it: the voiced pitches, position, bass, grip and strings. With
// --diagram the grip is drawn as a chord box. Several symbols are shown one
// after the other (a JSON array with --json).

#include "chords/BassCode.h"
#include "chords/Chord.h"
#include "chords/ChordSymbolParser.h"
#include "chords/ChordVoicer.h"
#include "chords/GripSearch.h"
#include "cli/ChordJson.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/FretDiagram.h"
#include "cli/KnobAssignments.h"
#include "knobs/KnobSet.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ptx::cli {
namespace {

struct ChordOptions {
    std::vector<std::string> symbols;
    std::optional<std::string> symbol; // the one being shown
    std::optional<int> root;
    std::optional<int> type;
    std::optional<int> bass;
    bool voice = false;
    bool diagram = false;
    std::optional<int> up;
    std::optional<int> down;
    std::optional<int> target;
    std::vector<std::string> settings;
    bool json = false;
};

constexpr int kMostPositionSteps = 127; // more steps than positions change nothing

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

Chord chordFromCodes(const ChordOptions& options)
{
    if (!options.root || !options.type)
        throw BadInput("give a chord symbol, or --root and --type");
    requireRange("--root", *options.root, kBassCodeFirst, kBassCodeLastNote, "a root note code");
    requireKnownType(*options.type);
    if (options.bass)
        requireRange("--bass", *options.bass, kBassCodeFirst, kBassCodeNone, "a bass note code");
    Chord chord;
    chord.setFromMenu(*options.root, *options.type);
    if (options.bass)
        chord.setBass(*options.bass);
    return chord;
}

Chord chordFrom(const ChordOptions& options)
{
    if (!options.symbol)
        return chordFromCodes(options);
    if (options.root || options.type || options.bass)
        throw BadInput("give either a chord symbol or --root/--type/--bass, not both");
    try {
        return parseChordSymbol(*options.symbol);
    } catch (const ChordSymbolError& e) {
        throw BadInput(e.what());
    }
}

bool wantsVoicing(const ChordOptions& options)
{
    return options.voice || options.diagram || options.up || options.down || options.target;
}

void voice(Chord& chord, ChordVoicer& voicer, const ChordOptions& options)
{
    if (options.target)
        requireRange("--target", *options.target, 0, 127, "a MIDI note");
    for (const auto& [name, steps] : {std::pair{"--up", options.up}, std::pair{"--down", options.down}})
        if (steps)
            requireRange(name, *steps, 0, kMostPositionSteps, "a number of positions");
    voicer.voiceChord(chord, 0, options.target.value_or(-1));
    for (int i = 0; i < options.up.value_or(0); ++i)
        voicer.positionUp(chord);
    for (int i = 0; i < options.down.value_or(0); ++i)
        voicer.positionDown(chord);
}

// The grip's notes spelled as the chord spells them (the 3rd of E is G#,
// the 7th of C7 Bb), octaves counted from C4 = 60.
std::vector<std::string> spelledNotes(const Chord& chord, const Grip& grip)
{
    std::vector<std::string> names;
    for (const FrettedNote& n : grip.list()) {
        Chord probe = chord;
        probe.spellPosition(n.pitch);
        names.push_back(probe.position.text() + std::to_string(probe.position.octave - 1));
    }
    return names;
}

nlohmann::json showChord(const ChordOptions& options)
{
    Chord chord = chordFrom(options);
    KnobSet knobs;
    applyKnobAssignments(knobs, options.settings);
    ChordVoicer voicer(knobs);
    nlohmann::json voicing;
    if (wantsVoicing(options)) {
        voice(chord, voicer, options);
        voicing = describeVoicing(chord, voicer);
    }
    nlohmann::json description = describeChord(chord);
    if (!options.json) {
        if (options.diagram) {
            const std::string title = options.symbol.value_or(description["text"].get<std::string>());
            const Grip grip = gripOfVoicing(chord.voicing);
            std::cout << fretDiagram(grip, title, spelledNotes(chord, grip)) << '\n';
        } else {
            printChord(description, voicing);
        }
        return nullptr;
    }
    if (!voicing.is_null())
        description.update(voicing);
    return description;
}

void runChord(const ChordOptions& options)
{
    if (options.symbols.size() <= 1) {
        ChordOptions one = options;
        if (!options.symbols.empty())
            one.symbol = options.symbols.front();
        const nlohmann::json shown = showChord(one);
        if (options.json)
            std::cout << shown.dump(2) << '\n';
        return;
    }
    if (options.root || options.type || options.bass)
        throw BadInput("give either chord symbols or --root/--type/--bass, not both");
    nlohmann::json all = nlohmann::json::array();
    for (const std::string& symbol : options.symbols) {
        ChordOptions one = options;
        one.symbol = symbol;
        all.push_back(showChord(one));
    }
    if (options.json)
        std::cout << all.dump(2) << '\n';
}

} // namespace

void addChordCommand(CLI::App& app)
{
    auto options = std::make_shared<ChordOptions>();
    CLI::App* cmd = app.add_subcommand("chord", "Show a chord (symbol or menu codes): texts, type, encodings, voicing");
    cmd->add_option("symbol", options->symbols, "chord symbols, e.g. C, Dbm7, F#7b9, C/G, N.C.");
    cmd->add_option("--root", options->root, "root note code, 56000 (C) .. 56016 (B)");
    cmd->add_option("--type", options->type, "chord code, 20000 + 1000 family + 100 level + sub (21101 major)");
    cmd->add_option("--bass", options->bass, "slash bass note code, 56000 (C) .. 56016 (B), 56017 none");
    cmd->add_flag("--voice", options->voice, "voice the chord for guitar");
    cmd->add_flag("--diagram", options->diagram, "draw the guitar grip as a chord box (implies --voice)");
    CLI::Option* up = cmd->add_option("--up", options->up, "then move N positions up the neck");
    CLI::Option* down = cmd->add_option("--down", options->down, "then move N positions down the neck");
    up->excludes(down);
    cmd->add_option("--target", options->target, "top note to voice toward (MIDI note; default: the position note)");
    cmd->add_option("--set", options->settings, "set a Knob for this run, CODE=VALUE (repeatable), e.g. ml1s=60")
        ->allow_extra_args(false);
    cmd->add_flag("--json", options->json, "print JSON");
    cmd->callback([options] { runChord(*options); });
}

} // namespace ptx::cli
