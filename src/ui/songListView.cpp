#include "ui/songListView.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace tavisto {

SongListView::SongListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    // Letter keys are commands here, not text for an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int SongListView::rowAt(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

void SongListView::mousePressEvent(QMouseEvent* e)
{
    if (pressed) {
        pressed(e);
    }
    QTreeWidget::mousePressEvent(e);
}

void SongListView::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeWidget::mouseReleaseEvent(e);
    if (released) {
        released(e);
    }
}

void SongListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    if (doubleClicked && e->button() == Qt::LeftButton) {
        doubleClicked();
    }
}

void SongListView::focusInEvent(QFocusEvent* e)
{
    QTreeWidget::focusInEvent(e);
    if (focused) {
        focused();
    }
}

}  // namespace tavisto
