#pragma once
// The song editing commands of a main window: deleting, joining, cut, copy
// and paste (moves within a tape, moves and copies between windows), fades
// and blanks, each through the editing layer with the window's questions,
// speech and progress dialog.

#include "base/speechPort.h"
#include "edit/editDeck.h"

namespace tavisto {

class WindowRegistry;
struct EditServices;
class frmMain;
struct SongClipboard;

// Speech of the editing layer: what it says goes through the window (and so
// to the window's reader), the rest straight to the reader.
class WindowSpeech : public SpeechPort {
public:
    WindowSpeech(frmMain& window, SpeechPort& reader) : window_(window), reader_(reader) {}
    void speakText(const std::string& text) override;
    void speakFocusText(const std::string& text) override { reader_.speakFocusText(text); }
    void speakTextAndWait(const std::string& text) override { reader_.speakTextAndWait(text); }
    bool isSpeaking() override { return reader_.isSpeaking(); }
    void stopSpeaking() override { reader_.stopSpeaking(); }

private:
    frmMain& window_;
    SpeechPort& reader_;
};

// A window's tape as an edit target; lives for one command.
struct WindowEdit {
    WindowEdit(frmMain& window, SpeechPort& reader);
    WindowEdit(const WindowEdit&) = delete;
    WindowEdit& operator=(const WindowEdit&) = delete;

    WindowSpeech speech;
    EditDeck edit;
};

// The window whose tape the clipboard's songs were cut or copied from; null
// when there is none, or when that tape no longer has those songs.
frmMain* pasteSourceWindow(const WindowRegistry& windows, const SongClipboard& clip);

// The clipboard's songs of source go before marker t of w: moved within one
// tape, moved or (clip.copy) copied between two with the progress dialog.
// One undo step on each tape; the clipboard's paste source is used up.
bool pasteIntoWindow(frmMain& w, frmMain& source, const EditServices& services, SongClipboard& clip, int t);

// Gives the window's song editing commands their actions.
void installEditCommands(frmMain& window, const EditServices& services);

}  // namespace tavisto
