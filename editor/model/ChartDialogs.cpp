/*
 * Builds the chart's editing dialogs as generic forms of integer, check and choice fields, and
 * checks the values when OK is pressed. Each builder fills its fields from the chart's current
 * state and gives every integer field its allowed range. fieldEdited updates a field as the user
 * types, and in the Meter dialog it keeps the division in step with the beats. checkForm then
 * enforces each integer field's range, and for the Meter and Division dialogs it also rejects a
 * division the measure cannot hold.
 */
#include "editor/model/ChartDialogs.h"

namespace ptx::editor {

using namespace dialog;

namespace {

// Leaves `kind` at its default. checkForm range-checks only fields whose kind is Integer.
FormField integer(int control, std::string label, int value, int min, int max)
{
    FormField f;
    f.control = control;
    f.label = std::move(label);
    f.value = value;
    f.min = min;
    f.max = max;
    return f;
}

FormField check(int control, std::string label, bool value)
{
    FormField f;
    f.control = control;
    f.kind = FormField::Kind::Check;
    f.label = std::move(label);
    f.value = value ? 1 : 0;
    return f;
}

FormField choice(int control, std::string label, int value, std::vector<std::string> choices)
{
    FormField f;
    f.control = control;
    f.kind = FormField::Kind::Choice;
    f.label = std::move(label);
    f.value = value;
    f.choices = std::move(choices);
    return f;
}

DialogForm form(int id, std::string title, std::vector<FormField> fields)
{
    return DialogForm{id, std::move(title), std::move(fields), std::nullopt};
}

// A meter whose slots would get no tick at 240 per quarter cannot be laid
// out (every position conversion divides by the ticks of a slot).
bool slotsHaveTicks(int beats, int beatValue, int division) noexcept
{
    // 960 is a whole note at 240 ticks per quarter, so this is the number of ticks in a measure,
    // using integer division. For 4/4 that is 960, and a division of 16 passes. For 2/128 it is
    // 960 * 2 / 128 = 15, so a division of 16 is refused.
    return beatValue > 0 && 960 * beats / beatValue >= division;
}

FormCheck refuse(int control, std::string message) { return {false, control, std::move(message)}; }

} // namespace

FormField* DialogForm::field(int control) noexcept
{
    for (FormField& f : fields)
        if (f.control == control)
            return &f;
    return nullptr;
}

const FormField* DialogForm::field(int control) const noexcept
{
    // Reuses the non-const lookup. Nothing is written through the pointer it returns.
    return const_cast<DialogForm*>(this)->field(control);
}

int DialogForm::value(int control) const noexcept
{
    const FormField* f = field(control);
    // A control missing from the form reads as 0. In the Meter check, a missing beat value
    // therefore fails slotsHaveTicks instead of dividing by zero.
    return f != nullptr ? f->value : 0;
}

DialogForm meterForm(ChartMeter inForce)
{
    return form(kMeter, "Meter",
                {integer(kBeats, "Beats per measure", inForce.beats, 2, 16),
                 integer(kBeatValue, "Beat value", inForce.beatValue, 2, 128),
                 integer(kMeterDivision, "Measure division", inForce.division, 1, 16)});
}

DialogForm staffMeasuresForm(int measuresInStaff)
{
    return form(kStaffMeasures, "Measures in Staff",
                {integer(kMeasuresInStaff, "Measures in Staff", measuresInStaff, 1, 16),
                 check(kApplyToEnd, "Apply to the end of song", true)});
}

DialogForm songLengthForm(int length)
{
    return form(kSongLength, "Song length", {integer(kMeasuresInSong, "Measures in song", length, 1, kMaxSongMeasures)});
}

DialogForm layoutForm(bool partLetters, bool everyMeasureNumber)
{
    return form(kLayout, "Layout",
                {choice(kPartNumbers, "Part numbers", partLetters ? 1 : 0, {"1,2,3 ...", "A,B,C..."}),
                 choice(kMeasureNumbers, "Measure numbers", everyMeasureNumber ? 1 : 0,
                        {"First in staff", "Every measure"})});
}

DialogForm measuresForm(bool deleting)
{
    return form(kMeasures, deleting ? "Delete Measures" : "Insert measures",
                {integer(kMeasureCount, "Measures", 1, 1, kMaxInsertedMeasures)});
}

DialogForm transposeForm()
{
    // The range is symmetric around zero, so negative steps transpose downward.
    return form(kTranspose, "Transpose", {integer(kSteps, "Steps", 1, -kMaxTransposeSteps, kMaxTransposeSteps)});
}

DialogForm divisionForm(int division)
{
    // The number of measures is any integer here; checkForm asks for at least one.
    return form(kDivision, "Measure division",
                {integer(kDivisionValue, "Division", division, 2, 16), integer(kDivisionMeasures, "Measures", 1, 1, 0)});
}

void fieldEdited(DialogForm& form, int control, int value)
{
    if (FormField* f = form.field(control))
        f->value = value;
    // Typing a beat count sets the division to the same number. For example, beats 6 also makes
    // the division 6, and the user can change it afterwards.
    if (form.id == kMeter && control == kBeats)
        if (FormField* division = form.field(kMeterDivision))
            division->value = value;
}

FormCheck checkForm(const DialogForm& form, ChartMeter meterOfMeasure)
{
    // Only the first integer field out of range is reported, named by its control. Check and
    // Choice fields are never range-checked.
    for (const FormField& f : form.fields)
        if (f.kind == FormField::Kind::Integer && f.min <= f.max && (f.value < f.min || f.value > f.max))
            return refuse(f.control, "Please enter an integer between " + std::to_string(f.min) + " and "
                                         + std::to_string(f.max) + ".");
    if (form.id == kMeter) {
        const int beats = form.value(kBeats), beatValue = form.value(kBeatValue), division = form.value(kMeterDivision);
        if (!slotsHaveTicks(beats, beatValue, division))
            return refuse(kMeterDivision, "A measure of " + std::to_string(beats) + "/" + std::to_string(beatValue)
                                              + " cannot be divided into " + std::to_string(division) + " slots.");
    }
    if (form.id == kDivision) {
        if (form.value(kDivisionMeasures) < 1)
            return refuse(kDivisionMeasures, "Please enter at least 1 measure.");
        // The Division dialog has no meter of its own, so the division is tested against the meter
        // of the measure at the command position, passed in by the caller.
        if (!slotsHaveTicks(meterOfMeasure.beats, meterOfMeasure.beatValue, form.value(kDivisionValue)))
            return refuse(kDivisionValue, "A measure of " + std::to_string(meterOfMeasure.beats) + "/"
                                              + std::to_string(meterOfMeasure.beatValue) + " cannot be divided into "
                                              + std::to_string(form.value(kDivisionValue)) + " slots.");
    }
    // Reached only when no rule refused the values. It returns the default-constructed FormCheck,
    // not one built by refuse.
    return {};
}

} // namespace ptx::editor
