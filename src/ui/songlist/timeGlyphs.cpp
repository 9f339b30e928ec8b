/*
 * Tests once per font whether each of the twelve time characters shapes to one glyph with one
 * advance whatever stands beside it. Only when every test holds does it set even_, after which
 * runOf builds time texts from the cached glyphs instead of shaping them.
 */
#include "ui/songlist/timeGlyphs.h"

#include "ui/controls/plainLine.h"


#include <vector>

namespace tavisto {
namespace {

constexpr char16_t kChars[] = u"0123456789:.";
constexpr int kCount = 12;

}  // namespace

int TimeGlyphs::indexOf(QChar c)
{
    for (int i = 0; i < kCount; ++i) {
        if (c == QChar(kChars[i])) {
            return i;
        }
    }
    return -1;
}

TimeGlyphs::TimeGlyphs(const QFont& font) : font_(font)
{
    // Every ordered pair once, then the first character again so the last
    // glyph's advance shows too.
    QString pairs = everyPairOf(QString::fromUtf16(kChars, kCount));
    pairs += QChar(kChars[0]);
    // A width of 1e6 keeps the pairs on one line; more than one glyph run leaves even_ false.
    const PlainLine shaped = shapePlainLine(pairs, font, 1e6);
    lineHeight_ = shaped.height;
    const QList<QGlyphRun>& runs = shaped.runs;
    if (runs.size() != 1) {
        return;
    }
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> at = runs[0].positions();
    // A glyph count unlike the character count, or any run flag, means characters and glyphs do
    // not map one to one.
    if (glyphs.size() != pairs.size() || runs[0].flags() != QGlyphRun::GlyphRunFlags()) {
        return;
    }
    rawFont_ = runs[0].rawFont();
    baseline_ = at[0].y();
    std::array<bool, kCount> seen{};
    // The appended last character only gives the glyph before it an advance, so the loop stops
    // short of it.
    for (qsizetype i = 0; i + 1 < glyphs.size(); ++i) {
        const int c = indexOf(pairs[i]);
        const qreal advance = at[i + 1].x() - at[i].x();
        if (!seen[c]) {
            seen[c] = true;
            glyph_[c] = glyphs[i];
            advance_[c] = advance;
        }
        // The first occurrence of a character fixes its glyph and advance. A later occurrence that
        // differs in glyph, advance or height ends the test with even_ false.
        if (glyphs[i] != glyph_[c] || advance != advance_[c] || at[i].y() != baseline_) {
            return;
        }
    }
    even_ = true;
}

bool TimeGlyphs::runOf(const QString& text, QGlyphRun& run, qreal& width) const
{
    if (!even_ || text.isEmpty()) {
        return false;
    }
    QList<quint32> glyphs;
    QList<QPointF> at;
    glyphs.reserve(text.size());
    at.reserve(text.size());
    qreal x = 0;
    for (const QChar ch : text) {
        const int c = indexOf(ch);
        if (c < 0) {
            return false;
        }
        glyphs.append(glyph_[c]);
        at.append(QPointF(x, baseline_));
        x += advance_[c];
    }
    run = QGlyphRun();
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    width = x;
    return true;
}

}  // namespace tavisto
