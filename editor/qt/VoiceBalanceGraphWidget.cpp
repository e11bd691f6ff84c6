/*
 * Turns the shape list that VoiceBalanceGraph produces for the widget's current size into Qt
 * drawing calls. paintGraphShapes walks the shapes in list order, so a later shape paints over an
 * earlier one, and sets the pen and brush afresh for each kind that uses them. The widget owns its
 * graph, built from the knob set; each paint event asks the graph for shapes at the present width
 * and height, draws them into an off-screen pixmap and copies that pixmap to the screen in one
 * call.
 */
#include "editor/qt/VoiceBalanceGraphWidget.h"

#include <QPainter>
#include <QPolygon>

namespace ptx::editor {

namespace {

// Unpacks a packed RGB value: bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue, and anything
// above bit 23 is ignored.
QColor rgb(std::uint32_t c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)); }

QPolygon polygonOf(const GraphShape& s)
{
    QPolygon p;
    for (const GraphPoint& point : s.points)
        p << QPoint(point.x, point.y);
    return p;
}

} // namespace

void paintGraphShapes(QPainter& painter, const std::vector<GraphShape>& shapes)
{
    // Antialiasing is off so that one-pixel lines and rectangle edges land on whole pixels instead
    // of being blended across two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const GraphShape& s : shapes) {
        switch (s.kind) {
        case GraphShape::Kind::FillRect:
            // Right and bottom are exclusive: left 2 and right 5 give width 3, which fills columns
            // 2, 3 and 4.
            painter.fillRect(QRect(s.left, s.top, s.right - s.left, s.bottom - s.top), rgb(s.colour));
            break;
        case GraphShape::Kind::Polyline: {
            // The pen is always one pixel wide; only the colour and the dash pattern come from the
            // shape.
            QPen pen(rgb(s.colour), 1, s.dashed ? Qt::DashLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(polygonOf(s));
            break;
        }
        case GraphShape::Kind::Triangle:
            painter.setPen(rgb(s.colour));
            painter.setBrush(rgb(s.colour));
            // The outline and the fill share the shape's colour, so the triangle's edge does not
            // show as a separate line.
            painter.drawPolygon(polygonOf(s));
            break;
        case GraphShape::Kind::SunkenEdge: {
            // Dark above and left, light below and right, two pixels deep.
            const QRect r(s.left, s.top, s.right - s.left, s.bottom - s.top);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(QColor(0xFF, 0xFF, 0xFF));
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
            painter.drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, -1));
            painter.setPen(QColor(0xD4, 0xD0, 0xC8));
            painter.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
            painter.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
            break;
        }
        }
    }
}

VoiceBalanceGraphWidget::VoiceBalanceGraphWidget(const KnobSet& knobs, QWidget* parent) : QWidget(parent), graph_(knobs)
{
    // Tells Qt the widget paints its whole area itself, so Qt skips erasing the background before
    // each paint event.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VoiceBalanceGraphWidget::paintEvent(QPaintEvent*)
{
    // Drawn whole into a pixmap first, so a repaint never flickers.
    QPixmap picture(size());
    {
        QPainter painter(&picture);
        paintGraphShapes(painter, graph_.paint(width(), height()));
    }
    QPainter(this).drawPixmap(0, 0, picture);
}

} // namespace ptx::editor
