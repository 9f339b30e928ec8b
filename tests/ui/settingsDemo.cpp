// One settings dialog over a window with an empty tape, for the screenshots
// and the accessibility walk. "settingsDemo DIALOG [OUT.png]", DIALOG one of
// format, setting, extended, volume: with OUT the dialog is saved as the screen
// shows it and the program ends; without, it stays until it is ended.

#include "ui/settings/frmExtendedSetting.h"
#include "ui/settings/frmFormat.h"
#include "ui/window/frmMain.h"
#include "ui/settings/frmSetting.h"
#include "ui/volume/frmVolume.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace tavisto;

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: settingsDemo format|setting|extended|volume [OUT.png]\n");
        return 2;
    }
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    test::TempDir dir;
    TavistoApp app(dir.file("Tavisto.ini"));
    setGeneralDefaults(app.settings, dir.file(""));
    app.voice.setReaderSetting(readerNone);
    auto* w = new frmMain(app);
    app.windows.setRecordable(w);
    app.windows.setCurrent(w);
    if (!w->deck.tape.newTapeFile(dir.file("朝の番組.tap"))) {
        return 1;
    }

    std::unique_ptr<QDialog> dialog;
    NewTapeSettings limits;
    if (std::strcmp(argv[1], "format") == 0) {
        auto* d = new frmFormat(app.voice);
        d->showFormatInDialog(w->deck.tape.format);
        dialog.reset(d);
    } else if (std::strcmp(argv[1], "setting") == 0) {
        auto* d = new frmSetting(app.settingsServices(), app.voice, w->messages());
        d->loadControls();
        dialog.reset(d);
    } else if (std::strcmp(argv[1], "extended") == 0) {
        auto* d = new frmExtendedSetting(app.voice, w->messages());
        d->updateDisplay(&w->deck.tape);
        dialog.reset(d);
    } else if (std::strcmp(argv[1], "volume") == 0) {
        // Without a sound server its mixer rows stay disabled; the gains and
        // their names are all there.
        app.settings.useRecVolume = true;
        dialog.reset(new frmVolume(app.settings, app.errorLog, app.voice));
    } else {
        return 2;
    }
    dialog->show();
    if (!out.isEmpty()) {
        QDialog* shown = dialog.get();
        QTimer::singleShot(1500, [shown, out] {
            const QPixmap shot = shown->screen()->grabWindow(shown->winId());
            std::printf("%s\n", shot.save(out) ? "saved" : "not saved");
            QApplication::quit();
        });
    }
    const int rc = QApplication::exec();
    dialog.reset();
    delete w;
    return rc;
}
