#pragma once
// The song list of a main window: one row per marker with its icon, check
// box and columns, the selection the keys and the mouse move, the play-list
// checks, and the popup menu at a row.

#include "ui/editing/editServices.h"

#include <QObject>

#include <array>
#include <string>
#include <vector>

class QPoint;
class QTreeWidgetItem;

namespace tavisto {

class Deck;
struct Settings;
class SongListDrag;
class SongListView;
class frmMain;

class SongListPanel : public QObject {
    Q_OBJECT
public:
    // Builds the list in the window's central area; columnWidths are the
    // stored widths in pixels (0: measured).
    SongListPanel(frmMain& window, const Settings& settings, const EditServices& services, const std::array<double, 5>& columnWidths);

    SongListView* lvwSongList = nullptr;
    Deck& deck;

    // The rows follow the marker table.
    void refresh();
    void markersToListView();
    void updateListItem(int i);
    void updateListItemIcon(int i);
    void adjustToBeVisible(int i);
    // Navigation reached marker i: its row alone is selected and spoken.
    void selectMarkerRow(int markerIndex);
    void selectSongRow(int i);
    std::string getRowText(int i, bool forSpeech) const;
    // Rows count from 1 here, as the editing operations count them.
    void setRowSelected(int row, bool selected);
    std::vector<int> selectedRows() const;
    QTreeWidgetItem* rowItem(int i) const;

    void toggleCheck(int i);
    void checkSong(int i);
    void uncheckSong(int i);
    void doCheckAll();
    void mnuCheck_Click();
    void mnuUncheck_Click();
    // Opens mnuSongList for marker i: at the row (keyboard) or at the pointer.
    void showPopup(int i, bool atRow);
    // The row the popup menu was opened on (its commands act on it).
    int popupMarker() const { return songMenuMarker_; }

    void lvwSongList_ItemClick(int row);
    void lvwSongList_DblClick();
    void lvwSongList_MouseDown(Qt::MouseButton button, const QPoint& viewportPos);
    void lvwSongList_MouseUp();
    void lvwSongList_GotFocus();

    double rowHeight() const { return rowHeight_; }
    // The marker of the row the mouse last went down on (where a drag starts).
    int draggingMarker() const { return draggingMarker_; }
    SongListDrag* songDrag = nullptr;
    // The column widths as shown (pixels), stored under the "…ColWidth" keys.
    std::array<double, 5> columnWidths() const;

private:
    // F3 / F4 done: the word, and the play list's new total when it is played.
    void speakPlayListChange(const std::string& word);
    frmMain& window_;
    const Settings& settings_;
    const EditServices services_;
    std::array<double, 5> columnWidths_;
    double rowHeight_ = 16;
    Qt::MouseButton listButton_ = Qt::NoButton;
    int draggingMarker_ = -1;
    int songMenuMarker_ = -1;
};

}  // namespace tavisto
