#pragma once
// A plain text shaped on one line as a label's document lays out its one
// paragraph: no wrapping, left aligned, the line at the top left.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

namespace tavisto {

struct PlainLine {
    QList<QGlyphRun> runs;  // none for an empty text
    qreal height = 0;
};

PlainLine shapePlainLine(const QString& text, const QFont& font, qreal width);

// Every ordered pair of chars once, one after the other ("aaabacba..."):
// shaped, it shows how a font places each character beside each.
QString everyPairOf(const QString& chars);

}  // namespace tavisto
