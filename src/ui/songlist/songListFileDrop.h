#pragma once
// Files dragged from a file manager onto the song list: WAV files are
// imported before the song under the pointer (after a question), a tape
// file opens in the window. Songs dragged between lists are not its part.

#include "ui/editing/editServices.h"

#include <QObject>

#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class QPoint;

namespace tavisto {

class SongListDrag;
class SongListView;
class frmMain;

class SongListFileDrop : public QObject {
    Q_OBJECT
public:
    // Drop places and their display are those of the dragged songs.
    SongListFileDrop(frmMain& window, const EditServices& services, SongListView& list, SongListDrag& places);

    // Drag enter and move of a file list: copy where a drop can go, none elsewhere.
    void dragMove(QDropEvent* e);
    // The drop: the files are taken once the drag has ended.
    void drop(QDropEvent* e);
    // The drag left the list: its display goes.
    void dragLeave();

    // The marker index before which a drop at a point of the list's viewport
    // inserts (numMarkers: the end); -1 where nothing may be inserted.
    int dropIndexAt(const QPoint& viewportPos) const;

    // The local files of a drag, in order.
    static std::vector<std::string> localFiles(const QMimeData& data);
    // Closes the window's tape, if one is open, and opens file in its place
    // (after the drop has returned).
    void openAsTape(const std::string& file);

private:
    // The names of the files follow the pointer; two lines either side of
    // them show where a drop inserts (none where it cannot).
    void showDropPlace(const std::vector<std::string>& files, const QPoint& viewportPos, int position);
    void takeFiles(const std::vector<std::string>& files, int position);
    void openTape(const std::string& file);

    frmMain& window_;
    const EditServices services_;
    SongListView& list_;
    SongListDrag& places_;
};

}  // namespace tavisto
