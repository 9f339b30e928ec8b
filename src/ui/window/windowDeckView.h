#pragma once
// How a main window answers its deck: the engine's view calls go to the
// window's displays, song list and commands, its questions to the window's
// message boxes. The window composes one and hands it to its deck.

#include "base/messagePort.h"
#include "engine/deckView.h"

namespace tavisto {

class frmMain;

class WindowDeckView : public MessagePort, public DeckView {
public:
    explicit WindowDeckView(frmMain& window) : window_(window) {}

    frmMain& window() const { return window_; }

    int myMsgBox(const std::string& text, int style, const std::string& caption) override;
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override;

    void updateCaption() override;
    void updateRecPosDisplay() override;
    void updatePlayPosDisplay() override;
    void markersChanged() override;
    void updatePlayListInfo() override;
    void setFileOpened(bool opened) override;
    void recordingStateChanged() override;
    void playStatusChanged(PlayStatus status, int fastRate) override;
    void levelDisplayChanged(int meter) override;
    void speakText(const std::string& text) override;
    void deckChanged() override;
    void recordingStoppedByItself() override;
    void updateTimerLabels() override;
    void recordingStopped() override;
    void armPowerOff() override;
    void beep() override;
    void undoChanged() override;

    void refreshSongList() override;
    void updateListItem(int i) override;
    void selectMarkerRow(int markerIndex) override;
    void setRowSelected(int row, bool selected) override;
    std::vector<int> selectedRows() const override;

private:
    frmMain& window_;
};

}  // namespace tavisto
