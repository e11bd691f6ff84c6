/*
 * Draws menu items that carry a chord the way the chart draws chord symbols, and leaves every
 * other item to the base style. For a chord item, the base style first draws the item with its
 * text cleared, keeping its background and highlight. The chord symbol is then built as a draw
 * list and painted over it. sizeFromContents makes each menu item wider and tall enough for the
 * symbol's markup.
 */
#include "editor/qt/ChordMenuStyle.h"

#include "chords/Chord.h"
#include "chords/ChordType.h"
#include "editor/model/ChordSymbol.h"
#include "editor/qt/DrawListPainter.h"
#include "editor/qt/QtTextMetrics.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace ptx::editor {

namespace {

constexpr int kTextLead = 24;   // where the base style starts an item's text
constexpr int kItemHeight = 22; // room for superscripts and stacked alterations

// The chord an item enters: data {root letter, accidental, chord code}.
std::optional<Chord> chordOfAction(const QAction* action)
{
    // The action must be flagged by its chordSymbol property and hold exactly three values;
    // anything else is drawn as plain text.
    if (action == nullptr || !action->property("chordSymbol").toBool())
        return std::nullopt;
    const QVariantList data = action->data().toList();
    if (data.size() != 3)
        return std::nullopt;
    Chord chord;
    // The chord is cleared first, so only the root and the type decoded from the code are set.
    chord.clear();
    chord.root.letter = data[0].toInt();
    chord.root.accidental = data[1].toInt();
    const ChordCode code = ChordCode::fromCode(data[2].toInt());
    chord.setTypeByCode(code.family, code.level, code.sub);
    return chord;
}

} // namespace

ChordMenuStyle::ChordMenuStyle(const QtTextMetrics& fonts) : fonts_(fonts) {}

void ChordMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (element != CE_MenuItem || item == nullptr || menu == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The style option names no action, so the item's action is found by asking the menu which
    // action lies under the item's centre.
    const std::optional<Chord> chord = chordOfAction(menu->actionAt(option->rect.center()));
    if (!chord) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionMenuItem blank = *item;
    blank.text.clear();
    QProxyStyle::drawControl(element, &blank, painter, widget);
    DrawList list;
    // The baseline sits three quarters of the way down the item: a 22-pixel item whose top is 44
    // gets its baseline at 44 + 16 = 60.
    const Point origin{option->rect.left() + kTextLead, option->rect.top() + option->rect.height() * 3 / 4};
    drawChordSymbol(*chord, origin, fonts_, list);
    // paintDrawList leaves its own pen and font on the painter; saving around it keeps them out of
    // the base style's later drawing.
    painter->save();
    paintDrawList(*painter, list, fonts_);
    painter->restore();
}

QSize ChordMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    // Every menu item, chord or not, gains 12 pixels of width and is at least kItemHeight tall.
    if (type == CT_MenuItem)
        s = QSize(s.width() + 12, std::max(s.height(), kItemHeight));
    return s;
}

} // namespace ptx::editor
