#pragma once
// The commands of a main window put to work: what each command does, the
// menu bar, the song list's popup menu and the tool bar, all built from the
// window's MainCommands.

#include <QObject>

namespace tavisto {

class TavistoApp;
class frmMain;

class MainMenus : public QObject {
    Q_OBJECT
public:
    MainMenus(frmMain& window, TavistoApp& app);

    // Gives every built command its action.
    void defineCommands();
    void buildMenus();
    void buildToolbar();

private:
    frmMain& window_;
    TavistoApp& app_;
};

}  // namespace tavisto
