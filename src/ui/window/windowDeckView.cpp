/*
 * Passes each deck call to its window: display updates go to the window's displays, song list
 * calls go to its song list panel, and questions go to the window's message boxes. Calls that
 * change what the deck shows (the caption, the play position, the opened tape, the recording
 * state, a general change and song list rows) emit deckShown only after the window's own display
 * has been updated. The displays and the song list panel are used directly, so the deck must not
 * call these before buildControls has made them.
 */
#include "ui/window/windowDeckView.h"
#include "ui/controls/statusTexts.h"

#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/songlist/songListPanel.h"

#include <QApplication>
#include <QGuiApplication>

namespace tavisto {

// Both boxes go through the window's virtual methods, so a test window that overrides them also
// answers the deck's questions.
int WindowDeckView::myMsgBox(const std::string& text, int style, const std::string& caption)
{
    return window_.myMsgBox(text, style, caption);
}

int WindowDeckView::systemMsgBox(const std::string& text, int style, const std::string& caption)
{
    return window_.systemMsgBox(text, style, caption);
}

void WindowDeckView::updateCaption()
{
    window_.displays->updateCaption();
    emit window_.deckShown();
}

void WindowDeckView::updateRecPosDisplay()
{
    window_.displays->updateRecPosDisplay();
}

void WindowDeckView::updatePlayPosDisplay()
{
    window_.displays->updatePlayPosDisplay();
    emit window_.deckShown();
}

void WindowDeckView::markersChanged()
{
    window_.displays->updatePicMarkers();
}

void WindowDeckView::updatePlayListInfo()
{
    window_.displays->updatePlayListInfo();
}

void WindowDeckView::setFileOpened(bool opened)
{
    window_.setFileOpened(opened);
    emit window_.deckShown();
}

// The text comes from the recorder's current state, not from an argument, so it always shows the
// state as it is when this runs.
void WindowDeckView::recordingStateChanged()
{
    window_.displays->setRecStatus(recStatusText(window_.deck.recorder.recordingState()));
    emit window_.deckShown();
}

void WindowDeckView::playStatusChanged(PlayStatus status, int fastRate)
{
    window_.displays->setPlayStatus(playStatusText(status, fastRate));
}

void WindowDeckView::levelDisplayChanged(int meter)
{
    window_.displays->levelDisplayChanged(meter);
}

void WindowDeckView::speakText(const std::string& text)
{
    window_.speakText(text);
}

// Like undoChanged, this recomputes the window's enabling and pictures from the deck, but only
// this one also tells deckShown listeners.
void WindowDeckView::deckChanged()
{
    window_.refreshCommands();
    emit window_.deckShown();
}

void WindowDeckView::recordingStoppedByItself()
{
    window_.recordingStoppedByItself();
}

void WindowDeckView::updateTimerLabels()
{
    window_.updateTimerLabels();
}

void WindowDeckView::recordingStopped()
{
    window_.recordingStopped();
}

void WindowDeckView::armPowerOff()
{
    window_.armPowerOff();
}

// The only call that leaves the window alone and goes to the application.
void WindowDeckView::beep()
{
    QApplication::beep();
}

void WindowDeckView::undoChanged()
{
    window_.refreshCommands();
}

void WindowDeckView::refreshSongList()
{
    window_.refreshSongList();
    emit window_.deckShown();
}

void WindowDeckView::updateListItem(int i)
{
    window_.songList->updateListItem(i);
    emit window_.deckShown();
}

void WindowDeckView::selectMarkerRow(int markerIndex)
{
    window_.songList->selectMarkerRow(markerIndex);
}

void WindowDeckView::setRowSelected(int row, bool selected)
{
    window_.songList->setRowSelected(row, selected);
}

std::vector<int> WindowDeckView::selectedRows() const
{
    return window_.songList->selectedRows();
}

}  // namespace tavisto
