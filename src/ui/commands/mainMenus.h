#pragma once
// The commands of a main window put to work: what each command does, the
// menu bar, the song list's popup menu and the tool bar, all built from the
// window's MainCommands.

#include "ui/commands/commandId.h"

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
    // By menu: file, edit, record, play, setup and help, and the song
    // list's popup.
    void defineFileCommands();
    void defineEditCommands();
    void defineRecordCommands();
    void definePlayCommands();
    void defineSetupCommands();
    void definePopupCommands();
    bool checked(CommandId id) const;

    frmMain& window_;
    TavistoApp& app_;
};

}  // namespace tavisto
