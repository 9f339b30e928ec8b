/*
 * Carries songs from one window's song list to a drop point in the same list or another window's
 * list. startDrag calls beginDrag, which copies the selected songs to the shared song clipboard,
 * records the drag source and labels every window; it then runs the platform drag. Over each list,
 * dragOver finds the marker boundary under the pointer, checks it, draws the label and lines, and
 * keeps the boundary in dropIndex_. drop defers the paste to runDrop. hideInsertMarkers ends the
 * display everywhere and clears the source.
 */
#include "ui/songlist/songListDrag.h"

#include "edit/songClipboard.h"
#include "ui/editing/editCommands.h"
#include "ui/window/frmMain.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/editing/editServices.h"
#include "ui/program/windowRegistry.h"
#include "ui/speech/voice.h"

#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>

namespace tavisto {
namespace {

// The window whose list started the drag of songs now under way: songs
// dragged from another program (or a drag already over) have none.
QPointer<frmMain>& dragSource()
{
    // A single pointer for the whole process, shared by every window's SongListDrag; dragOver and
    // drop refuse songs while it is null.
    static QPointer<frmMain> source;
    return source;
}

}  // namespace

SongListDrag::SongListDrag(frmMain& window, const EditServices& services, SongListPanel& panel)
    : QObject(&panel), window_(window), services_(services), panel_(panel)
{
}

void SongListDrag::setInsertLabel(frmMain& window, const QString& text)
{
    // The display rides beside the pointer; drops belong to the list.
    for (QWidget* w : {window.picInsert, window.picBorder1, window.picBorder2}) {
        // Each display widget lets mouse events through and paints its own background; the border
        // lines take the text colour and a height of 2 pixels.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setAutoFillBackground(true);
    }
    for (QWidget* line : {window.picBorder1, window.picBorder2}) {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, line->palette().color(QPalette::WindowText));
        line->setPalette(p);
        line->resize(line->width(), 2);
    }
    window.lblInsert->setText(text);
    window.lblInsert->adjustSize();
    window.lblInsert->move(2, 2);
    // The panel frames the label with 2 pixels on each side, so a 100 by 16 label gives a 104 by
    // 20 panel.
    window.picInsert->resize(window.lblInsert->width() + 4, window.lblInsert->height() + 4);
}

QString SongListDrag::mimeType()
{
    return QStringLiteral("application/x-tavisto-songs");
}

bool SongListDrag::offers(const QMimeData* data)
{
    // Null data offers nothing.
    return data && data->hasFormat(mimeType());
}

void SongListDrag::hideInsertMarkers(const WindowRegistry& windows)
{
    for (frmMain* w : windows.all()) {
        w->picInsert->hide();
        w->picBorder1->hide();
        w->picBorder2->hide();
    }
    dragSource() = nullptr;
}

bool SongListDrag::beginDrag()
{
    const Tape& tape = window_.deck.tape;
    const int from = panel_.draggingMarker();
    // Nothing starts unless a tape is open and the pressed row is in range and marks a song.
    if (!tape.fileOpened || from < 0 || from >= tape.numMarkers || tape.markers[from].kind != MARKER_SONG) {
        return false;
    }
    dragSource() = &window_;
    SongClipboard& clip = songClipboard();
    {
        WindowEdit e(window_, services_.voice);
        collectSelectedSongs(e.edit, e.edit.markers.selection().songs(e.edit.tape), clip);
    }
    // The dragged songs replaced those of a pending cut or copy, whose paste
    // would now take the wrong songs.
    clip.pasteSource = nullptr;
    const QString description = QString::fromStdString(clip.description);
    setInsertLabel(window_, description);
    window_.picInsert->show();
    window_.picInsert->raise();
    for (frmMain* other : services_.windows.all()) {
        if (other != &window_) {
            // Labels in other windows begin with the source tape's file name, because the songs
            // would come from that tape.
            setInsertLabel(*other, QString::fromStdString(tape.tapeFname) + QStringLiteral(" ") + description);
        }
    }
    for (frmMain* w : services_.windows.all()) {
        // The song clipboard has changed, so every window refreshes its commands.
        w->refreshCommands();
    }
    return true;
}

void SongListDrag::startDrag()
{
    if (!beginDrag()) {
        return;
    }
    auto* data = new QMimeData;
    // Only the source tape's file name travels in the data; the songs themselves wait in the song
    // clipboard.
    data->setData(mimeType(), QByteArray::fromStdString(window_.deck.tape.tapeFname));
    auto* drag = new QDrag(panel_.lvwSongList);
    drag->setMimeData(data);
    // This blocks until the drop or a cancel. Either way, the display is hidden and the source
    // forgotten afterwards.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    hideInsertMarkers(services_.windows);
}

int SongListDrag::boundaryAt(const QPoint& viewportPos) const
{
    const int n = window_.deck.tape.numMarkers;
    SongListView* list = panel_.lvwSongList;
    // Only rows that have a marker count. With 5 rows, the lower half of row 2 gives boundary 3
    // and its upper half gives 2; below the last row gives 5, and above the first gives 0.
    const int rows = std::min(n, list->topLevelItemCount());
    if (rows <= 0) {
        return 0;
    }
    const int row = list->rowAt(viewportPos);
    if (row < 0) {
        const QRect first = list->visualItemRect(list->topLevelItem(0));
        // Off every row, a point above the first row's top goes before everything, and any other
        // point goes after the last marker.
        return viewportPos.y() < first.top() ? 0 : n;
    }
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    return std::clamp(viewportPos.y() >= r.center().y() ? row + 1 : row, 0, n);
}

