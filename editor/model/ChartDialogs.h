#pragma once
// The chart's dialogs as data: 200 "Meter", 201 "Measures in Staff", 202
// "Song length", 203 "Layout", 204 "Insert measures" (titled "Delete
// Measures" for deleting), 205 "Transpose" and 232 "Measure division".
// A form lists its controls with their values and ranges; the Qt layer
// shows it and hands back the edited form, which checkForm() accepts or
// refuses with the message to show while the dialog stays open (a value
// outside its range, and meters that could not be divided). The commands
// read the accepted values. [ui]

#include "editor/model/Geometry.h"
#include "song/ChartPosition.h"

#include <optional>
#include <string>
#include <vector>

namespace ptx::editor {

struct FormField {
    enum class Kind { Integer, Check, Choice };
    int control = 0;  // the control's identifier
    Kind kind = Kind::Integer;
    std::string label;
    int value = 0;    // Integer: the number; Check: 0 or 1; Choice: the index chosen
    int min = 0;      // Integer: the range (min > max: any integer)
    int max = -1;
    std::vector<std::string> choices; // Choice: the radio buttons' texts
};

struct DialogForm {
    int id = 0;
    std::string title;
    std::vector<FormField> fields;
    std::optional<Point> at; // open with the top left corner here (the command position's cell, content coordinates)

    // The field of a control (null when the form has none).
    FormField* field(int control) noexcept;
    const FormField* field(int control) const noexcept;
    int value(int control) const noexcept;
};

// The dialogs' and their controls' identifiers.
namespace dialog {
inline constexpr int kMeter = 200;
inline constexpr int kStaffMeasures = 201;
inline constexpr int kSongLength = 202;
inline constexpr int kLayout = 203;
inline constexpr int kMeasures = 204;
inline constexpr int kTranspose = 205;
inline constexpr int kDivision = 232;

inline constexpr int kBeats = 1000;
inline constexpr int kBeatValue = 1001;
inline constexpr int kMeterDivision = 1002;
inline constexpr int kMeasuresInStaff = 1004;
inline constexpr int kApplyToEnd = 1005;
inline constexpr int kMeasuresInSong = 1006;
inline constexpr int kPartNumbers = 1007;   // a Choice: "1,2,3 ..." or "A,B,C..."
inline constexpr int kMeasureNumbers = 1011; // a Choice: "First in staff" or "Every measure"
inline constexpr int kMeasureCount = 1013;
inline constexpr int kSteps = 1014;
inline constexpr int kDivisionValue = 40146;
inline constexpr int kDivisionMeasures = 40147;

inline constexpr int kMaxSongMeasures = 500;
inline constexpr int kMaxInsertedMeasures = 200;
inline constexpr int kMaxTransposeSteps = 127;
} // namespace dialog

// [ui] The forms with their defaults.
DialogForm meterForm(ChartMeter inForce);
DialogForm staffMeasuresForm(int measuresInStaff);
DialogForm songLengthForm(int length);
DialogForm layoutForm(bool partLetters, bool everyMeasureNumber);
DialogForm measuresForm(bool deleting);
DialogForm transposeForm();
DialogForm divisionForm(int division);

// [ui] A control's value changed while the dialog is open: the Meter
// dialog copies "Beats per measure" into "Measure division".
void fieldEdited(DialogForm& form, int control, int value);

struct FormCheck {
    bool ok = true;
    int control = 0;      // the control to go back to
    std::string message;  // shown while the dialog stays open
};
// [ui] Whether the dialog may close with these values. `meterOfMeasure` is
// the meter of the command position's measure (the division dialog divides it).
FormCheck checkForm(const DialogForm& form, ChartMeter meterOfMeasure = {});

} // namespace ptx::editor
