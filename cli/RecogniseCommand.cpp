// plektora recognise --mode straight|single|root <MIDI notes...> [--flat] [--set CODE=VALUE ...] [--json]
// The chord the keyboard bar would enter for the held keys: as played
// ("straight"), by the single-finger rules ("single") or by recognising a
// root-position type ("root"), voiced at the position note. Shown like
// `plektora chord --voice`.

#include "chords/Chord.h"
#include "chords/ChordRecognition.h"
#include "chords/ChordVoicer.h"
#include "cli/ChordJson.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/KnobAssignments.h"
#include "knobs/KnobSet.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ptx::cli {
namespace {

struct RecogniseOptions {
    MidiInMode mode = MidiInMode::Straight;
    std::vector<int> notes;
    bool flat = false;
    std::vector<std::string> settings;
    bool json = false;
};

void runRecognise(const RecogniseOptions& options)
{
    for (int note : options.notes)
        if (note < 0 || note > 127)
            throw BadInput(std::to_string(note) + " is not a MIDI note (0..127)");
    KnobSet knobs;
    applyKnobAssignments(knobs, options.settings);
    ChordVoicer voicer(knobs);
    const Chord chord = chordFromNotes(options.notes, options.mode, nullptr, options.flat, voicer);
    nlohmann::json description = describeChord(chord);
    const nlohmann::json voicing = describeVoicing(chord, voicer);
    if (!options.json) {
        printChord(description, voicing);
        return;
    }
    description.update(voicing);
    std::cout << description.dump(2) << '\n';
}

} // namespace

void addRecogniseCommand(CLI::App& app)
{
    auto options = std::make_shared<RecogniseOptions>();
    CLI::App* cmd =
        app.add_subcommand("recognise", "The chord held keys make: as played, single-finger or root position");
    const std::map<std::string, MidiInMode> modes = {
        {"straight", MidiInMode::Straight}, {"single", MidiInMode::SingleFinger}, {"root", MidiInMode::RootPosition}};
    cmd->add_option("--mode", options->mode, "straight (as played), single (single finger) or root (root position)")
        ->required()
        ->transform(CLI::CheckedTransformer(modes, CLI::ignore_case));
    cmd->add_option("notes", options->notes, "the held keys as MIDI notes (60 = middle C)")->required();
    cmd->add_flag("--flat", options->flat, "spell a sharp root as a flat");
    cmd->add_option("--set", options->settings, "set a Knob for this run, CODE=VALUE (repeatable)")
        ->allow_extra_args(false);
    cmd->add_flag("--json", options->json, "print JSON");
    cmd->callback([options] { runRecognise(*options); });
}

} // namespace ptx::cli
