#pragma once
// ChordSymbolParser: chord symbols as people write them ("C", "Dbm7",
// "F#7b9", "Bbmaj7", "C/G", "N.C.") read into a Chord of the chord type
// table, for text files and the command line. Common spellings of a type
// are accepted ("maj7", "M7", "Δ7", "-7", "ø", "o7", "+", "sus4", "7sus4",
// "add9", "6/9", alterations in any order, in brackets or not), as is the
// program's own chord text ("Db m7", "C ma"); chordText() of the result
// gives the table's own name. The result is a table chord with root and
// optional slash bass, not yet voiced.
//
// [ui]: builds its look-up table on first use and reports errors as
// exceptions.

#include <stdexcept>
#include <string_view>

namespace ptx {

struct Chord;

// A symbol no table type matches; the message names the symbol.
class ChordSymbolError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// [ui] The chord a symbol names; throws ChordSymbolError for anything else.
Chord parseChordSymbol(std::string_view symbol);

} // namespace ptx
