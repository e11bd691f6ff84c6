/*
 * Measures text for the chart in a fixed set of DejaVu fonts, with one font and its QFontMetrics
 * per FontRole built once at construction.
 */
#include "editor/qt/QtTextMetrics.h"

#include <QString>

namespace ptx::editor {

namespace {

QFont make(int pixels, bool bold, bool condensed = false)
{
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Each element is looked up by casting a FontRole to an index, so this order must follow the
// enum's order.
std::array<QFont, 7> chartFonts()
{
    // In FontRole order.
    return {make(9, false, true), make(11, false), make(11, false, true), make(11, true, true),
            make(14, true), make(10, false, true), make(12, false, true)};
}

} // namespace

QtTextMetrics::QtTextMetrics()
    : fonts_(chartFonts()),
      metrics_{QFontMetrics(fonts_[0]), QFontMetrics(fonts_[1]), QFontMetrics(fonts_[2]), QFontMetrics(fonts_[3]),
               QFontMetrics(fonts_[4]), QFontMetrics(fonts_[5]), QFontMetrics(fonts_[6])}
{
}

// The text is taken as UTF-8. The result is the advance width, which can differ from the inked
// width.
int QtTextMetrics::width(FontRole font, std::string_view text) const
{
    return metrics_[static_cast<std::size_t>(font)].horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int QtTextMetrics::height(FontRole font) const { return metrics_[static_cast<std::size_t>(font)].height(); }

int QtTextMetrics::descent(FontRole font) const { return metrics_[static_cast<std::size_t>(font)].descent(); }

} // namespace ptx::editor
