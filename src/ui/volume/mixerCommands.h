#pragma once
// The volume commands of a main window: the program's volume dialog and the
// desktop's own volume control for output and input.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavisto {

class frmMain;
class frmVolume;

// Gives mnuTavistoVolume, mnuPlayMixer and mnuRecMixer their actions; every
// window shows the program's one volume dialog.
void defineMixerCommands(frmMain& window, frmVolume& volume);

// A program with its arguments that shows the desktop's volume control.
struct MixerProgram {
    QString program;
    QStringList arguments;
};

// What is tried, in order, for the output (playback) or input side:
// pavucontrol on its device tab, then the desktop's sound settings.
std::vector<MixerProgram> systemMixerPrograms(bool input);

// Starts the first of the programs found on PATH; false when none could be
// started. findExecutable and startDetached are replaced by tests.
bool startSystemMixer(bool input, const std::function<QString(const QString&)>& findExecutable,
                      const std::function<bool(const QString&, const QStringList&)>& startDetached);

}  // namespace tavisto
