/*
 * Converts strum patterns between a text grid of stroke letters and PatternData note events, in
 * both directions, with step sizes given in ticks at 240 a quarter. parseStrokeGrid checks the
 * meter and step size, then a GridReader walks the text character by character, turning letters
 * into note events whose velocity comes from the letter, its touch (normal, accented or ghosted)
 * and its place in the measure, lengthening them with holds and counting steps per measure. Errors
 * are thrown as GridError with a 1-based character position, or 0 for the grid as a whole.
 * formatStrokeGrid goes the other way: it finds the coarsest step all notes sit on, fills one cell
 * per step, picks each stroke's nearest touch, marks holds and groups cells into beats and
 * measures.
 */
#include "tools/library-compiler/StrokeGrid.h"

#include "strum/PatternData.h"
#include "tools/library-compiler/StrokeLetter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <numeric>

namespace ptx {

namespace {

struct DivisionName {
    std::string_view name;
    std::int32_t stepTicks; // at 240 per quarter
};

// clang-format off
constexpr std::array<DivisionName, 7> kDivisions = {{
    {"4",   240},
    {"8",   120},
    {"16",   60},
    {"32",   30},
    {"4t",  160},
    {"8t",   80},
    {"16t",  40},
}};
// clang-format on

std::int32_t measureTicksAt(MeterFraction meter, std::int32_t division)
{
    // 3/4 at 240 a quarter gives 3 * 240 * 4 / 4 = 720 ticks; 6/8 gives 6 * 240 * 4 / 8 = 720 too.
    return meter.numerator * division * 4 / meter.denominator;
}

// The shading of a stroke at `tick` from the start of its measure.
int metricShade(std::int32_t tick, std::int32_t beatTicks)
{
    // The first step of a measure is lifted, other steps on a beat are left alone and steps
    // between beats are lowered.
    if (tick == 0)
        return kDownbeatLift;
    return tick % beatTicks == 0 ? 0 : -kOffbeatDip;
}

int gridVelocity(const StrokeLetter& letter, StrokeTouch touch, int shade)
{
    // Ghosted strokes ignore the metric shading, and the result is clamped to the 1..127 velocity
    // range.
    const int v = touchVelocity(letter.velocityClass, touch) + (touch == StrokeTouch::Ghosted ? 0 : shade);
    return std::clamp(v, 1, 127);
}

std::string describeMeter(MeterFraction meter)
{
    return std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator);
}

// Reads the grid text step by step; one instance per grid.
class GridReader {
public:
    // checkGridShape runs first, so stepTicks is nonzero and divides the measure: 4/4 with "16"
    // steps gives 960 / 60 = 16 steps.
    GridReader(MeterFraction meter, std::int32_t stepTicks)
        : meter_(meter), stepTicks_(stepTicks), measureTicks_(measureTicksAt(meter, kGridTicksPerQuarter)),
          beatTicks_(gridBeatTicks(meter, kGridTicksPerQuarter))
    {
        stepsPerMeasure_ = measureTicks_ / stepTicks_;
    }

    StrokeGrid read(std::string_view text)
    {
        for (pos_ = 0; pos_ < text.size(); ++pos_)
            readChar(text, text[pos_]);
        // After the loop, errors from finish point at the last character, or at position 1 for
        // empty text.
        pos_ = text.empty() ? 0 : text.size() - 1; // what is missing, is missing at the end
        finish();
        return std::move(grid_);
    }

private:
    // pos_ is the reader's current index, so the reported position is the 1-based character the
    // error was found at.
    [[noreturn]] void fail(const std::string& what) const { throw GridError(what, pos_ + 1); }
    [[noreturn]] static void failWhole(const std::string& what) { throw GridError(what, 0); }

