#include "ui/songlist/songListView.h"

#include "ui/accessibility/accessibleFactory.h"
#include "ui/songlist/songListAccessible.h"
#include "ui/songlist/songListDelegate.h"
#include "ui/songlist/songListDrag.h"
#include "ui/songlist/songListFileDrop.h"

#include <QAccessible>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>

namespace tavisto {

SongListView::SongListView(QWidget* parent) : QTreeWidget(parent)
{
    installAccessibleFactory<SongListView, SongListAccessible>();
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
    // The length and position columns hold times.
    auto* times = new SongListDelegate(this);
    setItemDelegateForColumn(2, times);
    setItemDelegateForColumn(3, times);
}

void SongListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    const QScopedValueRollback<bool> cells(numbersChildrenAsCells_, true);
    QTreeWidget::currentChanged(current, previous);
}

void SongListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    const QScopedValueRollback<bool> cells(numbersChildrenAsCells_, true);
    QTreeWidget::selectionChanged(selected, deselected);
}

void SongListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // The length of the song being recorded changes on every engine tick.
    // A time in the length or mark position column never changes the rows'
    // height, which the tree would otherwise measure again from all cells of
    // the first row: the cell is only drawn anew.
    const bool timeText = topLeft == bottomRight && (topLeft.column() == 2 || topLeft.column() == 3) && !roles.isEmpty() &&
                          std::all_of(roles.begin(), roles.end(), [](int r) { return r == Qt::DisplayRole || r == Qt::EditRole; });
    if (timeText) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QTreeWidget::dataChanged(topLeft, bottomRight, roles);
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
    // A screen reader hears the list, then the row the user is on: Qt
    // reports a row only when it changes, and the list's own focus only
    // after this handler, so the row follows from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QAccessible::isActive() && hasFocus() && currentItem()) {
                QAccessibleEvent event(this, QAccessible::Focus);
                event.setChild(indexOfTopLevelItem(currentItem()));
                QAccessible::updateAccessibility(&event);
            }
        },
        Qt::QueuedConnection);
    if (focused) {
        focused();
    }
}

void SongListView::startDrag(Qt::DropActions)
{
    if (songDrag) {
        songDrag->startDrag();
    }
}

void SongListView::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        dragMoveEvent(e);
        return;
    }
    if (songDrag && SongListDrag::offers(e->mimeData())) {
        songDrag->dragOver(e, true);
        return;
    }
    e->ignore();
}

void SongListView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        fileDrop ? fileDrop->dragMove(e) : e->ignore();
        return;
    }
    if (songDrag && SongListDrag::offers(e->mimeData())) {
        songDrag->dragOver(e, false);
        return;
    }
    e->ignore();
}

void SongListView::dragLeaveEvent(QDragLeaveEvent*)
{
    // A leave carries no data: whichever display is up goes.
    if (songDrag) {
        songDrag->dragLeave();
    }
    if (fileDrop) {
        fileDrop->dragLeave();
    }
}

void SongListView::dropEvent(QDropEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        fileDrop ? fileDrop->drop(e) : e->ignore();
        return;
    }
    if (songDrag && SongListDrag::offers(e->mimeData())) {
        songDrag->drop(e);
        return;
    }
    e->ignore();
}

}  // namespace tavisto
