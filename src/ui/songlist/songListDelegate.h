#pragma once
// Draws the song list's time columns. The length of the song being
// recorded changes on every engine tick, and the style lays its text out
// three times for each drawing; a time whose glyphs the font places one by
// one is drawn from them instead, exactly where the style would draw it.
// Anything else is the style's to draw.

#include "ui/songlist/timeGlyphs.h"

#include <QStyledItemDelegate>

#include <memory>

namespace tavisto {

class SongListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool paintTime(QPainter* painter, QStyleOptionViewItem opt) const;

    mutable std::unique_ptr<TimeGlyphs> glyphs_;
};

}  // namespace tavisto