    void readChar(std::string_view text, char c)
    {
        // Whitespace has no meaning, so "> x" still accents the x and "xx xx" is four steps.
        if (std::isspace(static_cast<unsigned char>(c)))
            return;
        if (c == '|')
            return endMeasure();
        if (c == '>') {
            if (pendingAccent_)
                fail("two accent marks in a row");
            pendingAccent_ = true;
            return;
        }
        // An accent followed by a bar is caught in endMeasure; followed by a rest, hold or
        // parenthesis it is caught here.
        if (pendingAccent_ && (c == '.' || c == '-' || c == '('))
            fail(std::string("an accent mark needs a stroke letter after it, not '") + c + "'");
        if (c == '.')
            return rest();
        if (c == '-')
            return hold();
        if (c == '(')
            return ghost(text);
        const StrokeLetter* letter = findStrokeLetter(c);
        if (letter == nullptr)
            fail(std::string("'") + c + "' is no stroke letter");
        // A letter that is itself a ghosted form is always ghosted and takes no accent.
        if (pendingAccent_ && letter->ghostLetter)
            fail(std::string("'") + c + "' is a ghosted stroke and cannot be accented");
        stroke(*letter, letter->ghostLetter ? StrokeTouch::Ghosted
                                            : (pendingAccent_ ? StrokeTouch::Accented : StrokeTouch::Normal));
        pendingAccent_ = false;
    }

    void ghost(std::string_view text)
    {
        // "(x)" needs the closing parenthesis exactly two characters on; pos_ then steps to the
        // letter and then to ')', and the loop's own increment moves past it.
        if (pos_ + 2 >= text.size() || text[pos_ + 2] != ')')
            fail("a ghosted stroke is written as one letter in parentheses, like (x)");
        ++pos_;
        const StrokeLetter* letter = findStrokeLetter(text[pos_]);
        if (letter == nullptr || letter->ghostLetter)
            fail(std::string("'") + text[pos_] + "' cannot be ghosted");
        stroke(*letter, StrokeTouch::Ghosted);
        ++pos_;
    }

    void stroke(const StrokeLetter& letter, StrokeTouch touch)
    {
        PatternEvent e;
        e.time = tick();
        e.kind = PatternEventKind::Note;
        e.data1 = letter.code;
        // The shade uses the step's position before nextStep advances it, so the stroke is shaded
        // for the step it stands on.
        e.data2 = static_cast<std::uint8_t>(gridVelocity(letter, touch, metricShade(stepInMeasure_ * stepTicks_, beatTicks_)));
        e.length = stepTicks_;
        grid_.events.push_back(e);
        // Only a stroke allows holds; a rest clears this again, while a bar does not.
        holding_ = true;
        nextStep();
    }

    void rest()
    {
        holding_ = false;
        nextStep();
    }

    void hold()
    {
        if (!holding_)
            fail(grid_.events.empty() ? "a hold (-) needs a stroke before it"
                                      : "a hold (-) after a rest: a rest already lets the strings ring");
        // A hold lengthens the last stroke by one step, also across a bar: "x---|----" in 4/4
        // quarter steps gives one stroke of 1920 ticks.
        grid_.events.back().length += stepTicks_;
        nextStep();
    }

    void nextStep()
    {
        // Fails on the step that goes past the measure: the ninth step of an eight-step measure.
        if (++stepInMeasure_ > stepsPerMeasure_)
            fail("measure " + std::to_string(grid_.measures + 1) + " has more than "
                 + std::to_string(stepsPerMeasure_) + " steps");
    }

    // The absolute tick: closed measures times the measure length plus the steps taken in this
    // one.
    std::int32_t tick() const { return grid_.measures * measureTicks_ + stepInMeasure_ * stepTicks_; }

    void endMeasure()
    {
        if (pendingAccent_)
            fail("an accent mark needs a stroke letter after it");
        if (stepInMeasure_ > 0)
            return closeMeasure();
        // Only the grid's first "|" may stand before any step.
        if (grid_.measures > 0 || leadingBar_)
            fail("an empty measure");
        // A single leading "|" is allowed before the first step; a second bar with no steps
        // between, or a bar right after another, is an empty measure.
        leadingBar_ = true;
    }

    void closeMeasure()
    {
        // Every measure must be complete, the last one included, since finish closes it the same
        // way.
        if (stepInMeasure_ != stepsPerMeasure_)
            fail("measure " + std::to_string(grid_.measures + 1) + " has " + std::to_string(stepInMeasure_)
                 + " steps; a " + describeMeter(meter_) + " measure has " + std::to_string(stepsPerMeasure_));
        // Counting the measure first and comparing after lets exactly kMaxGridMeasures measures
        // through.
        if (++grid_.measures > kMaxGridMeasures)
            fail("more than " + std::to_string(kMaxGridMeasures) + " measures");
        stepInMeasure_ = 0;
    }

