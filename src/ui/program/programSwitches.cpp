/*
 * Each setter stores one program-wide flag in app.settings and then has every open window refresh
 * its commands, so the menus and tool bar show the new value.
 */
#include "ui/program/programSwitches.h"

#include "ui/window/frmMain.h"
#include "ui/program/tavistoApp.h"

namespace tavisto {

void ProgramSwitches::refreshAllWindows(TavistoApp& app)
{
    for (frmMain* w : app.windows.all()) {
        w->refreshCommands();
    }
}

void ProgramSwitches::setRecStopExport(TavistoApp& app, bool on)
{
    app.settings.recStopExport = on;
    refreshAllWindows(app);
}

void ProgramSwitches::setRecStopShutdownAll(TavistoApp& app, bool on)
{
    app.settings.recStopShutdown = on;
    refreshAllWindows(app);
}

void ProgramSwitches::setPlayStopShutdownAll(TavistoApp& app, bool on)
{
    app.settings.playStopShutdown = on;
    refreshAllWindows(app);
}

// Example: hibernate on while standby is on calls setSuspendAll(false). That call has on false and
// does not call back, so the pair ends with hibernate on and standby off, and every window
// refreshes twice.
void ProgramSwitches::setHibernateAll(TavistoApp& app, bool on)
{
    app.settings.useHibernate = on;
    refreshAllWindows(app);
    // Hibernate and standby exclude each other.
    if (on && app.settings.useSuspend) {
        setSuspendAll(app, false);
    }
}

void ProgramSwitches::setSuspendAll(TavistoApp& app, bool on)
{
    app.settings.useSuspend = on;
    refreshAllWindows(app);
    if (on && app.settings.useHibernate) {
        setHibernateAll(app, false);
    }
}

void ProgramSwitches::setVoiceSongNameAll(TavistoApp& app, bool on)
{
    app.settings.doVoiceSongName = on;
    refreshAllWindows(app);
}

void ProgramSwitches::setVoiceMarkCommentAll(TavistoApp& app, bool on)
{
    app.settings.doVoiceMarkComment = on;
    refreshAllWindows(app);
}

}  // namespace tavisto
