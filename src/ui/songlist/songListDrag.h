#pragma once
// Songs dragged by their rows: inside one list they move within the tape,
// onto another window's list they move (or, with Ctrl, copy) to its tape.
// While they are dragged over a list, a label follows the pointer and two
// lines show where a drop would put them.

#include "ui/editing/editServices.h"

#include <QObject>
#include <QPointer>

#include <string>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPoint;

namespace tavisto {

class SongListPanel;
class WindowRegistry;
class frmMain;

class SongListDrag : public QObject {
    Q_OBJECT
public:
    SongListDrag(frmMain& window, const EditServices& services, SongListPanel& panel);

    // The type of the dragged songs' data; it carries the source's tape file.
    static QString mimeType();
    static bool offers(const QMimeData* data);

    // A drag of the selected songs from the row the mouse went down on: the
    // window becomes the drag source and the songs go to the song clipboard.
    // False (nothing started) unless that row is a song's.
    bool beginDrag();
    // beginDrag, then the platform's drag until the drop or its cancel.
    void startDrag();

    // The drag events of the list for songs; entering shows the label.
    void dragOver(QDragMoveEvent* event, bool entering);
    void dragLeave();
    void drop(QDropEvent* event);

    // Marker index a drop here puts the songs before; -1 when none may.
    int dropIndex() const { return dropIndex_; }

    // Ends the drag display in every window and forgets the drag source.
    static void hideInsertMarkers(const WindowRegistry& windows);
    static void setInsertLabel(frmMain& window, const QString& text);

    // What files dropped from outside share with dragged songs:
    // the marker boundary nearest to a point of the list's viewport,
    bool dropPossible(int c, bool ownSongs) const;
    int boundaryAt(const QPoint& viewportPos) const;
    // and the label beside the pointer with the lines at boundary c.
    void placeMarkers(const QPoint& viewportPos, int c, bool showLines);

private:
    void runDrop(QPointer<frmMain> source, int c, bool copy);

    frmMain& window_;
    const EditServices services_;
    SongListPanel& panel_;
    int dropIndex_ = -1;
};

}  // namespace tavisto
