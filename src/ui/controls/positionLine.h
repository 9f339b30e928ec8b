#pragma once
// lblRecPos, lblPlayPos and their second lines: a label whose text changes
// on every engine tick. A QLabel whose text can be selected lays a whole
// text document out again for each new text, and draws every glyph again;
// this one keeps the line it drew, on its background, and draws again only
// where the new text's glyphs differ from the old (a digit or two a tick),
// looking exactly as the label would. It leaves the document to the label
// only while the user selects text in it. The text, the selection by
// mouse, the context menu and what screen readers read are the label's own.

#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QTextLayout>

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
    // The part of the kept picture the laid-out text changes (all of it when
    // font, colours or background changed), in widget coordinates.
    QRegion changedPart(const QColor& background, const QColor& pen) const;
    void drawText(QPainter& p) const;

    QTextLayout layout_;
    QString laidText_;
    QFont laidFont_;
    int laidWidth_ = -1;
    QList<QGlyphRun> laidRuns_;

    // The line as last drawn, with what it was drawn from.
    QImage picture_;
    QList<QGlyphRun> drawnRuns_;
    QColor drawnBackground_;
    QColor drawnPen_;
    bool pictureValid_ = false;
};

}  // namespace tavisto
