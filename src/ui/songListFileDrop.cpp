/*
 * Lets files dragged from a file manager land on a window's song list. While the drag moves,
 * dragMove accepts either a tape file, which opens in place of the current tape, or WAV files for
 * an open tape at a marker slot from dropIndexAt. It shows a box with the file names and two lines
 * at that slot, and dragLeave hides them. drop works out the slot again and leaves the import to
 * takeFiles once the event loop turns.
 */
#include "ui/songListFileDrop.h"

#include "ui/frmMain.h"
#include "ui/importCommands.h"
#include "ui/songListPanel.h"
#include "ui/songListView.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace tavisto {
namespace {

// A drag whose first file ends in "tap" (any case) brings a tape, not WAV files.
bool bringsTape(const std::vector<std::string>& files)
{
    // Only the first file decides; a name shorter than three characters is never a tape.
    if (files.empty() || files.front().size() < 3) {
        return false;
    }
    std::string end = files.front().substr(files.front().size() - 3);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == "tap";
}

}  // namespace

SongListFileDrop::SongListFileDrop(frmMain& window, TavistoApp& app, SongListView& list)
    : QObject(&list), window_(window), app_(app), list_(list)
{
}

std::vector<std::string> SongListFileDrop::localFiles(const QMimeData& data)
{
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        // Web links are left out; a drag holding only those is empty and refused.
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile().toStdString());
        }
    }
    return files;
}

int SongListFileDrop::dropIndexAt(const QPoint& viewportPos) const
{
    const Tape& tape = window_.deck.tape;
    const int n = tape.numMarkers;
    // A point below the last row hits no item and keeps c at n, the end.
    int c = n;
    const QModelIndex index = list_.indexAt(viewportPos);
    if (index.isValid()) {
        // The upper half of a row inserts before it, the lower half after it.
        const QRect row = list_.visualRect(index);
        // A row with top 40 and height 20 has its centre at 49, so y 45 inserts before that row
        // and y 55 after it.
        c = index.row() + (viewportPos.y() > row.center().y() ? 1 : 0);
    } else if (n > 0 && viewportPos.y() < list_.visualRect(list_.model()->index(0, 0)).top()) {
        c = 0;
    }
    c = std::clamp(c, 0, n);
    // A file may go before a song marker only, or at the end only while the deck is not recording;
    // -1 means no drop here.
    const bool possible = c < n ? tape.markers[c].kind == MARKER_SONG : !window_.deck.isRecording();
    return possible ? c : -1;
}

void SongListFileDrop::dragMove(QDropEvent* e)
{
    const std::vector<std::string> files = localFiles(*e->mimeData());
    const bool tape = bringsTape(files);
    // WAV files need an open tape; a tape file does not.
    const bool wavesHere = !tape && !files.empty() && window_.deck.tape.fileOpened;
    const int position = wavesHere ? dropIndexAt(e->position().toPoint()) : -1;
    if (wavesHere) {
        // The rows either side of the place come into view, so a drag can scroll the list.
        for (const int row : {position - 1, position}) {
            if (position >= 0 && row >= 0 && row < list_.topLevelItemCount()) {
                list_.scrollToItem(list_.topLevelItem(row));
            }
        }
        showDropPlace(files, e->position().toPoint(), position);
    }
    // A tape is accepted anywhere, since drop always gives it position 0.
    if (tape || position >= 0) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}

void SongListFileDrop::dragLeave()
{
    for (QWidget* shown : {window_.picInsert, window_.picBorder1, window_.picBorder2}) {
        shown->hide();
    }
}

void SongListFileDrop::showDropPlace(const std::vector<std::string>& files, const QPoint& viewportPos, int position)
{
    QWidget* area = window_.picInsert->parentWidget();
    QStringList names;
    for (const std::string& f : files) {
        names << QString::fromStdString(f);
    }
    QLabel* label = window_.lblInsert;
    label->setText(names.join(QLatin1Char('\n')));
    label->adjustSize();
    label->move(2, 2);
    QWidget* box = window_.picInsert;
    box->setAutoFillBackground(true);
    box->resize(label->width() + 4, label->height() + 4);
    const QPoint pointer = list_.viewport()->mapTo(area, viewportPos);
    // The box sits 10 pixels right of the pointer, with its top half a row above it.
    box->move(pointer.x() + 10, pointer.y() - static_cast<int>(window_.songList->rowHeight()) / 2);
    box->show();
    box->raise();
    if (position < 0) {
        window_.picBorder1->hide();
        window_.picBorder2->hide();
        return;
    }
    // The line runs along the top of the row a drop goes before, or under the last row.
    const int n = list_.topLevelItemCount();
    int y = 0;
    if (position < n) {
        y = list_.visualRect(list_.model()->index(position, 0)).top();
    } else if (n > 0) {
        // A slot after the last row puts the line under that row; an empty list puts it at 0.
        y = list_.visualRect(list_.model()->index(n - 1, 0)).bottom() + 1;
    }
    y = list_.viewport()->mapTo(area, QPoint(0, y)).y();
    const int left = list_.mapTo(area, QPoint(0, 0)).x();
    const int right = left + list_.width();
    QPalette line = window_.picBorder1->palette();
    line.setColor(QPalette::Window, line.color(QPalette::WindowText));
    for (QWidget* border : {window_.picBorder1, window_.picBorder2}) {
        border->setPalette(line);
        border->setAutoFillBackground(true);
    }
    // The first line runs from the list's left edge to 10 pixels left of the pointer, and the
    // second from the box's right edge to the list's right edge. max keeps each line at least 1
    // pixel wide, and both are 2 pixels tall, covering y - 1 and y.
    window_.picBorder1->setGeometry(left, y - 1, std::max(1, pointer.x() - 10 - left), 2);
    window_.picBorder2->setGeometry(box->geometry().right() + 1, y - 1, std::max(1, right - box->geometry().right() - 1), 2);
    window_.picBorder1->show();
    window_.picBorder2->show();
    window_.picBorder1->raise();
    window_.picBorder2->raise();
}

void SongListFileDrop::drop(QDropEvent* e)
{
    // The indicators are hidden even when the drop is refused.
    dragLeave();
    const std::vector<std::string> files = localFiles(*e->mimeData());
    const int position = bringsTape(files) ? 0 : dropIndexAt(e->position().toPoint());
    if (files.empty() || position < 0) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The question and the import run after the drop has returned, so the
    // file manager is not held in its drag meanwhile.
    QTimer::singleShot(0, this, [this, files, position] { takeFiles(files, position); });
}

void SongListFileDrop::takeFiles(const std::vector<std::string>& files, int position)
{
    Tape& tape = window_.deck.tape;
    if (bringsTape(files)) {
        if (tape.fileOpened) {
            tape.closeTapeFile();
        }
        tape.openTapeFile(files.front(), false);
        return;
    }
    // The tape is checked again because the event loop ran after the drop; a position past
    // numMarkers is not imported.
    if (tape.fileOpened && position <= tape.numMarkers) {
        importFilesIntoWindow(window_, app_, files, position, true);
    }
}

}  // namespace tavisto
