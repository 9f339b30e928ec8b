/*
 * Builds the song list widget and keeps its rows in step with the deck's marker table: one row per
 * marker while a tape is open, filled by markersToListView and updateListItem, with icon and
 * spoken text set by updateListItemIcon. The current row lives in deck.markers.selection(), and
 * rows are selected in the widget under a QSignalBlocker so that the currentItemChanged handler
 * does not speak them a second time. A mouse press records its button and row and toggles a check
 * when it lands on the icon, and a right-button release opens the popup, whose commands are first
 * refreshed for the row's kind. Each check change updates the play-list display and sets the
 * tape's headerIsModified.
 */
#include "base/dateTime.h"
#include "tape/tapeTime.h"
#include "ui/songlist/songListPanel.h"

#include "engine/deckStatus.h"
#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/controls/imageLists.h"
#include "ui/songlist/songListDrag.h"
#include "ui/songlist/songListFileDrop.h"
#include "ui/songlist/songListView.h"
#include "ui/editing/editServices.h"
#include "ui/program/windowRegistry.h"
#include "ui/speech/voice.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

const char* const kHeaders[5] = {"曲番", "曲名 / コメント", "時間", "マーク位置", "録音日時"};

// Where a mark's song starts; the tape's start for a mark before every song.
double songStart(const Tape& tape, const Marker& mark)
{
    return mark.ownerSong >= 0 ? tape.markers[static_cast<std::size_t>(mark.ownerSong)].pos : 0;
}

}  // namespace

// Stored widths of 0 or less are replaced by measured ones. The measured row height drives both
// the check-box hit test in lvwSongList_MouseDown and the popup's placement in showPopup.
SongListPanel::SongListPanel(frmMain& window, const Settings& settings, const EditServices& services, const std::array<double, 5>& columnWidths)
    : QObject(&window), deck(window.deck), window_(window), settings_(settings), services_(services), columnWidths_(columnWidths)
{
    lvwSongList = new SongListView(window.centralWidget());
    lvwSongList->setObjectName(QStringLiteral("lvwSongList"));
    lvwSongList->setAccessibleName(QStringLiteral("曲リスト"));
    lvwSongList->setColumnCount(5);
    QStringList headers;
    for (const char* h : kHeaders) {
        headers << QString::fromUtf8(h);
    }
    lvwSongList->setHeaderLabels(headers);
    // (3120 - 420) / 15 gives 180 pixels below the top of the central widget.
    lvwSongList->move(0, (3120 - 420) / 15);

    // Default widths: the wider of header and sample, plus 20 pixels.
    const QFontMetrics fm(lvwSongList->font());
    const QString samples[5] = {QStringLiteral("□ > 000"), QStringLiteral("どのくらい長い曲名がいいの？"),
                                QStringLiteral("00:00:00.0"), QStringLiteral("00:00:00.0"),
                                QString::fromStdString(formatDateTime(nowDate(), true))};
    for (int c = 0; c < 5; ++c) {
        // For example, a header 60 pixels wide with an 85-pixel sample measures 105, and that is
        // used only when no stored width above 0 was passed in.
        const int measured = std::max(fm.horizontalAdvance(headers[c]), fm.horizontalAdvance(samples[c])) + 20;
        if (columnWidths_[static_cast<std::size_t>(c)] <= 0) {
            columnWidths_[static_cast<std::size_t>(c)] = measured;
        }
        lvwSongList->setColumnWidth(c, static_cast<int>(columnWidths_[static_cast<std::size_t>(c)]));
    }

    // One row's height, measured on a row like every other.
    auto* probe = new QTreeWidgetItem(lvwSongList, QStringList{QStringLiteral("abc")});
    // The probe carries the play icon so that the measured height includes the icon, not just a
    // line of text.
    probe->setIcon(0, songListIcon(QStringLiteral("CheckedPlay")));
    // The row has to be laid out before sizeHintForRow can report it; a result of 0 or less falls
    // back to the font height plus 4.
    lvwSongList->doItemsLayout();
    const int measured = lvwSongList->sizeHintForRow(0);
    rowHeight_ = measured > 0 ? measured : fm.height() + 4;
    // Deleting the probe leaves the list empty again for markersToListView to fill.
    delete probe;

    // pressed runs before QTreeWidget's own press handling, so listButton_ is already set when
    // that handling changes the current item.
    lvwSongList->pressed = [this](QMouseEvent* e) {
        lvwSongList_MouseDown(e->button(), e->position().toPoint());
    };
    lvwSongList->released = [this](QMouseEvent*) { lvwSongList_MouseUp(); };
    lvwSongList->doubleClicked = [this] { lvwSongList_DblClick(); };
    lvwSongList->focused = [this] { lvwSongList_GotFocus(); };
    // The drag helper is created before the file drop, which takes it for its drop places.
    songDrag = new SongListDrag(window, services, *this);
    lvwSongList->songDrag = songDrag;
    lvwSongList->fileDrop = new SongListFileDrop(window, services, *lvwSongList, *songDrag);
    connect(lvwSongList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { lvwSongList_ItemClick(lvwSongList->indexOfTopLevelItem(item)); });
    // Walking the list with the arrow keys speaks each row as a click does.
    connect(lvwSongList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        const int row = item ? lvwSongList->indexOfTopLevelItem(item) : -1;
        // Two cases are skipped. A row that is already current has been handled by whoever set it.
        // A change made while a button is down (listButton_ holds it from press to release) is
        // spoken by itemClicked instead.
        if (row >= 0 && row != deck.markers.selection().current() && listButton_ == Qt::NoButton) {
            lvwSongList_ItemClick(row);
        }
    });
}

