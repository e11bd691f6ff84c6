/*
 * Binds the controls of one PanelTemplate to the Knobs of a KnobSet. knobOf maps a control to a
 * Knob index through its control id, or through the buddy's id for a spin button. view builds what
 * a control displays from the Knob's current value, and the read functions write user input back
 * through KnobSet::setValue or setText. refreshed lists the controls to redraw after a Knob
 * change. The model stores only pointers to the template, the KnobSet and the preset registry plus
 * a fixed mode, so each call reads live Knob values; the template and KnobSet must outlive it.
 */
#include "panels/PanelModel.h"

#include "panels/ControlIds.h"
#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace ptx {

PanelModel::PanelModel(const PanelTemplate& panel, KnobSet& knobs, PresetRegistryStore* presets, std::uint8_t mode)
    : panel_(&panel), knobs_(&knobs), presets_(presets), mode_(mode)
{
}

std::optional<int> PanelModel::knobOf(const PanelControl& control) const
{
    // A spin button shows its buddy edit's Knob, so it swaps in the buddy id below.
    int id = control.id;
    switch (control.kind) {
    case ControlClass::Edit:
    case ControlClass::Trackbar:
    case ControlClass::Combo:
    case ControlClass::Check: break;
    case ControlClass::Radio:
        // Only the first radio of a group maps to the Knob; the other buttons return none, so each
        // group is handled once.
        if (!control.groupStart)
            return std::nullopt;
        break;
    case ControlClass::Spin: id = control.buddy; break;
    default: return std::nullopt;
    }
    const std::optional<int> knob = control::knobOf(id);
    // A control id that maps to a Knob index the catalog has no row for is treated as unbound.
    if (!knob || knobs_->catalog().rowOfIndex(*knob) < 0)
        return std::nullopt;
    return knob;
}

bool PanelModel::isTextCombo(const PanelControl& control) const
{
    const std::optional<int> knob = knobOf(control);
    return control.kind == ControlClass::Combo && knob && isTextKind(knobs_->info(*knob).kind);
}

PresetStore* PanelModel::presetLibrary(int knob) const
{
    // A library is looked up only for preset-name Knobs, by the Knob's code.
    if (presets_ == nullptr || knobs_->catalog().rowOfIndex(knob) < 0)
        return nullptr;
    const KnobInfo& info = knobs_->info(knob);
    return info.kind == KnobKind::PresetName ? presets_->find(info.code) : nullptr;
}

bool PanelModel::enabled(int knob) const { return controlEnabled(*knobs_, knob, mode_); }

PanelModel::View PanelModel::view(const PanelControl& control) const
{
    // An unbound control gets the default View: enabled, no text, value 0.
    View v;
    const std::optional<int> knob = knobOf(control);
    if (!knob)
        return v;
    v.enabled = enabled(*knob);
    const KnobInfo& info = knobs_->info(*knob);
    const std::int32_t value = knobs_->value(*knob);
    switch (control.kind) {
    case ControlClass::Edit:
        // Text Knobs leave the edit empty; readEdit likewise refuses to read them.
        if (!isTextKind(info.kind))
            v.text = editText(info, value);
        break;
    case ControlClass::Trackbar: v.value = value; break;
    case ControlClass::Check: v.value = value != 0 ? 1 : 0; break;
    // The radio value is the button's position in its group, e.g. min 1 and value 3 select the
    // third button (index 2).
    case ControlClass::Radio: v.value = value - info.min; break;
    case ControlClass::Combo:
        if (isTextKind(info.kind)) {
            const auto text = knobs_->text(*knob);
            v.text = text ? std::string(*text) : std::string();
            v.value = -1;
            if (PresetStore* library = presetLibrary(*knob)) {
                const Preset* preset = text ? library->find(*text) : nullptr;
                // The item index is the preset's offset from the start of presets(), matching the
                // order of names() that items() lists.
                v.value = preset != nullptr ? int(preset - library->presets().data()) : -1;
                // Italic marks a stored name with no preset behind it; no name at all is shown
                // plain with item -1.
                v.italic = text.has_value() && preset == nullptr;
            }
        } else {
            // The item list is rebuilt here and in readCombo so the index agrees with
            // comboValueOf.
            v.value = comboIndexOf(info, comboItems(info), value);
        }
        break;
    default: break;
    }
    return v;
}

std::vector<ComboItem> PanelModel::items(const PanelControl& control) const
{
    const std::optional<int> knob = knobOf(control);
    if (control.kind != ControlClass::Combo || !knob)
        return {};
    const KnobInfo& info = knobs_->info(*knob);
    if (!isTextKind(info.kind))
        return comboItems(info);
    std::vector<ComboItem> names;
    if (PresetStore* library = presetLibrary(*knob))
        for (std::string& name : library->names())
            names.push_back({std::move(name), 0});
    return names;
}

std::vector<const PanelControl*> PanelModel::radioGroup(const PanelControl& first) const
{
    std::vector<const PanelControl*> group;
    const auto& controls = panel_->controls;
    // The group is found by address, so `first` must be an element of this panel's controls, not a
    // copy.
    const auto start = std::find_if(controls.begin(), controls.end(),
                                    [&](const PanelControl& c) { return &c == &first; });
    if (start == controls.end() || !first.groupStart)
        return group;
    group.push_back(&*start);
    // The group ends at the first non-radio control or at the next group start.
    for (auto it = start + 1; it != controls.end() && it->kind == ControlClass::Radio && !it->groupStart; ++it)
        group.push_back(&*it);
    return group;
}

