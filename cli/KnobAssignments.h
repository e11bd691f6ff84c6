#pragma once
// --set CODE=VALUE: Knob values given on the command line for one run. The
// code is the Knob's four-character code (shorter codes are padded with
// blanks, as in `plektora knobs --code`); the value is an integer inside
// the Knob's range (one outside it is refused, with the range).

#include <string>
#include <vector>

namespace ptx {
class KnobSet;
}

namespace ptx::cli {

// [ui] Sets each assignment in order; throws BadInput for an unknown code, a
// text Knob, a value that is no integer or one outside the Knob's range.
void applyKnobAssignments(KnobSet& knobs, const std::vector<std::string>& assignments);

} // namespace ptx::cli