std::array<double, 5> SongListPanel::columnWidths() const
{
    // Widths are read from the widget while it exists; otherwise the stored ones are returned.
    std::array<double, 5> widths = columnWidths_;
    if (lvwSongList) {
        for (int c = 0; c < 5; ++c) {
            widths[static_cast<std::size_t>(c)] = lvwSongList->columnWidth(c);
        }
    }
    return widths;
}

QTreeWidgetItem* SongListPanel::rowItem(int i) const
{
    // An index out of range yields nullptr, and every caller tests for that before using the item.
    return i >= 0 && i < lvwSongList->topLevelItemCount() ? lvwSongList->topLevelItem(i) : nullptr;
}

void SongListPanel::refresh()
{
    deck.markers.linkMarkers();
    markersToListView();
    adjustToBeVisible(deck.markers.selection().current());
}

void SongListPanel::markersToListView()
{
    // With no tape open, the list shrinks to no rows.
    const int numMarkers = deck.tape.fileOpened ? deck.tape.numMarkers : 0;
    // Blocking signals keeps the adds, removals and selections below from firing
    // currentItemChanged, which would speak rows.
    const QSignalBlocker quiet(lvwSongList);
    // With 7 markers and 10 rows, d is -3 and three rows are taken from the top; with 12 markers
    // and 10 rows, two are appended.
    int d = numMarkers - lvwSongList->topLevelItemCount();
    for (; d > 0; --d) {
        lvwSongList->addTopLevelItem(new QTreeWidgetItem);
    }
    // Rows leave from the top; every row is refilled next anyway.
    for (; d < 0; ++d) {
        delete lvwSongList->takeTopLevelItem(0);
    }
    for (int i = 0; i < numMarkers; ++i) {
        updateListItem(i);
        lvwSongList->topLevelItem(i)->setSelected(i == deck.markers.selection().current());
    }
    if (QTreeWidgetItem* item = rowItem(deck.markers.selection().current())) {
        // NoUpdate moves the current item without touching the selection just set.
        lvwSongList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

void SongListPanel::updateListItem(int i)
{
    QTreeWidgetItem* item = rowItem(i);
    // Both guards are needed: rows and markers can differ in count until markersToListView has
    // run.
    if (!item || i >= deck.tape.numMarkers) {
        return;
    }
    const Tape& tape = deck.tape;
    const Marker& m = tape.markers[static_cast<std::size_t>(i)];
    QStringList cols;
    // A song row fills number, comment, length and recording date, leaving the position column
    // empty. A mark row fills only its comment and its position within its song.
    if (m.kind == MARKER_SONG) {
        cols << QString::fromStdString(formatSongNo(m.songNo));
        cols << QString::fromStdString(deck.markers.getComment(i));
        cols << QString::fromStdString(window_.displays->formatTime(deck.markers.getSongLength(i)));
        cols << QString();
        cols << QString::fromStdString(window_.displays->recordingDateText(m.pos, true));
    } else {
        // A mark at position 95.5 whose song starts at 80 shows formatTime(15.5).
        const double owner = songStart(tape, m);
        cols << QString() << QString::fromStdString(deck.markers.getComment(i)) << QString()
             << QString::fromStdString(window_.displays->formatTime(m.pos - owner)) << QString();
    }
    for (int c = 0; c < 5; ++c) {
        item->setText(c, cols[c]);
    }
    updateListItemIcon(i);
}

void SongListPanel::updateListItemIcon(int i)
{
    QTreeWidgetItem* item = rowItem(i);
    if (!item || i >= deck.tape.numMarkers) {
        return;
    }
    const Marker& m = deck.tape.markers[static_cast<std::size_t>(i)];
    // A mark gets NoCheck, and a song gets Checked or Unchecked by its play-list flag. The row
    // equal to deck.currentMarker has Play appended, for example CheckedPlay. The same key is
    // stored under UserRole.
    QString key = m.kind == MARKER_MARK ? QStringLiteral("NoCheck")
                  : m.inPlayList        ? QStringLiteral("Checked")
                                        : QStringLiteral("Unchecked");
    if (i == deck.currentMarker) {
        key += QStringLiteral("Play");
    }
    item->setIcon(0, songListIcon(key));
    item->setData(0, Qt::UserRole, key);
    // Screen readers read the row as the program speaks it; a mark row,
    // whose number column is empty, says what it is first.
    const QString spoken = QString::fromStdString(getRowText(i, true));
    item->setData(0, Qt::AccessibleTextRole, m.kind == MARKER_MARK ? QStringLiteral("マーク") + spoken : spoken);
}

void SongListPanel::adjustToBeVisible(int i)
{
    // An i of -1 gives n = 0, so nothing scrolls; an i past the last row scrolls to the last row.
    const int n = std::min(i + 1, lvwSongList->topLevelItemCount());
    if (n > 0) {
        lvwSongList->scrollToItem(lvwSongList->topLevelItem(n - 1));
    }
}

void SongListPanel::selectMarkerRow(int markerIndex)
{
    {
        // The clear is blocked in its own scope. The blocker ends before selectSongRow, which
        // blocks again for its own change.
        const QSignalBlocker quiet(lvwSongList);
        lvwSongList->clearSelection();
    }
    selectSongRow(markerIndex);
}

void SongListPanel::selectSongRow(int i)
{
    // The old row is deselected before setCurrent changes what current() returns.
    if (QTreeWidgetItem* old = rowItem(deck.markers.selection().current())) {
        old->setSelected(false);
    }
    deck.markers.selection().setCurrent(i);
    if (QTreeWidgetItem* item = rowItem(i)) {
        const QSignalBlocker quiet(lvwSongList);
        item->setSelected(true);
        lvwSongList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    // The reply is spoken even for an i with no row, in which case getRowText returns an empty
    // string.
    window_.speakReply(getRowText(i, true));
    adjustToBeVisible(i);
}

std::string SongListPanel::getRowText(int i, bool forSpeech) const
{
    const Tape& tape = deck.tape;
    if (i < 0 || i >= tape.numMarkers) {
        return {};
    }
    // Fields are joined by spaces for speech and by tabs otherwise. A song's text leaves out the
    // empty position column, while a mark's text starts and ends with a separator where its empty
    // columns stand.
    const std::string sep = forSpeech ? " " : "\t";
    const Marker& m = tape.markers[static_cast<std::size_t>(i)];
    std::string text;
    if (m.kind == MARKER_SONG) {
        text = formatSongNo(m.songNo) + sep + deck.markers.getComment(i) + sep +
               window_.displays->formatTime(deck.markers.getSongLength(i)) + sep + window_.displays->recordingDateText(m.pos, true);
        if (forSpeech && m.inPlayList) {
            text += sep + "チェック";
        }
    } else {
        const double owner = songStart(tape, m);
        text = sep + deck.markers.getComment(i) + sep + window_.displays->formatTime(m.pos - owner) + sep;
    }
    return text;
}

void SongListPanel::setRowSelected(int row, bool selected)
{
    // Rows here are 1-based, so row 1 is item 0.
    if (QTreeWidgetItem* item = rowItem(row - 1)) {
        const QSignalBlocker quiet(lvwSongList);
        item->setSelected(selected);
    }
}

std::vector<int> SongListPanel::selectedRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < lvwSongList->topLevelItemCount(); ++r) {
        if (lvwSongList->topLevelItem(r)->isSelected()) {
            rows.push_back(r + 1);
        }
    }
    return rows;
}

void SongListPanel::toggleCheck(int i)
{
    if (i < 0 || i >= deck.tape.numMarkers) {
        return;
    }
    if (deck.tape.markers[static_cast<std::size_t>(i)].inPlayList) {
        uncheckSong(i);
    } else {
        checkSong(i);
    }
}

void SongListPanel::checkSong(int i)
{
    if (i < 0 || i >= deck.tape.numMarkers) {
        return;
    }
    // While recording, the song at lastSongDelimiter is refused with a message. Its icon is still
    // refreshed and the header still marked modified.
    if (i == deck.markers.lastSongDelimiter && deck.recorder.recording()) {
        window_.myMsgBox("録音中の曲はプレイリストに入れることが出来ません。", vbOKOnly, "");
    } else {
        deck.tape.markers[static_cast<std::size_t>(i)].inPlayList = true;
        window_.displays->updatePlayListInfo();
    }
    updateListItemIcon(i);
    deck.tape.headerIsModified = true;
}

void SongListPanel::uncheckSong(int i)
{
    if (i < 0 || i >= deck.tape.numMarkers) {
        return;
    }
    deck.tape.markers[static_cast<std::size_t>(i)].inPlayList = false;
    window_.displays->updatePlayListInfo();
    updateListItemIcon(i);
    deck.tape.headerIsModified = true;
}

void SongListPanel::doCheckAll()
{
    if (!deck.tape.fileOpened) {
        return;
    }
    // If the play list counts nothing, every song is checked; otherwise every song is unchecked.
    // Marks are left alone either way.
    const bool check = deck.playList.count == 0;
    for (int i = 0; i < deck.tape.numMarkers; ++i) {
        Marker& m = deck.tape.markers[static_cast<std::size_t>(i)];
        if (m.kind == MARKER_SONG) {
            m.inPlayList = check;
        }
    }
    window_.displays->updatePlayListInfo();
    markersToListView();
    deck.tape.headerIsModified = true;
}

void SongListPanel::mnuCheck_Click()
{
    bool checked = false;
    for (const int row : selectedRows()) {
        // selectedRows is 1-based, hence row - 1 for the marker.
        const Marker& m = deck.tape.markers[static_cast<std::size_t>(row - 1)];
        if (m.kind == MARKER_SONG && !m.inPlayList) {
            checkSong(row - 1);
        }
        // m is a reference, so this reads the flag after checkSong. A song refused while recording
        // therefore adds nothing, while a song that was already checked does count.
        checked = checked || (m.kind == MARKER_SONG && m.inPlayList);
    }
    // A refusal has spoken its message; a check is heard like a click on a check box.
    if (checked) {
        speakPlayListChange("チェック");
    }
}

void SongListPanel::mnuUncheck_Click()
{
    bool unchecked = false;
    for (const int row : selectedRows()) {
        const Marker& m = deck.tape.markers[static_cast<std::size_t>(row - 1)];
        if (m.kind == MARKER_SONG && m.inPlayList) {
            uncheckSong(row - 1);
        }
        // Every selected song counts, including one that was not checked before, so the word is
        // spoken whenever a song is selected.
        unchecked = unchecked || m.kind == MARKER_SONG;
    }
    if (unchecked) {
        speakPlayListChange("チェックなし");
    }
}

void SongListPanel::speakPlayListChange(const std::string& word)
{
    // In play-list mode the new total is what the user builds the list for.
    std::string text = word;
    if (settings_.usePlayList) {
        text += " 合計 " + window_.displays->formatTime(deck.playList.total);
    }
    window_.speakText(text);
}

void SongListPanel::showPopup(int i, bool atRow)
{
    if (i < 0 || i >= deck.tape.numMarkers) {
        return;
    }
    // The row is stored before the menu opens, so that popupMarker() can give it to the menu's
    // commands.
    songMenuMarker_ = i;
    // The popup's commands follow the row it opens on.
    DeckStatus status = deckStatusOf(deck);
    status.selectedRow =
        deck.tape.markers[static_cast<std::size_t>(i)].kind == MARKER_MARK ? RowKind::mark : RowKind::song;
    window_.commands->refresh(status, settings_);
    QPoint at = QCursor::pos();
    if (atRow) {
        // Beside the selected row, centred on the list.
        const int first = lvwSongList->indexOfTopLevelItem(lvwSongList->itemAt(QPoint(0, 0)));
        // With first 3, i 5 and a row height of 18, y is (5 - 3 + 1) * 18 = 54 plus the header
        // height, which is the bottom edge of row i in list coordinates.
        const int y = static_cast<int>((i - std::max(first, 0) + 1) * rowHeight_) + lvwSongList->header()->height();
        // x centres the menu's hinted width on the list's width.
        at = lvwSongList->mapToGlobal(QPoint(lvwSongList->width() / 2 - window_.mnuSongList->sizeHint().width() / 2, y));
    }
    window_.mnuSongList->popup(at);
}

void SongListPanel::lvwSongList_ItemClick(int row)
{
    if (row < 0) {
        return;
    }
    // The selection moves without speakReply; the row is spoken as focus text instead.
    deck.markers.selection().setCurrent(row);
    // The row is the list's focus: Orca reads it from the row's name.
    window_.speakFocusText(getRowText(row, true));
}

void SongListPanel::lvwSongList_DblClick()
{
    const int i = deck.markers.selection().current();
    if (i < 0 || i >= deck.tape.numMarkers) {
        return;
    }
    // Playback stops before playPosition moves, so that PlayStart begins at the marker.
    if (deck.player.playing()) {
        deck.player.stopPlaying();
    }
    deck.tape.playPosition = deck.tape.markers[static_cast<std::size_t>(i)].pos;
    window_.displays->updatePlayPosDisplay();
    window_.commands->run(CommandId::PlayStart);
}

void SongListPanel::lvwSongList_MouseDown(Qt::MouseButton button, const QPoint& viewportPos)
{
    listButton_ = button;
    const int row = lvwSongList->rowAt(viewportPos);
    if (row < 0 || row >= deck.tape.numMarkers) {
        return;
    }
    deck.markers.selection().setCurrent(row);
    draggingMarker_ = row;
    const bool song = deck.tape.markers[static_cast<std::size_t>(row)].kind == MARKER_SONG;
    // A press that is not a right-button press, on a song, within rowHeight_ pixels of the
    // viewport's left edge toggles its check. With a height of 18, x = 12 toggles, while x = 30
    // only selects.
    if (button != Qt::RightButton && song && viewportPos.x() <= rowHeight_) {
        toggleCheck(row);
    }
}

void SongListPanel::lvwSongList_MouseUp()
{
    const Qt::MouseButton button = listButton_;
    // The button is cleared first, so that later changes of the current row are spoken again by
    // the currentItemChanged handler.
    listButton_ = Qt::NoButton;
    if (button == Qt::RightButton) {
        showPopup(deck.markers.selection().current(), false);
    }
}

void SongListPanel::lvwSongList_GotFocus()
{
    window_.speakFocusText("曲リスト");
}

}  // namespace tavisto
