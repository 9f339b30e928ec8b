#include "ui/songlist/songListFileDrop.h"

#include "tape/tapeHeader.h"
#include "ui/window/frmMain.h"
#include "ui/editing/importCommands.h"
#include "ui/songlist/songListDrag.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"

#include <QDropEvent>
#include <QFile>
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
    if (files.empty() || files.front().size() < 3) {
        return false;
    }
    std::string end = files.front().substr(files.front().size() - 3);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == "tap";
}

}  // namespace

SongListFileDrop::SongListFileDrop(frmMain& window, const EditServices& services, SongListView& list, SongListDrag& places)
    : QObject(&list), window_(window), services_(services), list_(list), places_(places)
{
}

std::vector<std::string> SongListFileDrop::localFiles(const QMimeData& data)
{
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile().toStdString());
        }
    }
    return files;
}

int SongListFileDrop::dropIndexAt(const QPoint& viewportPos) const
{
    const int c = places_.boundaryAt(viewportPos);
    return places_.dropPossible(c, false) ? c : -1;
}

void SongListFileDrop::dragMove(QDropEvent* e)
{
    const std::vector<std::string> files = localFiles(*e->mimeData());
    const bool tape = bringsTape(files);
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
    if (tape || position >= 0) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        // Taken with no action: ignored, it would reach the window, which opens any file as a tape.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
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
    QStringList names;
    for (const std::string& f : files) {
        names << QString::fromStdString(f);
    }
    SongListDrag::setInsertLabel(window_, names.join(QLatin1Char('\n')));
    places_.placeMarkers(viewportPos, std::max(position, 0), position >= 0);
    window_.picInsert->show();
    window_.picInsert->raise();
}

void SongListFileDrop::drop(QDropEvent* e)
{
    dragLeave();
    const std::vector<std::string> files = localFiles(*e->mimeData());
    const int position = bringsTape(files) ? 0 : dropIndexAt(e->position().toPoint());
    if (files.empty() || position < 0) {
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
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
        openTape(files.front());
        return;
    }
    if (tape.fileOpened && position <= tape.numMarkers) {
        importFilesIntoWindow(window_, services_, files, position, true);
    }
}

void SongListFileDrop::openTape(const std::string& file)
{
    Tape& tape = window_.deck.tape;
    // A file dropped by mistake must not close the tape (nor end its recording).
    QFile dropped(QString::fromStdString(file));
    if (tape.fileOpened && dropped.open(QIODevice::ReadOnly)) {
        const QByteArray start = dropped.read(TAPE_SIGNATURES_BYTES);
        if (!hasTapeSignatures(start.constData(), static_cast<std::size_t>(start.size()))) {
            window_.myMsgBox(TAPE_NOT_A_TAPE, vbOKOnly | vbExclamation, "");
            return;
        }
    }
    if (tape.fileOpened) {
        tape.closeTapeFile();
    }
    tape.openTapeFile(file, false);
}

void SongListFileDrop::openAsTape(const std::string& file)
{
    QTimer::singleShot(0, this, [this, file] { openTape(file); });
}

}  // namespace tavisto