std::vector<const PanelControl*> PanelModel::refreshed(int knob) const
{
    // A set removes duplicates when a Knob is also listed among its own dependents.
    std::set<int> knobs;
    if (knob >= 0) {
        knobs.insert(knob);
        if (knobs_->catalog().rowOfIndex(knob) >= 0)
            for (int dependent : knobs_->catalog().dependentsOf(knob))
                knobs.insert(dependent);
    }
    std::vector<const PanelControl*> controls;
    for (const PanelControl& control : panel_->controls) {
        const std::optional<int> shown = knobOf(control);
        if (!shown)
            continue;
        // Text combos are always refreshed because their italic state and index depend on the
        // preset library as well as on the Knob. Spin buttons map to their buddy's Knob, so they
        // are included with it. The result follows template order.
        if (knob < 0 || knobs.contains(*shown) || isTextCombo(control))
            controls.push_back(&control);
    }
    return controls;
}

bool PanelModel::shows(int knob) const
{
    return std::any_of(panel_->controls.begin(), panel_->controls.end(),
                       [&](const PanelControl& c) { return c.kind != ControlClass::Spin && knobOf(c) == knob; });
}

std::optional<int> PanelModel::readEdit(const PanelControl& edit, std::string_view text, int step, bool* rewrite)
{
    // The flag is cleared first so every early return reports no rewrite.
    if (rewrite != nullptr)
        *rewrite = false;
    const std::optional<int> knob = knobOf(edit);
    if (!knob || edit.kind != ControlClass::Edit)
        return std::nullopt;
    const KnobInfo& info = knobs_->info(*knob);
    if (isTextKind(info.kind))
        return std::nullopt;
    const EditReading reading = readEditText(info, text);
    // An ignored reading returns none, so nothing is set and no refresh is needed.
    if (reading.ignored)
        return std::nullopt;
    if (rewrite != nullptr)
        *rewrite = reading.rewrite;
    // The step is added before storing, so Home on an edit reading 100 stores 100 + 32767, which
    // the Knob clamps to its maximum.
    knobs_->setValue(*knob, steppedValue(info, reading.value, step), true);
    return knob;
}

std::optional<int> PanelModel::readCheck(const PanelControl& check, bool checked)
{
    const std::optional<int> knob = knobOf(check);
    if (!knob || check.kind != ControlClass::Check || isTextKind(knobs_->info(*knob).kind))
        return std::nullopt;
    knobs_->setValue(*knob, checked ? 1 : 0, true);
    return knob;
}

std::optional<int> PanelModel::readRadio(const PanelControl& first, int button)
{
    const std::optional<int> knob = knobOf(first);
    if (!knob || first.kind != ControlClass::Radio || button < 0 || isTextKind(knobs_->info(*knob).kind))
        return std::nullopt;
    // Computed in 64 bits and capped so a large button index cannot wrap, e.g. min 2 and button 1
    // give 3.
    const std::int64_t value = std::int64_t{knobs_->info(*knob).min} + button;
    knobs_->setValue(*knob, static_cast<std::int32_t>(std::min<std::int64_t>(value, INT32_MAX)), true);
    return knob;
}

std::optional<int> PanelModel::readTrackbar(const PanelControl& trackbar, int position)
{
    const std::optional<int> knob = knobOf(trackbar);
    if (!knob || trackbar.kind != ControlClass::Trackbar || isTextKind(knobs_->info(*knob).kind))
        return std::nullopt;
    // A trackbar's range is the Knob's own min..max, so its position is already the value.
    knobs_->setValue(*knob, position, true);
    return knob;
}

std::optional<int> PanelModel::readCombo(const PanelControl& combo, int item)
{
    const std::optional<int> knob = knobOf(combo);
    // Text combos store names, not item values, and go through chooseName instead.
    if (!knob || combo.kind != ControlClass::Combo || item < 0 || isTextCombo(combo))
        return std::nullopt;
    const KnobInfo& info = knobs_->info(*knob);
    knobs_->setValue(*knob, comboValueOf(info, comboItems(info), item), true);
    return knob;
}

std::optional<int> PanelModel::chooseName(const PanelControl& combo, std::string_view name)
{
    const std::optional<int> knob = knobOf(combo);
    if (!knob || !isTextCombo(combo))
        return std::nullopt;
    knobs_->setText(*knob, name, true);
    return knob;
}

std::optional<int> PanelModel::spin(const PanelControl& spin, std::string_view buddyText)
{
    const PanelControl* buddy = panel_->find(spin.buddy);
    if (spin.kind != ControlClass::Spin || buddy == nullptr)
        return std::nullopt;
    // The spin's template step is added to whatever the buddy edit holds, and readEdit rejects a
    // buddy that is not an edit; no rewrite flag is returned.
    return readEdit(*buddy, buddyText, spin.step);
}

} // namespace ptx
