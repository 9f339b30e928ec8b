#include "ui/songListView.h"

#include "ui/songListFileDrop.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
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
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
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

void SongListView::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        dragMoveEvent(e);
        return;
    }
    QTreeWidget::dragEnterEvent(e);
}

void SongListView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        if (fileDrop) {
            fileDrop->dragMove(e);
        } else {
            e->ignore();
        }
        return;
    }
    QTreeWidget::dragMoveEvent(e);
}

void SongListView::dragLeaveEvent(QDragLeaveEvent* e)
{
    // A leave carries no data: whichever display is up goes.
    if (fileDrop) {
        fileDrop->dragLeave();
    }
    QTreeWidget::dragLeaveEvent(e);
}

void SongListView::dropEvent(QDropEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        if (fileDrop) {
            fileDrop->drop(e);
        } else {
            e->ignore();
        }
        return;
    }
    QTreeWidget::dropEvent(e);
}

}  // namespace tavisto
