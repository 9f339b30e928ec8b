/*
 * Lays a text out on one unwrapped, left-aligned line at the origin with QTextLayout, and returns
 * its glyph runs and the line's height. everyPairOf builds a probe text holding each ordered pair
 * of characters.
 */
#include "ui/controls/plainLine.h"

#include <QTextLayout>
#include <QTextOption>

namespace tavisto {

PlainLine shapePlainLine(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    PlainLine shaped;
    // Glyph runs are taken only for a non-empty text.
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        shaped.height = line.height();
    }
    layout.endLayout();
    if (!text.isEmpty()) {
        shaped.runs = layout.glyphRuns();
    }
    return shaped;
}

QString everyPairOf(const QString& chars)
{
    QString pairs;
    // n characters give n² pairs, so 2n² characters: ten digits give 200.
    for (const QChar a : chars) {
        for (const QChar b : chars) {
            pairs += a;
            pairs += b;
        }
    }
    return pairs;
}

}  // namespace tavisto
