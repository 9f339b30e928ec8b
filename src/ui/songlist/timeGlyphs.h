#pragma once
// The glyphs of a time text ("00:01:23.4": digits, ':' and '.') in one
// font, placed as shaping the text would place them. A font shows once, from
// every pair of those characters shaped together, whether each is one glyph
// of one width whatever stands beside it; only then are texts put together
// from the glyphs instead of shaped, which the song list does for the
// length of a song being recorded on every engine tick.

#include <QFont>
#include <QGlyphRun>
#include <QString>

#include <array>

namespace tavisto {

class TimeGlyphs {
public:
    explicit TimeGlyphs(const QFont& font);

    const QFont& font() const { return font_; }
    // Whether the font's time texts can be put together glyph by glyph.
    bool even() const { return even_; }
    qreal lineHeight() const { return lineHeight_; }

    // The glyphs of text on a line whose top left is the origin, and its
    // width; false where text holds other characters or the font is not even.
    bool runOf(const QString& text, QGlyphRun& run, qreal& width) const;

private:
    static int indexOf(QChar c);

    QFont font_;
    bool even_ = false;
    qreal lineHeight_ = 0;
    qreal baseline_ = 0;
    QRawFont rawFont_;
    std::array<quint32, 12> glyph_{};
    std::array<qreal, 12> advance_{};
};

}  // namespace tavisto
