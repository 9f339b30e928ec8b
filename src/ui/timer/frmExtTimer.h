#pragma once
// The extended timer's list of up to 100 recording entries.

#include "engine/timerSettings.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavisto {

class IniFile;
class frmExtTimerSetup;
class MessagePort;
class SpeechPort;

class frmExtTimer : public QDialog {
    Q_OBJECT
public:
    frmExtTimer(MessagePort& messages, SpeechPort& speech, IniFile& ini, frmExtTimerSetup& editor,
                std::function<double()> now, QWidget* parent = nullptr);

    // Edits a copy of entries; on OK the copy replaces them and true is
    // returned. Column widths and the size are kept either way.
    bool editEntries(std::vector<ExtTimerEntry>& entries);

    // Opens help on a topic ("extendedTimerRecording.htm").
    void setHelpHandler(std::function<void(const QString& topic)> handler) { help_ = std::move(handler); }

    // The row as it is spoken.
    static QString rowText(const ExtTimerEntry& entry);

    QTreeWidget* lvwTimer;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdDelete;
    QPushButton* cmdUp;
    QPushButton* cmdDown;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill(int select);
    void fillRow(QTreeWidgetItem* item, const ExtTimerEntry& entry);
    void updateEnabling();
    int selectedRow() const;
    void add();
    void edit();
    void remove();
    void swapWith(int offset);
    void loadLayout();
    void saveLayout();

    MessagePort& messages_;
    SpeechPort& speech_;
    IniFile& ini_;
    frmExtTimerSetup& editor_;
    std::function<double()> now_;
    std::function<void(const QString&)> help_;
    std::vector<ExtTimerEntry> copy_;
    bool filling_ = false;
};

}  // namespace tavisto
