// The window's settings commands: recording format, other settings and the
// limits of new tapes.

#include "ui/window/frmMain.h"

#include "base/settings.h"
#include "engine/deckStatus.h"
#include "tape/newTapeSettings.h"
#include "ui/commands/commandRules.h"
#include "ui/settings/frmExtendedSetting.h"
#include "ui/settings/frmFormat.h"
#include "ui/controls/mainDisplays.h"
#include "ui/settings/frmSetting.h"
#include "ui/program/tavistoApp.h"

namespace tavisto {

// The steps must run in this order: beforeBufferParamsChange stops the audio, then the format is
// set, the deck adapts to it, and afterBufferParamsChange rebuilds the buffers and cache for the
// new format. The format is saved as the last one even with no tape open, and only an open tape's
// header is marked modified.
void frmMain::waveFormatChanged(const WaveFormat& f)
{
    // The buffers and the cache are sized for the format; stopping comes first.
    deck.waveIo.beforeBufferParamsChange();
    deck.tape.format = f;
    deck.formatChanged();
    deck.waveIo.afterBufferParamsChange();
    if (deck.tape.fileOpened) {
        deck.tape.headerIsModified = true;
        displays->updateRecPosDisplay();
    }
    saveFormatSetting(app_.ini, f);
    displays->updateFormatDisplay();
}

bool frmMain::formatChangeAllowed() const
{
    // The rule is the same one that enables the Format command, so the menu's state and this check
    // always agree.
    return commandEnabled(CommandId::Format, deckStatusOf(deck));
}

void frmMain::sayWhyFormatIsFixed()
{
    // When the tape holds audio, that is the reason given. Otherwise the reason is that an input
    // is in use.
    speakText(deckStatusOf(deck).tapeHasAudio ? "音声の入っているテープのフォーマットは変更できません"
                                              : "録音中やモニタ中はフォーマットを変更できません");
}

void frmMain::mnuFormat_Click()
{
    if (!formatChangeAllowed()) {
        sayWhyFormatIsFixed();
        return;
    }
    frmFormat dialog(app_.voice, this);
    // The dialog edits a copy of the format, and nothing changes unless it returns true.
    WaveFormat f = deck.tape.format;
    if (dialog.showDialog(f)) {
        waveFormatChanged(f);
    }
}

void frmMain::mnuOtherSetting_Click()
{
    app_.windows.setCurrent(this);
    frmSetting dialog(app_.settingsServices(), app_.voice, messages(), this);
    dialog.setHelpHandler([this](const QString& topic) { showHelpTopic(topic); });
    dialog.exec();
}

void frmMain::mnuExtendedSetting_Click()
{
    frmExtendedSetting dialog(app_.voice, messages(), this);
    // The limits are shown against the current window's tape, or this window's tape when no window
    // is current. They are saved only when the dialog is accepted.
    const frmMain* current = app_.windows.current() ? app_.windows.current() : this;
    if (dialog.exec(app_.newTape, &current->deck.tape)) {
        saveNewTapeSettings(app_.ini, app_.newTape);
    }
}

}  // namespace tavisto
