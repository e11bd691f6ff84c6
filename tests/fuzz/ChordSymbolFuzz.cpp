// Chord symbols as people write them in text charts and on the command
// line. A symbol that parses gives a table chord whose own text (chord text,
// then "/" and the bass when there is a slash bass) parses back to a chord of
// the same root, text and slash bass (a bass on the root's note shows no
// slash). The text, not the type: the dominant rows with a 3rd and an 11th
// show the names of the sus rows ("E13add11" shows as "E13sus"), and their
// text reads as the sus chord.

#include "chords/Chord.h"
#include "chords/ChordSymbolParser.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

bool sameChord(const Chord& a, const Chord& b)
{
    const bool slash = !a.slashText().empty();
    return a.root.equals(b.root) && a.chordText() == b.chordText() && slash == !b.slashText().empty()
        && (!slash || a.bass.equals(b.bass));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view symbol(reinterpret_cast<const char*>(data), size);
    Chord chord;
    try {
        chord = parseChordSymbol(symbol);
    } catch (const ChordSymbolError&) {
        return 0;
    }
    require(!chord.isUser, "a symbol gave a user chord");
    const std::string own = chord.chordText() + (chord.slashText().empty() ? "" : "/" + chord.bass.text());
    const Chord again = parseChordSymbol(own);
    if (!sameChord(again, chord))
        std::fprintf(stderr, "\"%.*s\" reads as \"%s\", which names another chord\n", static_cast<int>(size),
                     symbol.data(), own.c_str());
    require(sameChord(again, chord), "the chord's own text names another chord");
    return 0;
}