bool SongListDrag::dropPossible(int c, bool ownSongs) const
{
    const Tape& tape = window_.deck.tape;
    // A drop before marker c needs that marker to be a song; a drop at the end (c equal to the
    // marker count) needs the deck not to be recording.
    bool possible = c < tape.numMarkers ? tape.markers[c].kind == MARKER_SONG : !window_.deck.isRecording();
    if (ownSongs) {
        // If the own songs start at marker 3, boundaries 3 and 4 are refused.
        const int from = panel_.draggingMarker();
        // Before or right behind itself: the songs would stay where they are.
        possible = possible && c != from && c != from + 1;
    }
    return possible;
}

void SongListDrag::placeMarkers(const QPoint& viewportPos, int c, bool showLines)
{
    SongListView* list = panel_.lvwSongList;
    QWidget* area = window_.picInsert->parentWidget();
    const QPoint mouse = list->viewport()->mapTo(area, viewportPos);
    const QRect listRect = list->geometry();
    const int rowHeight = static_cast<int>(panel_.rowHeight());
    // The label sits 10 pixels right of the pointer and half a row height above it.
    window_.picInsert->move(mouse.x() + 10, mouse.y() - rowHeight / 2);
    window_.picInsert->raise();

    int lineY = 0;
    const int rows = std::min<int>(window_.deck.tape.numMarkers, list->topLevelItemCount());
    // The line runs along the top of row c, below the last row when c is at the end, or one row
    // height down in an empty list.
    if (rows <= 0) {
        lineY = rowHeight;
    } else if (c < rows) {
        lineY = list->visualItemRect(list->topLevelItem(c)).top();
    } else {
        lineY = list->visualItemRect(list->topLevelItem(rows - 1)).bottom() + 1;
    }
    lineY = list->viewport()->mapTo(area, QPoint(0, lineY)).y();
    QWidget* left = window_.picBorder1;
    QWidget* right = window_.picBorder2;
    // The left line runs from the list's left edge to 10 pixels short of the pointer. The right
    // line runs from the label's right edge to the list's right edge. Each is at least 1 pixel
    // wide.
    left->setGeometry(listRect.left(), lineY, std::max(1, mouse.x() - 10 - listRect.left()), left->height());
    const int rightStart = window_.picInsert->geometry().right() + 1;
    right->setGeometry(rightStart, lineY, std::max(1, listRect.right() + 1 - rightStart), right->height());
    left->setVisible(showLines);
    right->setVisible(showLines);
    if (showLines) {
        left->raise();
        right->raise();
    }
}

void SongListDrag::dragOver(QDragMoveEvent* event, bool entering)
{
    frmMain* source = dragSource();
    // Songs with no drag source in this process, or a window with no open tape, are refused.
    if (!source || !window_.deck.tape.fileOpened) {
        event->ignore();
        return;
    }
    if (entering) {
        window_.picInsert->show();
    }
    const QPoint pos = event->position().toPoint();
    const int c = boundaryAt(pos);
    const bool own = source == &window_;
    const bool possible = dropPossible(c, own);
    placeMarkers(pos, c, possible);
    if (possible) {
        dropIndex_ = c;
        // Ctrl copies only onto another window's list; inside one list, songs always move.
        const bool copy = !own && (event->modifiers() & Qt::ControlModifier) != 0;
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else if (entering) {
        // Refusing the entry would leave the rest of the list deaf to this
        // drag; the moves decide where a drop may go.
        dropIndex_ = -1;
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    } else {
        dropIndex_ = -1;
        event->ignore();
    }
    SongListView* list = panel_.lvwSongList;
    // Bringing the rows on either side of the boundary into view lets a drag near an edge scroll
    // the list.
    for (const int row : {c - 1, c}) {
        if (row >= 0 && row < list->topLevelItemCount()) {
            list->scrollToItem(list->topLevelItem(row));
        }
    }
}

void SongListDrag::dragLeave()
{
    window_.picInsert->hide();
    window_.picBorder1->hide();
    window_.picBorder2->hide();
}

void SongListDrag::drop(QDropEvent* event)
{
    // The source is read before hideInsertMarkers clears it.
    const QPointer<frmMain> source = dragSource();
    hideInsertMarkers(services_.windows);
    // The boundary is the one the last accepted dragOver left; -1 means the drop is refused.
    const int c = dropIndex_;
    dropIndex_ = -1;
    if (!source || !window_.deck.tape.fileOpened || c < 0) {
        event->ignore();
        return;
    }
    const bool copy = source != &window_ && (event->modifiers() & Qt::ControlModifier) != 0;
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    // The questions and the progress come up once the platform's drag is
    // over, not inside it.
    QTimer::singleShot(0, this, [this, source, c, copy] { runDrop(source, c, copy); });
}

void SongListDrag::runDrop(QPointer<frmMain> source, int c, bool copy)
{
    // The source window may have closed, or this window's tape may have closed, between the drop
    // and this call.
    if (!source || !window_.deck.tape.fileOpened) {
        return;
    }
    SongClipboard& clip = songClipboard();
    clip.pasteSource = &source->deck.tape;
    clip.pasteSourceFile = source->deck.tape.tapeFname;
    clip.copy = copy;
    // If the clipboard does not resolve to the source window, the paste source is cleared and
    // nothing is pasted.
    if (pasteSourceWindow(services_.windows, clip) != source) {
        clip.pasteSource = nullptr;
        return;
    }
    pasteIntoWindow(window_, *source, services_, clip, c);
}

}  // namespace tavisto
