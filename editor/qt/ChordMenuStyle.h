#pragma once
// ChordMenuStyle: the chord menus' items drawn as the chart draws chord
// symbols — root, accidental glyph, the type name with its markup
// (superscripts, stacked alterations). An item whose action carries a chord
// (property "chordSymbol": the chord text of a table chord) is drawn so;
// every other item as the base style draws it. [ui]

#include <QProxyStyle>

namespace ptx::editor {

class QtTextMetrics;

class ChordMenuStyle final : public QProxyStyle {
public:
    explicit ChordMenuStyle(const QtTextMetrics& fonts);
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    const QtTextMetrics& fonts_;
};

} // namespace ptx::editor
