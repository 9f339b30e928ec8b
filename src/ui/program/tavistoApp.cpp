/*
 * The constructor chooses the audio backend, wires the engine's shared state to it and installs
 * edit operations and accessibility helpers. It also swaps in the simulated sound clock when
 * TAVISTO_SIM_CLOCK=virtual is set. The volume dialog and the keypad link are made on first use.
 * The media-controls player is made only once its setting is on, and the destructor tears it down
 * first. requestEnd sets ending, leaves every event loop and declines every visible dialog.
 */
#include "ui/program/tavistoApp.h"

#include "base/dateTime.h"
#include "edit/editDeck.h"
#include "engine/simulated/simulatedBackend.h"
#include "ui/dialogs/dialogHelp.h"
#include "ui/window/frmMain.h"
#include "ui/accessibility/comboBoxAccessible.h"
#include "ui/desktop/keyHookLink.h"
#include "ui/mpris/mprisPlayer.h"
#include "ui/volume/frmVolume.h"
#include "ui/controls/radioTabStops.h"

#include <QApplication>
#include <QDialog>

#include <cmath>
#include <cstdlib>

namespace tavisto {

namespace {

// Checked both for the backend choice and for replacing the clock.
bool virtualClockAsked()
{
    return qEnvironmentVariable("TAVISTO_SIM_CLOCK") == QLatin1String("virtual");
}

}  // namespace

TavistoApp::TavistoApp(const std::string& settingsPath)
    : ini(settingsPath),
      audio(createAudioBackend(virtualClockAsked())),
      program(settings, errorLog, *audio, newTape),
      clock(nowDate)
{
    // Only when the backend really is the simulated one; another backend keeps the wall clock even
    // when the variable is set.
    if (auto* sim = dynamic_cast<SimulatedBackend*>(audio.get()); sim && virtualClockAsked()) {
        // From a whole minute, so a timed recording's length does not depend
        // on the second the program started in.
        const double start = std::floor(nowDate() * 1440.0 + 1e-9) / 1440.0;
        // Elapsed simulated seconds are divided by 86400 seconds per day, so the clock moves only
        // as the simulated sound moves.
        clock = [start, sim] { return start + sim->elapsedSeconds() / 86400.0; };
        fastTicks = true;
    }
    abortRecording = [](frmMain& window) { window.deck.recorder.abortRecording(); };
    installEditOperations(program);
    installRadioTabStops();
    installComboBoxAccessible();
    // DialogHelp is made only when a Qt application object exists.
    if (QCoreApplication::instance()) {
        dialogHelp = std::make_unique<DialogHelp>([this](const QString& topic) { windows.showHelp(topic); });
    }
}

// The body runs before any member is destroyed. timers is declared after mpris, so without this it
// would be destroyed while the player still refers to it.
TavistoApp::~TavistoApp()
{
    // While the call it plugged in is still there to unplug.
    mpris.reset();
}

frmVolume& TavistoApp::volume()
{
    // The first call builds the dialog and points program.mixerEvents at its mixer. Later calls
    // return the same dialog.
    if (!volumeDialog_) {
        volumeDialog_ = std::make_shared<frmVolume>(settings, errorLog, voice);
        volumeDialog_->setHelpHandler([this](const QString& topic) { windows.showHelp(topic); });
        program.mixerEvents = &volumeDialog_->mixer;
    }
    return *volumeDialog_;
}

SettingsServices TavistoApp::settingsServices()
{
    return {settings,
            ini,
            *audio,
            windows,
            [this] { return keypadLink().wayText(); },
            [this] {
                // The keypad follows the current window only while the key-hook setting is on;
                // otherwise it gets no target.
                keypadLink().setTarget(settings.useKeyHook ? windows.current() : nullptr);
                offerMediaControls();
            }};
}

void TavistoApp::offerMediaControls()
{
    // Once made, the player is kept and only offered or withdrawn. It is made only when the
    // setting is on and a session bus is known.
    if (mpris) {
        mpris->offer(settings.useMediaControls);
    } else if (settings.useMediaControls && sessionBusKnown()) {
        mpris = std::make_unique<MprisPlayer>(windows, settings, timers, QDBusConnection::sessionBus());
    }
}

KeypadLink& TavistoApp::keypadLink()
{
    // Built on first use from the environment's desktop session.
    if (!keypad) {
        const DesktopSession session = desktopSessionOf([](const char* name) { return std::getenv(name); });
        // Only a Wayland session looks for the portal on the session bus.
        keypad = std::make_unique<KeypadLink>(voice, settings, windows, session,
                                              session.wayland ? QDBusConnection::sessionBus() : QDBusConnection(QString()));
    }
    return *keypad;
}

void TavistoApp::requestEnd()
{
    // Set before the loops are told to end, so code that resumes after a loop returns can see that
    // the program is ending.
    ending = true;
    QCoreApplication::exit(0);
    // A progress dialog declined aborts its operation at the next chunk.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            // Rejecting makes each dialog's exec return with Rejected, so the code that opened it
            // carries on to its end.
            dialog->reject();
        }
    }
}

}  // namespace tavisto
