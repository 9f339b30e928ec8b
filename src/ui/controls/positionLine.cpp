#include "ui/controls/positionLine.h"

#include <QPainter>
#include <QTextDocument>

#include <algorithm>

namespace tavisto {

PositionLine::PositionLine(QWidget* parent) : QLabel(parent)
{
    // The shaped glyphs are kept for the paint, or it shapes the text again.
    layout_.setCacheEnabled(true);
}

bool PositionLine::drawsItself() const
{
    // Only the plain line the window shows; a selection, a disabled line,
    // rich text, frames and other placements are the label's to draw.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return plain && isEnabled() && !hasSelectedText() && frameWidth() == 0 && margin() == 0 && indent() <= 0 &&
           !wordWrap() && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && layoutDirection() == Qt::LeftToRight &&
           pixmap().isNull();
}

void PositionLine::layOut()
{
    laidText_ = text();
    laidFont_ = font();
    laidWidth_ = contentsRect().width();
    layout_.setText(laidText_);
    layout_.setFont(laidFont_);
    // As the label's document lays its one paragraph out: no wrapping, the
    // full width, left aligned, the first line at the top.
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    layout_.setTextOption(option);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
        line.setLineWidth(laidWidth_);
        line.setPosition(QPointF(0, 0));
    }
    layout_.endLayout();
}

void PositionLine::paintEvent(QPaintEvent* e)
{
    if (!drawsItself()) {
        QLabel::paintEvent(e);
        return;
    }
    if (text().isEmpty()) {
        return;
    }
    const QRect cr = contentsRect();
    if (laidText_ != text() || laidFont_ != font() || laidWidth_ != cr.width()) {
        layOut();
    }
    if (layout_.lineCount() == 0) {
        return;
    }
    // Centred vertically as the label centres its document, on whole pixels.
    const qreal height = layout_.lineAt(0).height();
    const QRect area = QRectF(cr.x(), cr.y() + std::max((cr.height() - height) / 2, qreal(0)), cr.width(), cr.height())
                           .toAlignedRect();
    QPainter p(this);
    p.setClipRect(area);
    p.setPen(palette().color(foregroundRole()));
    layout_.draw(&p, area.topLeft());
}

}  // namespace tavisto
