#pragma once
// Which screen reader or speech service the program speaks through.

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavisto {

class Voice;

class frmReader : public QDialog {
    Q_OBJECT
public:
    explicit frmReader(Voice& voice, QWidget* parent = nullptr);

    // Opens help on a topic ("screenReader.htm").
    void setHelpHandler(std::function<void(const QString& topic)> handler) { help_ = std::move(handler); }

    QRadioButton* optReader[5];  // なし, 自動, Orca, speech-dispatcher, eSpeak NG
    QLineEdit* txtCurrent;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();

    Voice& voice_;
    QButtonGroup* group_;
    std::function<void(const QString&)> help_;
};

}  // namespace tavisto
