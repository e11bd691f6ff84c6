#pragma once
// DrawList: what the chart view paints, as a list of simple operations in
// content coordinates — filled rectangles, lines, texts, our own glyphs and
// 3D frames. The model decides every position, colour and text; the Qt layer
// (and plektora-draw) only rasterise the list, so what a test reads here is
// what the user sees. Colours are 0xRRGGBB. [ui]

#include "editor/model/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ptx::editor {

// The fonts the chart uses; the Qt layer maps each to a DejaVu face and size.
enum class FontRole : std::uint8_t {
    MeasureNumber, // small: measure and staff numbers
    PartLabel,     // part labels
    TrackText,     // pattern names in the rhythm track
    TrackTextBold, // names of patterns that exist only in the song
    ChordRoot,     // the root letter of a chord symbol
    ChordType,     // the type name and its alterations
    UserChord,     // user chord names, plain
};

// Our own glyphs, drawn as vector shapes.
enum class Glyph : std::uint8_t {
    TrebleClef, // 12 px wide, 7 px above to 25 px below the first staff line
    Digit,      // a meter digit 9 px high (value 0..9)
    Sharp,      // accidental of a chord symbol
    Flat,
    NoteHead,   // a filled note head centred on the point
};

// Text alignment inside its rectangle.
enum TextAlign : std::uint8_t {
    AlignLeft = 0,
    AlignRight = 1,
    AlignHCentre = 2,
    AlignTop = 0,
    AlignBottom = 4,
    AlignVCentre = 8,
    Elide = 16, // cut with an ellipsis when the text does not fit
};

struct DrawOp {
    enum class Kind : std::uint8_t { Fill, Line, Text, GlyphAt, Frame3D };
    Kind kind = Kind::Fill;
    Rect rect;            // Fill, Text (the box), Frame3D
    Point a;              // Line from, GlyphAt anchor, Text baseline origin when rect is empty
    Point b;              // Line to
    std::uint32_t color = 0;
    std::uint32_t color2 = 0; // Frame3D: the dark side
    std::uint8_t width = 1;   // Line pen width
    FontRole font = FontRole::MeasureNumber;
    std::uint8_t align = 0;
    Glyph glyph = Glyph::NoteHead;
    std::int16_t value = 0; // Digit: the digit
    std::string text;
};

using DrawList = std::vector<DrawOp>;

namespace colour {
inline constexpr std::uint32_t kWindow = 0xFFFFFF;     // the chart's usual background
inline constexpr std::uint32_t kNotSource = 0xC4C4C4;  // while the chart is not the chord source
inline constexpr std::uint32_t kStaffLine = 0x7F7F7F;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kCursor = 0xFF0000;     // the cursor's slash
inline constexpr std::uint32_t kFrameLight = 0xE0E0E0;
inline constexpr std::uint32_t kFrameDark = 0x404040;
inline constexpr std::uint32_t kPatternCursor = 0xFFFF80; // light yellow
inline constexpr std::uint32_t kSelection = 0xB4CDF0;
inline constexpr std::uint32_t kPlayback = 0x00A000;
} // namespace colour

} // namespace ptx::editor
