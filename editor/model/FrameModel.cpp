/*
 * Holds the editor frame's persistent settings and switch states, and answers which commands are
 * enabled or checked. The constructor reads LayoutValues and GeneralValues from the profile once;
 * they are kept in memory and written back only by storeLayout, while warning choices and the
 * toolbar state go to the profile at once. The audition switches live in engine knobs: a master
 * plus four options, kept consistent by clickAudition and toggleAuditionOption. Instant playback
 * and the rhythm source are read from and written to the engine.
 */
#include "editor/model/FrameModel.h"

#include "editor/model/CommandIds.h"
#include "editor/model/EditorConfig.h"
#include "knobs/KnobSet.h"
#include "platform/Profile.h"
#include "resources/StringTable.h"
#include "song/SongEngine.h"
#include "knobs/KnobIndex.h"

#include <algorithm>
#include <array>

namespace ptx::editor {

namespace {

constexpr std::string_view kLayout = "Layout";
constexpr std::string_view kGeneral = "General";
constexpr std::string_view kWarnings = "Warnings";
constexpr std::string_view kToolBars = "ToolBars";

// Audition switches (knobs): the master and its four options.
constexpr int kAuditionMaster = knobIndex("AU__");
// Indexed by command minus kAuditionMouse, so 40160 maps to knob 80 and 40163 to knob 83.
constexpr std::array<int, 4> kAuditionOptions{80, 81, 82, 83}; // AUms AUtb AUmp AUau

// Pane sizes and frame sides beyond these are no window anyone has.
constexpr std::int32_t kMaxPane = 4096;
constexpr std::int32_t kMaxSide = 16384;

std::int32_t readClamped(const Profile& p, std::string_view key, std::int32_t fallback, std::int32_t lo,
                         std::int32_t hi)
{
    // An out-of-range stored value is pulled to the nearest bound: -5 reads as 0, and 9000 for a
    // pane reads as 4096.
    return std::clamp(p.getInt(kLayout, key, fallback), lo, hi);
}

struct LayoutField {
    const char* key;
    std::int32_t LayoutValues::*value;
    std::int32_t max;
};

// Member pointers let read and write walk one table, so each key stays paired with its field and
// its upper bound.
constexpr std::array<LayoutField, 12> kLayoutFields{{
    {"Chart-all", &LayoutValues::chartAll, kMaxPane},
    {"Chart-param", &LayoutValues::chartParam, kMaxPane},
    {"Chart-addparam", &LayoutValues::chartAddParam, kMaxPane},
    {"Parameters-all", &LayoutValues::parametersAll, kMaxPane},
    {"Parameters-chart", &LayoutValues::parametersChart, kMaxPane},
    {"Parameters-addparam", &LayoutValues::parametersAddParam, kMaxPane},
    {"Add parameters-all", &LayoutValues::addParametersAll, kMaxPane},
    {"Add parameters-chart", &LayoutValues::addParametersChart, kMaxPane},
    {"Add parameters-param", &LayoutValues::addParametersParam, kMaxPane},
    {"TreeView", &LayoutValues::treeView, kMaxPane},
    {"FrameX", &LayoutValues::frameX, kMaxSide},
    {"FrameY", &LayoutValues::frameY, kMaxSide},
}};

// Booleans: any non-zero value reads as true; the frame's own flags are
// written as -1 for true, the chart view's as 1.
struct LayoutFlag {
    const char* key;
    bool LayoutValues::*value;
    std::int32_t storedTrue;
};

constexpr std::array<LayoutFlag, 5> kLayoutFlags{{
    {"Enable chart", &LayoutValues::enableChart, -1},
    {"Enable parameters", &LayoutValues::enableParameters, -1},
    {"Enable add parameters", &LayoutValues::enableAddParameters, -1},
    {"DrawMelodyPosition", &LayoutValues::drawPositionNotes, 1},
    {"ChartSign", &LayoutValues::sharps, 1},
}};

} // namespace

LayoutValues LayoutValues::read(const Profile& profile)
{
    LayoutValues v;
    for (const LayoutField& f : kLayoutFields)
        v.*f.value = readClamped(profile, f.key, v.*f.value, 0, f.max);
    for (const LayoutFlag& f : kLayoutFlags)
        v.*f.value = profile.getInt(kLayout, f.key, v.*f.value ? 1 : 0) != 0;
    return v;
}

void LayoutValues::write(Profile& profile) const
{
    for (const LayoutField& f : kLayoutFields)
        profile.setInt(kLayout, f.key, this->*f.value);
    for (const LayoutFlag& f : kLayoutFlags)
        profile.setInt(kLayout, f.key, this->*f.value ? f.storedTrue : 0);
}

GeneralValues GeneralValues::read(const Profile& profile)
{
    GeneralValues v;
    // RSType is clamped to 0..2, the offsets of the three rhythm source commands.
    v.rhythmSource = std::clamp(profile.getInt(kGeneral, "RSType", 0), 0, 2);
    v.showSaveDefaults = profile.getInt(Profile::kUndocumented, "ShowSaveDefaults", 0) != 0;
    v.showChordIndex = std::clamp(profile.getInt(Profile::kUndocumented, "ShowChordIndex", 0), 0, 1);
    return v;
}

Size editorSizeFor(std::int32_t frameX, std::int32_t frameY) noexcept
{
    // For example, a stored 1000x300 gives 760x300, and a negative side gives 0.
    return {std::clamp(frameX, 0, config::kMaxEditorWidth), std::clamp(frameY, 0, config::kMaxEditorHeight)};
}

Rect frameRectFor(Size editor) noexcept
{
    // The status strip is taken from the bottom: a 760x520 editor leaves a frame 500 high, and an
    // editor under 20 high leaves 0.
    return {0, 0, editor.width, std::max(0, editor.height - config::kStatusStripHeight)};
}

FrameModel::FrameModel(SongEngine& engine, Profile& profile)
    : engine_(engine), profile_(profile), layout_(LayoutValues::read(profile)), general_(GeneralValues::read(profile))
{
}

KnobSet& FrameModel::knobs() noexcept { return engine_.knobs(); }
const KnobSet& FrameModel::knobs() const noexcept { return engine_.knobs(); }

void FrameModel::editorResized(Size size) noexcept
{
    // The remembered frame size is capped only at kMaxSide; the 760x520 limit is applied
    // separately by editorSizeFor.
    layout_.frameX = std::clamp(size.width, 0, kMaxSide);
    layout_.frameY = std::clamp(size.height, 0, kMaxSide);
}

CommandState FrameModel::state(int command, const BarVisibility& bars) const
{
    CommandState s;
    auto knobOn = [this](int index) { return knobs().value(index) != 0; };
    switch (command) {
    case cmd::kChartAudition:
        return {true, knobOn(kAuditionMaster), true};
    case cmd::kAuditionMouse:
    case cmd::kAuditionArrows:
    case cmd::kAuditionPlusMinus:
    case cmd::kAuditionAuto:
        // The checked value is the option's own knob, found at command minus kAuditionMouse in
        // kAuditionOptions.
        return {true, knobOn(kAuditionOptions[std::size_t(command - cmd::kAuditionMouse)]), true};
    case cmd::kInstantPlayback:
        return {true, engine_.instant(), true};
    case cmd::kSourcePluginAndTrack:
    case cmd::kSourcePluginOnly:
    case cmd::kSourceTrackOnly:
        // Checked when the engine's source equals the command's offset, for example 40192 while
        // the source is 1.
        return {true, engine_.rhythmSource() == command - cmd::kSourcePluginAndTrack, true};
    case cmd::kSaveFactory:
        return {general_.showSaveDefaults, false, false};
    case cmd::kKeyboardBar: return {true, bars.keyboard, true};
    case cmd::kChordBankBar: return {true, bars.chordBank, true};
    case cmd::kPatternBankBar: return {true, bars.patternBank, true};
    case cmd::kToolBar: return {true, bars.toolbar, true};
    case cmd::kDragMidi: return {false, false, false}; // comes with drag and drop
    default: break;
    }
    // The bank commands follow the chord bank bar's visibility, and only the two sort commands,
    // 40151 and 40152, get a true third value.
    if (command >= cmd::kBankFirst && command <= cmd::kBankLast)
        return {bars.chordBank, false, command <= cmd::kBankSortByType};
    if (command >= cmd::kWebFirst && command <= cmd::kWebLast)
        return {!webAddress(command).empty(), false, false};
    // Any other command gets a default-constructed CommandState.
    return s;
}

AuditionClick FrameModel::clickAudition(bool shift, Rect button, Size toolbar)
{
    AuditionClick click;
    if (shift) {
        // A toolbar taller than it is wide is vertical, so the menu opens at the button's top
        // right; otherwise it opens at its bottom left. No knob changes and toggled stays false.
        click.menuAt = toolbar.height > toolbar.width ? Point{button.right, button.top} : Point{button.left, button.bottom};
        return click;
    }
    const bool on = knobs().value(kAuditionMaster) == 0;
    knobs().setValue(kAuditionMaster, on ? 1 : 0);
    // Turning the master on while every option is off switches all four options on, so the master
    // does not end up on with no option.
    if (on && std::none_of(kAuditionOptions.begin(), kAuditionOptions.end(),
                           [this](int k) { return knobs().value(k) != 0; }))
        for (int k : kAuditionOptions)
            knobs().setValue(k, 1);
    click.toggled = true;
    return click;
}

void FrameModel::toggleAuditionOption(int command)
{
    if (command < cmd::kAuditionMouse || command > cmd::kAuditionAuto)
        return;
    const int knob = kAuditionOptions[std::size_t(command - cmd::kAuditionMouse)];
    knobs().setValue(knob, knobs().value(knob) != 0 ? 0 : 1);
    // The last option switched off takes the master switch with it; an
    // option switched on never turns the master off.
    if (std::none_of(kAuditionOptions.begin(), kAuditionOptions.end(), [this](int k) { return knobs().value(k) != 0; }))
        knobs().setValue(kAuditionMaster, 0);
}

bool FrameModel::toggleInstantPlayback()
{
    const bool on = !engine_.instant();
    engine_.setInstant(on);
    return on;
}

void FrameModel::setRhythmSource(int command)
{
    if (command < cmd::kSourcePluginAndTrack || command > cmd::kSourceTrackOnly)
        return;
    engine_.setRhythmSource(command - cmd::kSourcePluginAndTrack);
    // Also kept in general_ so that storeLayout writes the choice to RSType.
    general_.rhythmSource = command - cmd::kSourcePluginAndTrack;
}

bool FrameModel::warningSuppressed(std::string_view key) const
{
    // A key never written reads as 1 and so shows its warning; an empty key is never suppressed.
    return !key.empty() && profile_.getInt(kWarnings, key, 1) == 0;
}

void FrameModel::warningClosed(std::string_view key, bool dontShowAgain)
{
    // 0 records don't-show-again; closing with the box unchecked writes 1, which turns the warning
    // back on.
    if (!key.empty())
        profile_.setInt(kWarnings, key, dontShowAgain ? 0 : 1);
}

int FrameModel::helpContext(int command) noexcept
{
    if (command == cmd::kHelpTopics || command == cmd::kHelp)
        return 0;
    // kTutorials..kInterfaceElements map to 65545..65550; -1 means the command has no help page.
    if (command >= cmd::kTutorials && command <= cmd::kInterfaceElements)
        return 65545 + (command - cmd::kTutorials);
    if (command == cmd::kQuickGuide)
        return 65552;
    if (command == cmd::kShortcuts)
        return 65554;
    return -1;
}

std::string FrameModel::webAddress(int command)
{
    if (command < cmd::kWebFirst || command > cmd::kWebLast)
        return {};
    // kWebFirst reads string 57022 and kWebLast 57029; an empty string disables the command in
    // state and makes run open nothing.
    return std::string(resourceString(57022 + (command - cmd::kWebFirst)));
}

std::string FrameModel::toolBarState() const { return profile_.getString(kToolBars, "State", ""); }

void FrameModel::setToolBarState(std::string_view state) { profile_.setString(kToolBars, "State", state); }

void FrameModel::storeLayout()
{
    layout_.write(profile_);
    // Only here do the layout values and the rhythm source reach the profile.
    profile_.setInt(kGeneral, "RSType", general_.rhythmSource);
}

} // namespace ptx::editor
