#include "ui/power/powerOff.h"

#include "base/errorLog.h"
#include "base/lib.h"
#include "ui/power/frmShutdown.h"
#include "ui/power/powerRequest.h"
#include "ui/program/windowRegistry.h"
#include "ui/window/frmMain.h"

namespace tavisto {

void PowerOff::arm(frmMain& window)
{
    if (armed_ || ending_) {
        return;
    }
    armed_ = true;
    frmShutdown countdown(voice_, [this] { return clock_() * 86400.0; });
    const bool ranOut = countdown.armShutdown();
    armed_ = false;
    if (ranOut && !ending_) {
        powerOff(window);
    }
}

bool PowerOff::powerOff(frmMain& window)
{
    for (frmMain* w : windows_.all()) {
        // A failure was reported by the tape; the power request still
        // follows, as the user asked for it.
        w->deck.tape.prepareForPowerOff();
        w->saveAllSettings();
    }
    const PowerResult result = requestPower(powerActionOf(settings_));
    if (result.failure == PowerFailure::none) {
        return true;
    }
    // The user hears what to do; the bus's own words are for whoever helps.
    log_.writeErrorLog("電源を落とすのに失敗しました。" + result.detail);
    window.myMsgBox(powerFailureMessage(result.failure), vbOKOnly, "");
    return false;
}

}  // namespace tavisto
