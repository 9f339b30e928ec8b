/*
 * Sets a tree widget up as a flat list that selects whole rows. It hands its mouse, focus and drag
 * events to whoever fills its callback fields and its songDrag helper. Each callback is checked
 * before it is called, so any of them may be left unset. Drag and drop events that carry anything
 * other than song data are ignored here.
 */
#include "ui/songListView.h"

#include "ui/songListDrag.h"

#include <QDropEvent>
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
    // The drags are the window's, not the model's: rows never move by
    // themselves.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

int SongListView::rowAt(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    // An invalid index, such as a point below the last row, gives -1.
    return index.isValid() ? index.row() : -1;
}

void SongListView::mousePressEvent(QMouseEvent* e)
{
    if (pressed) {
        pressed(e);
    }
    // The callback runs before the base class moves the current item and the selection for this
    // press.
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
    // Only a left double click reaches the callback, and only after the base class has handled it.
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

void SongListView::startDrag(Qt::DropActions)
{
    // This replaces the model's own drag entirely, so the supported actions are unused; with no
    // songDrag the rows never drag.
    if (songDrag) {
        songDrag->startDrag();
    }
}

void SongListView::dragEnterEvent(QDragEnterEvent* e)
{
    if (songDrag && SongListDrag::offers(e->mimeData())) {
        songDrag->dragOver(e, true);
        return;
    }
    e->ignore();
}

void SongListView::dragMoveEvent(QDragMoveEvent* e)
{
    if (songDrag && SongListDrag::offers(e->mimeData())) {
        songDrag->dragOver(e, false);
        return;
    }
    e->ignore();
}

void SongListView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (songDrag) {
        songDrag->dragLeave();
    }
}

void SongListView::dropEvent(QDropEvent* e)
{
    if (songDrag && SongListDrag::offers(e->mimeData())) {
        songDrag->drop(e);
        return;
    }
    e->ignore();
}

}  // namespace tavisto