    void finish()
    {
        if (pendingAccent_)
            fail("an accent mark needs a stroke letter after it");
        // A grid may end with or without a closing bar; an unclosed last measure is closed here.
        if (stepInMeasure_ > 0)
            closeMeasure();
        if (grid_.events.empty())
            failWhole("the grid has no stroke");
        std::int32_t end = 0;
        for (const PatternEvent& e : grid_.events)
            end = std::max(end, e.time + e.length);
        // Some sound must reach past the start of the last measure: with two 960-tick measures,
        // "x---|...." ends at 960 and fails, while "x---|----" ends at 1920 and passes.
        if (end <= (grid_.measures - 1) * measureTicks_)
            failWhole("no stroke sounds in measure " + std::to_string(grid_.measures)
                 + ": the pattern would be a measure shorter than written");
    }

    MeterFraction meter_;
    std::int32_t stepTicks_;
    std::int32_t measureTicks_;
    std::int32_t beatTicks_;
    std::int32_t stepsPerMeasure_ = 0;
    StrokeGrid grid_;
    std::size_t pos_ = 0;
    std::int32_t stepInMeasure_ = 0;
    bool pendingAccent_ = false;
    bool holding_ = false;
    bool leadingBar_ = false;
};

// Rejects grids that cannot be read before any character is looked at; every error here is about
// the whole grid, position 0.
void checkGridShape(std::size_t textBytes, MeterFraction meter, std::int32_t stepTicks)
{
    if (textBytes > kMaxGridTextBytes)
        throw GridError("the grid is longer than " + std::to_string(kMaxGridTextBytes) + " characters", 0);
    // The denominator must divide 960 ticks a whole note, so 4 and 8 pass while 5 fails.
    if (meter.numerator < 1 || meter.numerator > kMaxMeterPart || meter.denominator < 1
        || (kGridTicksPerQuarter * 4) % meter.denominator != 0)
        throw GridError("no grid for the meter " + describeMeter(meter), 0);
    const std::int32_t measure = measureTicksAt(meter, kGridTicksPerQuarter);
    // 5/8 with quarter steps: the measure is 600 ticks and 600 % 240 is not 0, so it is rejected.
    if (stepTicks < 1 || measure % stepTicks != 0)
        throw GridError("a " + describeMeter(meter) + " measure is no whole number of "
                        + gridDivisionName(stepTicks, kGridTicksPerQuarter) + " steps", 0);
    if (measure / stepTicks > kMaxGridStepsPerMeasure)
        throw GridError("more than " + std::to_string(kMaxGridStepsPerMeasure) + " steps a measure", 0);
}

// ---- writing a grid -------------------------------------------------------------

StrokeTouch nearestTouch(const StrokeLetter& letter, int velocity, int shade)
{
    // Tries Accented, then Ghosted, against Normal; only a strictly closer velocity replaces the
    // choice, so ties keep the earlier touch.
    StrokeTouch best = StrokeTouch::Normal;
    for (StrokeTouch t : {StrokeTouch::Accented, StrokeTouch::Ghosted})
        if (std::abs(velocity - gridVelocity(letter, t, shade))
            < std::abs(velocity - gridVelocity(letter, best, shade)))
            best = t;
    return best;
}

std::string strokeCell(const StrokeLetter& letter, StrokeTouch touch)
{
    if (touch == StrokeTouch::Accented)
        return std::string(">") + letter.letter;
    if (touch != StrokeTouch::Ghosted)
        return std::string(1, letter.letter);
    // Ghosted strokes with codes 17 and 18 are written as the plain letters d and u instead of a
    // letter in parentheses.
    if (letter.code == 17)
        return "d";
    if (letter.code == 18)
        return "u";
    return std::string("(") + letter.letter + ")";
}

std::vector<const PatternEvent*> notesOf(const PatternData& data)
{
    std::vector<const PatternEvent*> notes;
    for (const PatternEvent& e : data.events)
        if (e.isNote())
            notes.push_back(&e);
    return notes;
}

std::int32_t coarsestStep(const std::vector<const PatternEvent*>& notes, std::int32_t measure)
{
    std::int32_t step = measure;
    for (const PatternEvent* e : notes) {
        // The gcd of the measure with every start and nonzero length: notes at 0, 240 and 480,
        // each 240 long, in a 960-tick measure give a 240-tick step.
        step = std::gcd(step, e->time);
        if (e->length > 0)
            step = std::gcd(step, e->length);
    }
    return std::max(step, 1);
}

} // namespace

