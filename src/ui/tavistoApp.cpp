/*
 * Builds what the whole program shares and finds each deck's window through its view. The members
 * are constructed in their declared order, so the audio backend exists before ProgramState takes
 * it by reference.
 */
#include "ui/tavistoApp.h"

#include "edit/editDeck.h"
#include "ui/frmMain.h"
#include "ui/keyHookLink.h"

#include <QApplication>
#include <QDialog>

namespace tavisto {

TavistoApp::TavistoApp(const std::string& settingsPath)
    : ini(settingsPath), audio(createAudioBackend(false)), program(settings, errorLog, *audio, newTape)
{
    // A default that aborts the recording on the window's deck; a feature may replace it.
    abortRecording = [](frmMain& window) { window.deck.recorder.abortRecording(); };
    installEditOperations(program);
}

TavistoApp::~TavistoApp() = default;

frmMain* TavistoApp::windowOf(const Deck* deck)
{
    // A null deck, or one whose view is not a window view, has no window; windows() skips those.
    auto* view = deck ? dynamic_cast<WindowDeckView*>(&deck->view) : nullptr;
    return view ? &view->window() : nullptr;
}

std::vector<frmMain*> TavistoApp::windows() const
{
    std::vector<frmMain*> open;
    for (const Deck* d : program.decks) {
        if (frmMain* w = windowOf(d)) {
            open.push_back(w);
        }
    }
    return open;
}

frmMain* TavistoApp::recordableWindow() const
{
    return windowOf(program.recordableWindow);
}

void TavistoApp::endProgram()
{
    // Newest first, so the first window is the last and saves the settings.
    const std::vector<frmMain*> open = windows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        (*it)->close();
    }
}

void TavistoApp::requestEnd()
{
    ending = true;
    QCoreApplication::exit(0);
    // A progress dialog declined aborts its operation at the next chunk.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            // Rejecting after exit is requested lets each dialog's own loop return as declined.
            dialog->reject();
        }
    }
}

}  // namespace tavisto
