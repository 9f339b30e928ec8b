/*
 * Registers a main window's three volume commands and starts the desktop's own volume control.
 * systemMixerPrograms gives the candidate programs in order, and startSystemMixer tries them
 * through two injected functions. runSystemMixer binds those functions to QStandardPaths and
 * QProcess, and shows a message box when nothing started.
 */
#include "ui/volume/mixerCommands.h"

#include "ui/commands/commandId.h"
#include "ui/window/frmMain.h"
#include "ui/volume/frmVolume.h"
#include "ui/commands/mainCommands.h"

#include <QProcess>
#include <QStandardPaths>

namespace tavisto {

std::vector<MixerProgram> systemMixerPrograms(bool input)
{
    // pavucontrol's tabs: 3 output devices, 4 input devices.
    return {
        {QStringLiteral("pavucontrol"), {QStringLiteral("-t"), input ? QStringLiteral("4") : QStringLiteral("3")}},
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
    };
}

bool startSystemMixer(bool input, const std::function<QString(const QString&)>& findExecutable,
                      const std::function<bool(const QString&, const QStringList&)>& startDetached)
{
    for (const MixerProgram& p : systemMixerPrograms(input)) {
        const QString path = findExecutable(p.program);
        // A program missing from PATH gives an empty path and is skipped; a program that is found
        // but fails to start also falls through to the next candidate.
        if (!path.isEmpty() && startDetached(path, p.arguments)) {
            return true;
        }
    }
    return false;
}

namespace {

void runSystemMixer(frmMain& window, bool input)
{
    const bool started = startSystemMixer(
        input, [](const QString& name) { return QStandardPaths::findExecutable(name); },
        [](const QString& path, const QStringList& args) { return QProcess::startDetached(path, args); });
    if (!started) {
        // The message goes through the window's own message box, which passes it to the program's
        // voice like the window's other messages.
        window.myMsgBox("Shell実行がエラーしました\n音量を調節するプログラム(pavucontrol)が見つかりません。",
                        vbOKOnly | vbExclamation, "");
    }
}

}  // namespace

void defineMixerCommands(frmMain& window, frmVolume& volume)
{
    MainCommands& c = *window.commands;
    // The volume dialog is captured by reference, so it must outlive the commands of every window
    // it is given to.
    c.define(CommandId::TavistoVolume, [&volume] { volume.showVolume(); });
    c.define(CommandId::PlayMixer, [&window] { runSystemMixer(window, false); });
    c.define(CommandId::RecMixer, [&window] { runSystemMixer(window, true); });
}

}  // namespace tavisto
