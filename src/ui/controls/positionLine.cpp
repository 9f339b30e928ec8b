#include "ui/controls/positionLine.h"

#include <QPainter>
#include <QPaintEvent>
#include <QRawFont>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// What shows through where a label paints nothing: the brush of the nearest
// widget that paints its background, placed as that widget places it.
struct Background {
    QBrush brush;
    QPoint origin;  // of the brush, in the line's coordinates
};

Background backgroundBehind(const QWidget& line)
{
    const QWidget* w = &line;
    while (!w->isWindow() && !w->autoFillBackground() && w->parentWidget()) {
        w = w->parentWidget();
    }
    return {w->palette().brush(w->backgroundRole()), -line.mapTo(w, QPoint(0, 0))};
}

void fillBackground(QPainter& p, const QRect& r, const Background& b)
{
    p.save();
    p.setBrushOrigin(b.origin);
    p.fillRect(r, b.brush);
    p.restore();
}

// The columns of the line a glyph's ink can touch, full height.
QRect inkColumns(const QRawFont& font, quint32 glyph, const QPointF& at, int originX, int height)
{
    const QRectF ink = font.boundingRect(glyph).translated(at);
    // Antialiasing, hinting and synthetic bold reach a pixel or so past the
    // outline's box.
    const int left = static_cast<int>(std::floor(ink.left())) + originX - 2;
    const int right = static_cast<int>(std::ceil(ink.right())) + originX + 2;
    return QRect(left, 0, right - left, height);
}

}  // namespace

PositionLine::PositionLine(QWidget* parent) : QLabel(parent)
{
    // The shaped glyphs are kept for the paint, or it shapes the text again.
    layout_.setCacheEnabled(true);
    // The line paints its background itself, so that a new text can put
    // back the kept picture instead of the whole line drawn again.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    laidRuns_ = laidText_.isEmpty() ? QList<QGlyphRun>() : layout_.glyphRuns();
}

void PositionLine::drawText(QPainter& p) const
{
    if (laidText_.isEmpty() || layout_.lineCount() == 0) {
        return;
    }
    // Centred vertically as the label centres its document, on whole pixels.
    const QRect cr = contentsRect();
    const qreal height = layout_.lineAt(0).height();
    const QRect area = QRectF(cr.x(), cr.y() + std::max((cr.height() - height) / 2, qreal(0)), cr.width(), cr.height())
                           .toAlignedRect();
    p.setClipRect(area, Qt::IntersectClip);
    p.setPen(palette().color(foregroundRole()));
    layout_.draw(&p, area.topLeft());
}

QRegion PositionLine::changedPart(const QColor& background, const QColor& pen) const
{
    const QRect all = rect();
    if (background != drawnBackground_ || pen != drawnPen_ || laidRuns_.size() != drawnRuns_.size()) {
        return all;
    }
    QRegion part;
    for (qsizetype r = 0; r < laidRuns_.size(); ++r) {
        const QGlyphRun& was = drawnRuns_[r];
        const QGlyphRun& now = laidRuns_[r];
        const QList<quint32> wasGlyphs = was.glyphIndexes();
        const QList<quint32> nowGlyphs = now.glyphIndexes();
        if (was.rawFont() != now.rawFont() || was.flags() != now.flags() || wasGlyphs.size() != nowGlyphs.size()) {
            return all;
        }
        const QList<QPointF> wasAt = was.positions();
        const QList<QPointF> nowAt = now.positions();
        for (qsizetype i = 0; i < nowGlyphs.size(); ++i) {
            if (wasGlyphs[i] != nowGlyphs[i] || wasAt[i] != nowAt[i]) {
                part += inkColumns(was.rawFont(), wasGlyphs[i], wasAt[i], contentsRect().x(), height());
                part += inkColumns(now.rawFont(), nowGlyphs[i], nowAt[i], contentsRect().x(), height());
            }
        }
    }
    return part & all;
}

void PositionLine::paintEvent(QPaintEvent* e)
{
    // Nothing is painted beneath the line: what would show through is
    // painted here.
    const Background background = backgroundBehind(*this);
    if (!drawsItself()) {
        {
            QPainter p(this);
            fillBackground(p, e->rect(), background);
        }
        QLabel::paintEvent(e);
        return;
    }
    if (laidText_ != text() || laidFont_ != font() || laidWidth_ != contentsRect().width()) {
        layOut();
    }
    if (background.brush.style() != Qt::SolidPattern || !background.brush.isOpaque()) {
        // A pattern or a see-through colour is drawn as it comes, not kept.
        pictureValid_ = false;
        QPainter p(this);
        fillBackground(p, e->rect(), background);
        drawText(p);
        return;
    }
    const QColor bg = background.brush.color();
    const QColor pen = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const bool fresh = !pictureValid_ || picture_.size() != pixels || picture_.devicePixelRatio() != ratio;
    if (fresh) {
        picture_ = QImage(pixels, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
    }
    const QRegion part = fresh ? QRegion(rect()) : changedPart(bg, pen);
    if (!part.isEmpty()) {
        QPainter p(&picture_);
        for (const QRect& r : part) {
            p.setClipRect(r);
            p.fillRect(r, bg);
            drawText(p);
        }
        drawnRuns_ = laidRuns_;
        drawnBackground_ = bg;
        drawnPen_ = pen;
        pictureValid_ = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

}  // namespace tavisto