std::optional<std::int32_t> gridStepTicks(std::string_view division) noexcept
{
    for (const DivisionName& d : kDivisions)
        if (d.name == division)
            return d.stepTicks;
    return std::nullopt;
}

std::string gridDivisionName(std::int32_t stepTicks, std::int32_t division)
{
    for (const DivisionName& d : kDivisions)
        if (std::int64_t{d.stepTicks} * division == std::int64_t{stepTicks} * kGridTicksPerQuarter)
            return std::string(d.name);
    return std::to_string(stepTicks) + " ticks";
}

std::int32_t gridBeatTicks(MeterFraction meter, std::int32_t division) noexcept
{
    // Eighth-note meters divisible by three beat in dotted quarters (360 at 240 a quarter); other
    // eighth-note meters beat in eighths (120); all other meters beat in quarters.
    if (meter.denominator == 8)
        return meter.numerator % 3 == 0 ? division * 3 / 2 : division / 2;
    return std::max(division, 1);
}

StrokeGrid parseStrokeGrid(std::string_view text, MeterFraction meter, std::int32_t stepTicks)
{
    checkGridShape(text.size(), meter, stepTicks);
    return GridReader(meter, stepTicks).read(text);
}

FormattedGrid formatStrokeGrid(const PatternData& data)
{
    const std::int32_t measure = data.measureTicks();
    const auto notes = notesOf(data);
    const std::int32_t step = coarsestStep(notes, measure);
    if (measure / step > kMaxGridStepsPerMeasure)
        throw GridError("the strokes sit on no grid of at most " + std::to_string(kMaxGridStepsPerMeasure)
                        + " steps a measure", 0);
    // The measure count rounds endTime up and is at least 1: an endTime of 1000 with 960-tick
    // measures gives 2.
    const std::int32_t measures = std::max<std::int32_t>(1, (data.endTime + measure - 1) / measure);
    if (measures > kMaxGridMeasures)
        throw GridError("longer than " + std::to_string(kMaxGridMeasures) + " measures", 0);

    const std::int32_t beat = gridBeatTicks(data.meter, data.division);
    // Each cell starts as a rest; strokes and holds are written over it.
    std::vector<std::string> cells(static_cast<std::size_t>(measures * (measure / step)), ".");
    std::vector<bool> struck(cells.size(), false);
    for (const PatternEvent* e : notes) {
        const auto at = static_cast<std::size_t>(e->time / step);
        const StrokeLetter* letter = letterOfCode(e->data1);
        if (letter == nullptr)
            throw GridError("stroke code " + std::to_string(e->data1) + " has no letter", 0);
        // Two notes on one cell, or a note past the last cell, cannot be shown and fail the whole
        // grid.
        if (at >= cells.size() || struck[at])
            throw GridError("two strokes at tick " + std::to_string(e->time) + ": a grid shows one a step", 0);
        cells[at] = strokeCell(*letter, nearestTouch(*letter, e->data2, metricShade(e->time % measure, beat)));
        struck[at] = true;
    }
    // After all strokes are placed, each note's following cells become holds until its length is
    // covered or the next struck cell; a note lasting just one step gets no hold.
    for (const PatternEvent* e : notes)
        for (auto at = static_cast<std::size_t>(e->time / step) + 1;
             e->length > 0 && at < cells.size() && !struck[at] && std::int64_t(at) * step < std::int64_t{e->time} + e->length;
             ++at)
            cells[at] = "-";

    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t tickInMeasure = static_cast<std::int32_t>(i) * step % measure;
        // " | " separates measures and a blank separates beats, while cells within a beat run
        // together: 4/4 in eighths reads like "xx xx xx xx | ....".
        if (i > 0)
            text += tickInMeasure == 0 ? " | " : (tickInMeasure % beat == 0 ? " " : "");
        text += cells[i];
    }
    return {text, step};
}

} // namespace ptx
