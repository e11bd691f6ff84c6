#pragma once
// FretDiagram: a grip drawn as a chord box in plain text — the six strings
// as columns (low E on the left), frets as rows, "x" over a muted string,
// "o" over an open one, "*" where a finger stops a string — with the grip's
// fret numbers ("x32010") and note names. The command line prints it for
// `plektora chord --diagram`; docs/voicing.md holds a table of them.

#include "chords/GripSearch.h"

#include <string>
#include <vector>

namespace ptx::cli {

// [ui] The frets low E first, "x" for a muted string: "320033".
std::string fretNumbers(const Grip& grip);

// [ui] The chord box, with `title` above it and the notes' names (top first,
// one per grip note; plain names with octaves from C4 = 60 when not given)
// below; a note that the voicing lies on no guitar grip when `grip` is empty.
std::string fretDiagram(const Grip& grip, const std::string& title, const std::vector<std::string>& names = {});

} // namespace ptx::cli
