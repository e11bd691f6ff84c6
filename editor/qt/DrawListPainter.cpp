/*
 * Walks a draw list in order and paints each operation with a QPainter: fills, lines placed on
 * pixel centres, text in the font of its role with optional alignment and eliding, vector glyphs,
 * and two-coloured frames. Colours are 0xRRGGBB integers. The clef, accidental and note-head
 * helpers save and restore the painter around their antialiased drawing. The other cases leave
 * their pen and font set for the next operation, which sets its own.
 */
#include "editor/qt/DrawListPainter.h"

#include "editor/qt/QtTextMetrics.h"

#include <QPainter>
#include <QPainterPath>

namespace ptx::editor {

namespace {

// Only the low 24 bits count: 0x336699 gives red 51, green 102 and blue 153.
QColor rgb(std::uint32_t c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)); }

QRect qrect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

void trebleClef(QPainter& p, Point at)
{
    // 12 px wide, from 7 above to 25 below the first line.
    const double x = at.x + 5.5;
    const double y = at.y;
    QPainterPath path;
    path.moveTo(x + 1, y + 25);
    path.cubicTo(x - 3, y + 25, x - 3, y + 20, x + 0.5, y + 20);
    path.moveTo(x + 0.5, y + 24);
    path.lineTo(x + 1.5, y - 5);
    path.cubicTo(x + 5, y - 8, x + 6, y + 2, x - 1, y + 7);
    path.cubicTo(x - 6, y + 11, x - 4, y + 17, x + 1, y + 17);
    path.cubicTo(x + 6, y + 17, x + 6, y + 10, x + 1, y + 10);
    path.cubicTo(x - 2, y + 10, x - 2, y + 14, x + 0.5, y + 14);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void digit(QPainter& p, Point at, int value, const QtTextMetrics& fonts)
{
    // Sets the font and pen on the painter without restoring them; the following text operations
    // set their own.
    QFont font = fonts.font(FontRole::PartLabel);
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    // The digit is centred in an 8 by 9 box whose top-left corner is the given point.
    p.drawText(QRect(at.x, at.y, 8, 9), Qt::AlignCenter, QString::number(value));
}

void accidental(QPainter& p, Point at, bool sharp)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    const double x = at.x + 0.5;
    // The point is the glyph's vertical middle: the sharp's stems run from about 5 above it to 4
    // below, the flat's stem from 6 above to 3 below.
    const double y = at.y;
    if (sharp) {
        p.drawLine(QPointF(x + 1.5, y - 4), QPointF(x + 1.5, y + 4));
        p.drawLine(QPointF(x + 3.5, y - 5), QPointF(x + 3.5, y + 3));
        p.drawLine(QPointF(x, y - 1), QPointF(x + 5, y - 2));
        p.drawLine(QPointF(x, y + 2), QPointF(x + 5, y + 1));
    } else {
        p.drawLine(QPointF(x + 1, y - 6), QPointF(x + 1, y + 3));
        QPainterPath bowl;
        bowl.moveTo(x + 1, y + 3);
        bowl.cubicTo(x + 6, y, x + 5, y - 3, x + 1, y - 1);
        p.drawPath(bowl);
    }
    p.restore();
}

void noteHead(QPainter& p, Point at)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(at.x + 0.5, at.y + 0.5);
    // Rotating by −20 degrees tilts the 6.4 by 4.4 ellipse upward to the right on screen.
    p.rotate(-20);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(0, 0), 3.2, 2.2);
    p.restore();
}

int qtAlign(std::uint8_t a)
{
    int flags = 0;
    // Right wins over horizontal centre, and bottom over vertical centre; with no flag set the
    // text goes to the left and top.
    flags |= (a & AlignRight) ? Qt::AlignRight : (a & AlignHCentre) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= (a & AlignBottom) ? Qt::AlignBottom : (a & AlignVCentre) ? Qt::AlignVCenter : Qt::AlignTop;
    return flags;
}

} // namespace

void paintDrawList(QPainter& p, const DrawList& list, const QtTextMetrics& fonts)
{
    for (const DrawOp& op : list) {
        switch (op.kind) {
        case DrawOp::Kind::Fill: p.fillRect(qrect(op.rect), rgb(op.color)); break;
        case DrawOp::Kind::Line: {
            QPen pen(rgb(op.color), op.width);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            // A 2-pixel pen covers the line's pixel and the next one.
            const double shift = op.width == 2 ? 1.0 : 0.5;
            if (op.a.x == op.b.x)
                p.drawLine(QPointF(op.a.x + shift, op.a.y), QPointF(op.b.x + shift, op.b.y + 1));
            else if (op.a.y == op.b.y)
                p.drawLine(QPointF(op.a.x, op.a.y + shift), QPointF(op.b.x + 1, op.b.y + shift));
            else
                p.drawLine(QPointF(op.a.x + 0.5, op.a.y + 0.5), QPointF(op.b.x + 0.5, op.b.y + 0.5));
            break;
        }
        case DrawOp::Kind::Text: {
            p.setFont(fonts.font(op.font));
            p.setPen(rgb(op.color));
            const QString text = QString::fromStdString(op.text);
            // Without a rectangle the point is the start of the text's baseline, and no alignment
            // or eliding applies.
            if (op.rect.empty()) {
                p.drawText(QPoint(op.a.x, op.a.y), text);
                break;
            }
            const QRect box = qrect(op.rect);
            const QString shown =
                (op.align & Elide) ? QFontMetrics(fonts.font(op.font)).elidedText(text, Qt::ElideRight, box.width()) : text;
            p.drawText(box, qtAlign(op.align), shown);
            break;
        }
        case DrawOp::Kind::GlyphAt:
            switch (op.glyph) {
            case Glyph::TrebleClef: trebleClef(p, op.a); break;
            case Glyph::Digit: digit(p, op.a, op.value, fonts); break;
            case Glyph::Sharp: accidental(p, op.a, true); break;
            case Glyph::Flat: accidental(p, op.a, false); break;
            case Glyph::NoteHead: noteHead(p, op.a); break;
            }
            break;
        // The top and left edges take color2 and the bottom and right edges take color, each as a
        // 1-pixel line on the pixel centres just inside the rectangle.
        case DrawOp::Kind::Frame3D: {
            const Rect& r = op.rect;
            p.setPen(QPen(rgb(op.color2), 1));
            p.drawLine(QPointF(r.left + 0.5, r.top + 0.5), QPointF(r.right - 0.5, r.top + 0.5));
            p.drawLine(QPointF(r.left + 0.5, r.top + 0.5), QPointF(r.left + 0.5, r.bottom - 0.5));
            p.setPen(QPen(rgb(op.color), 1));
            p.drawLine(QPointF(r.left + 0.5, r.bottom - 0.5), QPointF(r.right - 0.5, r.bottom - 0.5));
            p.drawLine(QPointF(r.right - 0.5, r.top + 0.5), QPointF(r.right - 0.5, r.bottom - 0.5));
            break;
        }
        }
    }
}

} // namespace ptx::editor
