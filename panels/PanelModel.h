#pragma once
// PanelModel: the generic parameter panel without a toolkit. It binds the
// controls of a PanelTemplate to a KnobSet by control id and class alone:
// what each control shows (view), how what the user did goes back into the
// Knob (the read functions), and which controls a Knob change refreshes.
// The Qt panel only creates the widgets the template names and calls this
// for every event, so every decision is tested here.
//
// Preset-name Knobs show their preset library's names in an editable combo
// box: the Knob's name in the normal font when a preset of that name exists,
// in italics when none does, an empty field for no name. The panel holds no
// Knob values of its own: it can be built and dropped at any time. [ui]

#include "panels/KnobBinding.h"
#include "panels/PanelTemplate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class KnobSet;
class PresetRegistryStore;
class PresetStore;

class PanelModel {
public:
    // `presets` (may be null) lists the preset names; `mode` is the panel
    // mode matched against the Knobs' availability bits (0 in the editor).
    PanelModel(const PanelTemplate& panel, KnobSet& knobs, PresetRegistryStore* presets = nullptr,
               std::uint8_t mode = 0);

    const PanelTemplate& panel() const noexcept { return *panel_; }
    KnobSet& knobs() const noexcept { return *knobs_; }
    std::int32_t dialogId() const noexcept { return panel_->dialogId; }

    // What a control shows now.
    struct View {
        bool enabled = true;
        std::string text; // edit: its text; a preset or text combo: the name in its field
        int value = 0;    // check 0/1; radio: the button of the group; trackbar: position; combo: item (-1 none)
        bool italic = false;
    };
    View view(const PanelControl& control) const;

    // The Knob a control shows (edits, trackbars, combos, checks, the first
    // radio of a group, and a spin button's buddy), or none.
    std::optional<int> knobOf(const PanelControl& control) const;
    // Whether a Knob combo edits a preset name or a text (an editable field).
    bool isTextCombo(const PanelControl& control) const;
    // The items of a combo: the choices, or the preset names in their order.
    std::vector<ComboItem> items(const PanelControl& control) const;
    // The buttons of the radio group `first` starts.
    std::vector<const PanelControl*> radioGroup(const PanelControl& first) const;
    // The preset library of a preset-name Knob, or null.
    PresetStore* presetLibrary(int knob) const;

    // The controls to update when Knob `knob` changed (-1: every bound
    // control): its two controls, the controls of the Knobs it switches, the
    // spin buttons of those, and every preset combo.
    std::vector<const PanelControl*> refreshed(int knob) const;
    // Whether a Knob has a control on this panel.
    bool shows(int knob) const;

    // Reading back. Each sets the Knob (with preset application, clamped by
    // the Knob) and returns its index, or none when nothing was set. An edit
    // adds `step` (an edit key's) to what it reads; `rewrite` says the text
    // was no number and the field must show the value again.
    std::optional<int> readEdit(const PanelControl& edit, std::string_view text, int step = 0, bool* rewrite = nullptr);
    std::optional<int> readCheck(const PanelControl& check, bool checked);
    std::optional<int> readRadio(const PanelControl& first, int button);
    std::optional<int> readTrackbar(const PanelControl& trackbar, int position);
    std::optional<int> readCombo(const PanelControl& combo, int item);
    // A name chosen in a preset or text combo: the Knob takes it (a preset
    // name applies its preset).
    std::optional<int> chooseName(const PanelControl& combo, std::string_view name);
    // A spin button's press: its buddy edit stepped by the spin's step.
    std::optional<int> spin(const PanelControl& spin, std::string_view buddyText);

private:
    bool enabled(int knob) const;

    const PanelTemplate* panel_;
    KnobSet* knobs_;
    PresetRegistryStore* presets_;
    std::uint8_t mode_;
};

} // namespace ptx
