#pragma once
// lblRecPos, lblPlayPos and their second lines: a label whose text changes
// on every engine tick. A QLabel whose text can be selected lays a whole
// text document out again for each new text, and draws every glyph again;
// this one keeps the line it drew, on its background, and draws again only
// where the new text's glyphs differ from the old (a digit or two a tick),
// looking exactly as the label would. Where only digits changed and the font
// shows that a digit's neighbours sit alike whichever digit it is, the new
// glyphs replace the old without shaping the line again. It leaves the
// document to the label only while the user selects text in it. The text,
// the selection by mouse, the context menu and what screen readers read are
// the label's own.

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRawFont>

#include <array>
#include <utility>
#include <vector>

namespace tavisto {

class PositionLine : public QLabel {
    Q_OBJECT
public:
    explicit PositionLine(QWidget* parent = nullptr);

    // Whether the next paint draws the line itself (false: the label paints).
    bool drawsItself() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void layOut();
    // The laid line with only digits changed, to text; false where that
    // could place any glyph otherwise than shaping the whole line would.
    bool swapDigits(const QString& text);
    // The part of the kept picture the laid-out text changes (all of it when
    // font, colours or background changed), in widget coordinates.
    QRegion changedPart(const QColor& background, const QColor& pen) const;
    // The columns a glyph's ink can touch, from the text's origin.
    struct GlyphInk {
        int left;
        int right;
    };
    static GlyphInk inkOf(const QRawFont& font, quint32 glyph, const QPointF& at);
    // Those columns in the line, full height.
    QRect columns(GlyphInk ink) const;
    // With only, just the glyphs whose ink reaches into it.
    void drawText(QPainter& p, const QRect* only = nullptr) const;

    QString laidText_;
    QFont laidFont_;
    int laidWidth_ = -1;
    qreal laidHeight_ = 0;
    QList<QGlyphRun> laidRuns_;
    std::vector<std::vector<GlyphInk>> laidInk_;  // per run and glyph
    // Per character of the laid text, its run and glyph; empty unless every
    // character is one glyph and the line runs in the text's order.
    std::vector<std::pair<int, int>> glyphOfChar_;

    // How the laid font draws evenly spaced digits where they stand, and
    // beside which characters any digit may stand for any other.
    struct DigitForms {
        QRawFont font;
        std::array<quint32, 10> glyph{};
        QHash<QChar, bool> evenBeside;
    };
    int digitFormsAt(qsizetype i);
    bool evenBeside(DigitForms& forms, qsizetype j, QChar c);
    std::vector<DigitForms> digitForms_;
    std::vector<std::pair<QRawFont, quint32>> refusedDigits_;

    // The line as last drawn, with what it was drawn from.
    QImage picture_;
    QList<QGlyphRun> drawnRuns_;
    std::vector<std::vector<GlyphInk>> drawnInk_;
    QColor drawnBackground_;
    QColor drawnPen_;
    bool pictureValid_ = false;
};

}  // namespace tavisto
