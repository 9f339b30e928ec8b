#pragma once
// The open dialog of "W&AVファイルの読み込み...": one or several WAV files,
// starting at the last file imported, which it remembers.

#include "base/iniFileLib.h"

#include <QFileDialog>
#include <QStringList>

namespace tavisto {

class SpeechPort;

class ImportFileDialog : public QFileDialog {
    Q_OBJECT
public:
    ImportFileDialog(const IniFile& ini, SpeechPort& speech, QWidget* parent = nullptr);

    // The chosen files in the order chosen, or none when cancelled; the
    // first is stored as LastImportFile.
    QStringList chooseFiles(IniFile& ini);

    // Enter with no file chosen says so instead of nothing.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SpeechPort& speech_;
};

}  // namespace tavisto
