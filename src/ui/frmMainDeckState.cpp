// How the window follows its deck: enabling, checks and pictures from the
// deck's state, and the export after a recording stopped by itself.

#include "ui/clickLabel.h"
#include "ui/commandRules.h"
#include "ui/deckPictures.h"
#include "ui/frmMain.h"
#include "ui/imageLists.h"
#include "ui/mainDisplays.h"
#include "ui/tavistoApp.h"

#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace tavisto {

void frmMain::refreshCommands()
{
    if (!commands) {
        return;
    }
    const DeckStatus status = deckStatusOf(deck);
    commands->refresh(status, app_.settings);
    for (QMenu* menu : {mnuEdit, mnuRecord, mnuPlay}) {
        if (menu) {
            menu->menuAction()->setEnabled(status.tapeOpen);
        }
    }
    // The timer label opens the timer dialogs.
    displays->lblTimerSetting->setEnabled(commandEnabled(CommandId::TimerSetting, status) &&
                                commands->isDefined(CommandId::Timer));
    const DeckPictures p = deckPictures(status, blinkPhase_);
    const std::pair<QPushButton*, const char*> pictures[] = {
        {cmdRecStart, p.recStart}, {cmdRecStop, p.recStop},   {cmdPlayStart, p.playStart},
        {cmdRewind, p.rewind},     {cmdForward, p.forward},   {cmdMonitorStart, p.monitor}};
    for (const auto& [button, key] : pictures) {
        const QString k = QString::fromLatin1(key);
        if (button->property("picture").toString() != k) {
            button->setProperty("picture", k);
            button->setIcon(transportPicture(k));
        }
    }
    displays->shpIntermittent->setVisible(p.intermittentLamp);
}

void frmMain::recordingStoppedByItself()
{
    if (app_.settings.recStopExport) {
        // After the stop has run its course, as its own event.
        QTimer::singleShot(10, this, [this] { exportAfterAutoStop(); });
    }
}

void frmMain::exportAfterAutoStop()
{
    autoExport_ = true;
    commands->run(CommandId::Export, 0);
    autoExport_ = false;
    if (deck.recorder.shouldShutdownAfterExport()) {
        deck.armPowerOff();
    }
}

void frmMain::speakText(const std::string& text)
{
    app_.voice.speakText(text);
}

}  // namespace tavisto
