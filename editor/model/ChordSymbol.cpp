/*
 * Lays out a chord symbol from left to right with a pen that advances after each piece. One
 * routine serves both drawing and measuring: with a DrawList it appends operations, and with a
 * null list it only moves the pen, so the measured width always matches the drawn right edge.
 * layOut writes "NC" for a chord without a root. Otherwise it writes the root text, a sharp or
 * flat glyph raised by half the root font's height, the user name or the marked-up type name, and
 * then the slash bass with its own accidental.
 */
#include "editor/model/ChordSymbol.h"

#include "chords/Chord.h"
#include "editor/model/TextMetrics.h"

#include <string>

namespace ptx::editor {

namespace {

// The glyph advance is fixed and does not depend on the font metrics.
constexpr int kAccidentalWidth = 6;
constexpr int kMinusAdvance = 2;

class SymbolPen {
public:
    SymbolPen(Point origin, const TextMetrics& metrics, DrawList* out) : pen_(origin), base_(origin.y), m_(metrics), out_(out) {}

    void text(FontRole font, std::string_view s, int y)
    {
        // An empty string adds no operation and does not move the pen.
        if (s.empty())
            return;
        if (out_ != nullptr) {
            DrawOp op;
            op.kind = DrawOp::Kind::Text;
            op.a = {pen_.x, y};
            op.font = font;
            op.text = std::string(s);
            out_->push_back(std::move(op));
        }
        pen_.x += m_.width(font, s);
    }
    void accidental(int accidental, int y)
    {
        if (accidental == 0)
            return;
        if (out_ != nullptr) {
            DrawOp op;
            op.kind = DrawOp::Kind::GlyphAt;
            op.glyph = accidental > 0 ? Glyph::Sharp : Glyph::Flat;
            op.a = {pen_.x, y};
            out_->push_back(op);
        }
        // The pen moves the same amount whether or not anything is drawn, which keeps width and
        // drawing in step.
        pen_.x += kAccidentalWidth;
    }
    void typeName(std::string_view name)
    {
        // A single space counts as an empty type name and draws nothing.
        if (name == " ")
            return;
        // h is the height above the descent; '.' raises by h/3 and '/' by h-1, so with h = 12 a
        // '.' puts y at base-4 and each '/' lifts y a further 11.
        const int h = m_.height(FontRole::ChordType) - m_.descent(FontRole::ChordType);
        int y = base_;
        int remembered = pen_.x;
        std::string run;
        // The pending run is emitted at the y in effect before the marker changes it, so each
        // marker applies only to the text that follows.
        auto flush = [&] {
            text(FontRole::ChordType, run, y);
            run.clear();
        };
        for (char c : name) {
            switch (c) {
            case '.': flush(); y = base_ - h / 3; break;
            case ',': flush(); y = base_; break;
            case '-': flush(); pen_.x += kMinusAdvance; break;
            case '[':
            case ']': flush(); y = base_; remembered = pen_.x; break;
            // '/' raises from the current y, not from the baseline, and returns to the remembered
            // x, so successive alterations stack above one another in one column.
            case '/': flush(); y -= h - 1; pen_.x = remembered; break;
            default: run += c; break;
            }
        }
        // This emits any text that remains after the last marker.
        flush();
    }
    int x() const noexcept { return pen_.x; }
    int base() const noexcept { return base_; }

private:
    Point pen_;
    int base_;
    const TextMetrics& m_;
    DrawList* out_;
};

int layOut(const Chord& chord, Point origin, const TextMetrics& metrics, DrawList* out)
{
    SymbolPen pen(origin, metrics, out);
    // A chord without a root letter shows only "NC"; its type and bass are ignored.
    if (chord.root.letter == NoteName::kNoLetter) {
        pen.text(FontRole::ChordRoot, "NC", pen.base());
        return pen.x();
    }
    pen.text(FontRole::ChordRoot, chord.rootText(), pen.base());
    pen.accidental(chord.root.accidental, pen.base() - metrics.height(FontRole::ChordRoot) / 2);
    if (chord.isUser)
        pen.text(FontRole::UserChord, chord.userName.view(), pen.base());
    else
        pen.typeName(chord.typeDisplayName());
    const std::string slash = chord.slashText();
    if (!slash.empty()) {
        pen.text(FontRole::ChordRoot, slash, pen.base());
        pen.accidental(chord.bass.accidental, pen.base() - metrics.height(FontRole::ChordRoot) / 2);
    }
    return pen.x();
}

} // namespace

int drawChordSymbol(const Chord& chord, Point origin, const TextMetrics& metrics, DrawList& out)
{
    return layOut(chord, origin, metrics, &out);
}

int chordSymbolWidth(const Chord& chord, const TextMetrics& metrics)
{
    // With the origin at 0, the returned right edge is the width itself.
    return layOut(chord, {0, 0}, metrics, nullptr);
}

} // namespace ptx::editor
