#include "ui/songlist/songListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace tavisto {

void SongListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!paintTime(painter, opt)) {
        QStyledItemDelegate::paint(painter, option, index);
    }
}

// As the common style draws an item: its panel, then the text on the line
// it lays out in the text's rectangle less the focus frame's margin, centred
// as a whole pixel rectangle, then the focus frame.
bool SongListDelegate::paintTime(QPainter* painter, QStyleOptionViewItem opt) const
{
    const bool plain = !(opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                                         QStyleOptionViewItem::HasDecoration)) &&
                       !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
                       opt.direction == Qt::LeftToRight && opt.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter);
    if (!plain || opt.text.isEmpty()) {
        return false;
    }
    if (!glyphs_ || glyphs_->font() != opt.font) {
        glyphs_ = std::make_unique<TimeGlyphs>(opt.font);
    }
    QGlyphRun run;
    qreal width = 0;
    if (!glyphs_->runOf(opt.text, run, width)) {
        return false;
    }
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Without check or decoration the text has all of the item; asked with
    // no text, the style measures none.
    opt.text.clear();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
    const int height = qRound(glyphs_->lineHeight());
    // A cut or elided time, or one taller than its row, is laid out as the
    // style lays it out.
    if (width >= textRect.width() || height > textRect.height()) {
        return false;
    }
    const QRect line = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignVCenter, QSize(textRect.width(), height), textRect);

    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    const QColor pen = opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(pen);
    painter->drawGlyphRun(QPointF(textRect.x(), line.top()), run);
    painter->restore();
    return true;
}

}  // namespace tavisto
