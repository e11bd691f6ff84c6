/*
 * Runs the save and delete preset commands. Both ignore an empty name, and each either acts at
 * once or defers its work to the answer callback of `ask`. So the lambdas own a copy of the name
 * and hold the Knob set and library by reference, which must outlive the answer.
 */
#include "panels/PresetCommands.h"

#include "knobs/KnobSet.h"
#include "knobs/PresetStore.h"

#include <memory>

namespace ptx {

void savePresetCommand(KnobSet& knobs, PresetStore& library, int presetKnob, std::string_view typed,
                       const AskYesNo& ask, std::function<void()> done)
{
    if (typed.empty())
        return;
    // The name is copied because `typed` may be gone when a later Yes runs this. The preset is
    // stored first, then the Knob's text is set with false, the same flag the delete path passes.
    auto save = [&knobs, &library, presetKnob, name = std::string(typed), done = std::move(done)] {
        library.savePreset(name, knobs);
        knobs.setText(presetKnob, name, false);
        if (done)
            done();
    };
    // A name not yet in the library saves without asking; only an existing one goes through the
    // question.
    if (library.find(typed) == nullptr) {
        save();
        return;
    }
    ask(replacePresetQuestion(typed), [save = std::move(save)](bool yes) {
        if (yes)
            save();
    });
}

void deletePresetCommand(KnobSet& knobs, PresetStore& library, int presetKnob, std::string_view typed,
                         const AskYesNo& ask, std::function<void()> cleared)
{
    if (typed.empty())
        return;
    ask(deletePresetQuestion(typed),
        [&knobs, &library, presetKnob, name = std::string(typed), cleared = std::move(cleared)](bool yes) {
            if (!yes)
                return;
            // The Knob no longer names a preset; its values stay as they are.
            if (knobs.text(presetKnob) == std::optional<std::string_view>(name))
                knobs.setText(presetKnob, std::nullopt, false);
            // The Knob is cleared before the preset is deleted, and only when it names exactly
            // this preset; a Knob naming another preset keeps it.
            library.deletePreset(name);
            if (cleared)
                cleared();
        });
}

} // namespace ptx
