#pragma once
// PresetCommands: the preset buttons of a panel. Each preset-name Knob has an
// editable combo box holding the name, a save button ("S") and a delete
// button beside it.
//   - Save takes the typed name; an empty name saves nothing. A name that
//     exists asks "Are you sure you want to replace preset "…"?" first and
//     stops on No. The group's values are stored under the name and the Knob
//     takes the name without applying it.
//   - Delete asks "Are you sure you want to delete preset "…"?"; on Yes the
//     preset goes and the field is cleared (a Knob still naming the deleted
//     preset names none afterwards, its values untouched).
//   - Choosing a name in the list sets the Knob, which applies the preset.
// Saving and deleting go through the process's preset library, which writes
// the presets file and tells every open editor to refresh its lists. The
// question is asked through `ask`, which answers later (no nested loop). [ui]

#include <functional>
#include <string>
#include <string_view>

namespace ptx {

class KnobSet;
class PresetStore;

using AskYesNo = std::function<void(const std::string& question, std::function<void(bool yes)> answered)>;

// `done` runs after the preset was saved (not on an empty name or a No).
void savePresetCommand(KnobSet& knobs, PresetStore& library, int presetKnob, std::string_view typed,
                       const AskYesNo& ask, std::function<void()> done = {});

// `cleared` runs after a Yes: the caller empties the field.
void deletePresetCommand(KnobSet& knobs, PresetStore& library, int presetKnob, std::string_view typed,
                         const AskYesNo& ask, std::function<void()> cleared = {});

} // namespace ptx
