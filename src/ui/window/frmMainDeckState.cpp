// How the window follows its deck: enabling, checks and pictures from the
// deck's state, and the export after a recording stopped by itself.

#include "ui/controls/clickLabel.h"
#include "ui/commands/commandRules.h"
#include "ui/controls/deckPictures.h"
#include "ui/window/frmMain.h"
#include "ui/power/powerOff.h"
#include "ui/timer/timerCommands.h"
#include "ui/controls/imageLists.h"
#include "ui/controls/mainDisplays.h"
#include "ui/program/tavistoApp.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>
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
        QTimer::singleShot(10, this, [this] { exportAfterAutoStop(true); });
    }
}

void frmMain::exportWithoutPowerOff()
{
    QTimer::singleShot(10, this, [this] { exportAfterAutoStop(false); });
}

void frmMain::exportAfterAutoStop(bool powerOffAfter)
{
    // The export may wait for the dialog to finish another window's; the
    // power-off waits for the export.
    const QPointer<frmMain> self(this);
    afterAutoExport_ = [self, powerOffAfter] {
        if (self && powerOffAfter && self->deck.recorder.shouldShutdownAfterExport()) {
            self->deck.armPowerOff();
        }
    };
    autoExport_ = true;
    commands->run(CommandId::Export, 0);
    autoExport_ = false;
    if (const auto after = takeAfterAutoExport()) {
        after();  // no export command to hand it to
    }
}

void frmMain::updateTimerLabels()
{
    tavisto::updateTimerLabels(app_);
}

void frmMain::recordingStopped()
{
    timerRecordingEnded(app_);
    // A timer entry's source was for its recording only; the deck reopens
    // the chosen device once nothing needs the source.
    deck.waveIo.setInputSource("");
}

void frmMain::armPowerOff()
{
    // As its own event: the stop that asked for it finishes first, and the
    // countdown's modal loop keeps every deck ticking.
    QTimer::singleShot(0, this, [this] { app_.power.arm(*this); });
}

void frmMain::speakText(const std::string& text)
{
    app_.voice.speakText(text);
}

void frmMain::speakReply(const std::string& text)
{
    app_.voice.speakReply(text);
}

void frmMain::speakFocusText(const std::string& text)
{
    app_.voice.speakFocusText(text);
}

}  // namespace tavisto
