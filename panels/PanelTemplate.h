#pragma once
// PanelTemplate: one parameter panel as data — the dialog id, the tab's name,
// the size, and every control with its id, class, place and caption, in tab
// order. The templates are text files in resources/panels/ compiled into the
// program; one generic panel binds their controls to Knobs by id and class
// alone (panels/PanelModel.h), so a new panel needs only a template.
//
// The text form, one control a line (blank lines and # comments skipped):
//
//   panel <dialog id> "<name>" <width> <height>
//   <id|-> <class> <x> <y> <width> <height> ["caption"] [option ...]
//
// Classes: label, group, edit, trackbar, combo, check, radio, button, spin,
// swatch, graph, area. Options: `group` starts a radio group (the buttons
// after it, up to the next `group`, belong to it; only the first carries the
// Knob's id), `buddy=<id>` names the edit a spin button steps and
// `step=<n>` by how much, `right` right-aligns a label, `bold` a bold caption.
// Captions are in double quotes; \" and \\ escape. [any]

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

enum class ControlClass : std::uint8_t {
    Label,    // static text
    Group,    // a frame with a caption around controls
    Edit,     // a number or note name typed in
    Trackbar, // a slider
    Combo,    // a drop-down list; an editable one for preset names
    Check,    // a check box
    Radio,    // one button of a radio group
    Button,   // a push button (the preset buttons, the output panel's "File")
    Spin,     // a small button that steps its buddy edit while held
    Swatch,   // a colour square
    Graph,    // the voice balance graph
    Area,     // a place a later part fills (the instrument's editor)
};

struct PanelControl {
    int id = -1; // -1: none (labels, groups, the radio buttons after the first)
    ControlClass kind = ControlClass::Label;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string caption;
    bool groupStart = false; // radio: this button starts a group
    bool rightAligned = false;
    bool bold = false;
    int buddy = -1; // spin: the edit it steps
    int step = 0;   // spin: the step it sends
    int line = 0;   // the template line, for messages
};

struct PanelTemplate {
    std::int32_t dialogId = 0;
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<PanelControl> controls; // in tab order

    // [any] The control with this id, or null (-1 finds nothing).
    const PanelControl* find(int id) const noexcept;
};

struct PanelTemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// [any] Reads one template; PanelTemplateError names the line and the fault
// (unknown class, a number out of range, a repeated id, a control outside
// the panel, a radio button outside a group, a spin without a buddy).
PanelTemplate parsePanelTemplate(std::string_view text, std::string_view source = "panel");

// [any] The templates compiled into the program, built on first use
// (thread-safe): dialogs 171, 172, 173, 174, 182, 183 and the empty 224.
std::span<const PanelTemplate> builtInPanels();

// [any] The built-in template of a dialog id, or null.
const PanelTemplate* findPanelTemplate(std::int32_t dialogId) noexcept;

// [any] The class's name in the text form ("edit", "trackbar", ...).
std::string_view controlClassName(ControlClass kind) noexcept;

} // namespace ptx
