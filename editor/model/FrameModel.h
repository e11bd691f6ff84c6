#pragma once
// FrameModel: the decisions of the editor frame. The frame's size from the
// "Layout" values, the enabled and checked state of its commands, the chart
// audition button with its Shift menu, the instant playback switch and the
// rhythm sources, the warning gate ("Warnings"), the profile values of
// "Layout", "General" and "ToolBars", and the help topic of each help
// command. The Qt frame shows what it says and calls it for every click.
//
// Profile values are read once when the frame opens and written back when it
// closes; a damaged value is clamped to a sane range. [ui] throughout.

#include "editor/model/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ptx {
class KnobSet;
class Profile;
class SongEngine;
} // namespace ptx

namespace ptx::editor {

// Section "Layout".
struct LayoutValues {
    bool enableChart = true;
    bool enableParameters = true;
    bool enableAddParameters = false;
    std::int32_t chartAll = 50;        // height of the chart row of the splitter
    std::int32_t chartParam = 250;
    std::int32_t chartAddParam = 250;
    std::int32_t parametersAll = 78;   // height of the parameter row
    std::int32_t parametersChart = 78;
    std::int32_t parametersAddParam = 78;
    std::int32_t addParametersAll = 200;
    std::int32_t addParametersChart = 270;
    std::int32_t addParametersParam = 270;
    std::int32_t treeView = 120;
    std::int32_t frameX = 682;         // editor width
    std::int32_t frameY = 400;         // editor height, the status strip included
    // The chart view's own values of the section.
    bool drawPositionNotes = true;     // "DrawMelodyPosition"
    bool sharps = false;               // "ChartSign"

    static LayoutValues read(const Profile& profile);
    void write(Profile& profile) const;
};

// Section "General" and the switches of "Undocumented" the frame reads.
struct GeneralValues {
    std::int32_t rhythmSource = 0;    // "RSType"
    bool showSaveDefaults = false;    // "Undocumented" / "ShowSaveDefaults"
    std::int32_t showChordIndex = 0;  // "Undocumented" / "ShowChordIndex"

    static GeneralValues read(const Profile& profile);
};

// [any] The editor's size for stored values: each capped (760 × 520) and at
// least 0; the frame gets the height less the status strip.
Size editorSizeFor(std::int32_t frameX, std::int32_t frameY) noexcept;
Rect frameRectFor(Size editor) noexcept;

struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
};

// What a click on the chart audition button does.
struct AuditionClick {
    bool toggled = false;            // AU__ was inverted
    std::optional<Point> menuAt;     // Shift: open menu 139 here (screen or frame coordinates, as given)
};

// What the frame's bars show; the Qt layer answers.
struct BarVisibility {
    bool keyboard = true;
    bool chordBank = false;
    bool patternBank = false;
    bool toolbar = true;
};

class FrameModel {
public:
    FrameModel(SongEngine& engine, Profile& profile);

    const LayoutValues& layout() const noexcept { return layout_; }
    LayoutValues& layout() noexcept { return layout_; }
    const GeneralValues& general() const noexcept { return general_; }

    // The editor's and the frame's rectangles for the stored size.
    Size editorSize() const noexcept { return editorSizeFor(layout_.frameX, layout_.frameY); }
    // The host's window was resized: the editor follows and remembers it.
    void editorResized(Size size) noexcept;

    // The enabled, checked and checkable state of a frame command (the
    // chart view answers for its own).
    CommandState state(int command, const BarVisibility& bars) const;

    // 40024: without Shift inverts AU__ (all four options on when it came
    // on with none); with Shift only asks for the "Audition" menu, at the
    // button's top right corner on a toolbar taller than wide, else at its
    // bottom left corner.
    AuditionClick clickAudition(bool shift, Rect button, Size toolbar);
    // 40160..40163: inverts the option; with none left on, AU__ goes off.
    void toggleAuditionOption(int command);
    // 40029: inverts instant playback; true when it came on (the caller then
    // shows warning 57653 through the gate, key "RealTime").
    bool toggleInstantPlayback();
    // 40191..40193.
    void setRhythmSource(int command);

    // The warning gate: a warning with a key whose stored value is 0 counts
    // as confirmed without being shown; only a warning with a key offers
    // "Don't show this message again".
    struct WarningShow {
        bool show = true;
        bool checkBox = false;
    };
    WarningShow warningGate(std::string_view key) const { return {!warningSuppressed(key), !key.empty()}; }
    bool warningSuppressed(std::string_view key) const;
    // The warning dialog closed: 0 when "Don't show this message again" was
    // checked, 1 otherwise. Keyless warnings store nothing.
    void warningClosed(std::string_view key, bool dontShowAgain);

    // The help topic of a help command: 0 the contents, -1 not a help command.
    static int helpContext(int command) noexcept;
    // The address of a web page command (strings 57022..57029), empty when none.
    static std::string webAddress(int command);

    // Bar state ("ToolBars" / "State"), opaque to the model.
    std::string toolBarState() const;
    void setToolBarState(std::string_view state);

    // The frame closes: the layout values go back to the profile.
    void storeLayout();

    SongEngine& engine() noexcept { return engine_; }
    Profile& profile() noexcept { return profile_; }

private:
    KnobSet& knobs() noexcept;
    const KnobSet& knobs() const noexcept;

    SongEngine& engine_;
    Profile& profile_;
    LayoutValues layout_;
    GeneralValues general_;
};

} // namespace ptx::editor
