#include "ui/power/powerOff.h"

#include "base/lib.h"
#include "ui/window/frmMain.h"
#include "ui/power/frmShutdown.h"
#include "ui/power/powerRequest.h"
#include "ui/program/tavistoApp.h"

namespace tavisto {

void armShutdown(TavistoApp& app, frmMain& window)
{
    if (app.shutdownArmed || app.ending) {
        return;
    }
    app.shutdownArmed = true;
    frmShutdown countdown(app.voice, [&app] { return app.now() * 86400.0; });
    const bool ranOut = countdown.armShutdown();
    app.shutdownArmed = false;
    if (ranOut && !app.ending) {
        powerOff(app, window);
    }
}

void shutdownSub(TavistoApp&, frmMain& window)
{
    // A failure was reported by the tape; the power request still follows,
    // as the user asked for it.
    window.deck.tape.prepareForPowerOff();
    window.saveAllSettings();
}

bool powerOff(TavistoApp& app, frmMain& window)
{
    for (frmMain* w : app.windows.all()) {
        shutdownSub(app, *w);
    }
    const PowerResult result = requestPower(powerActionOf(app.settings));
    if (result.failure == PowerFailure::none) {
        return true;
    }
    // The user hears what to do; the bus's own words are for whoever helps.
    app.errorLog.writeErrorLog("電源を落とすのに失敗しました。" + result.detail);
    window.myMsgBox(powerFailureMessage(result.failure), vbOKOnly, "");
    return false;
}

}  // namespace tavisto
