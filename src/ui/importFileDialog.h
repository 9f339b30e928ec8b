#pragma once
// The open dialog of "W&AVファイルの読み込み...": one or several WAV files,
// starting at the last file imported, which it remembers.

#include "base/iniFileLib.h"

#include <QFileDialog>
#include <QStringList>

namespace tavisto {

class ImportFileDialog : public QFileDialog {
    Q_OBJECT
public:
    ImportFileDialog(const IniFile& ini, QWidget* parent = nullptr);

    // The chosen files in the order chosen, or none when cancelled; the
    // first is stored as LastImportFile.
    QStringList chooseFiles(IniFile& ini);
};

}  // namespace tavisto
