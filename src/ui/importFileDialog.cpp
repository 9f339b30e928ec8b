/*
 * Sets up the open dialog for importing WAV files and remembers the first file chosen under
 * General/LastImportFile in the ini. The constructor reads that key so the dialog starts in that
 * file's folder with the file preselected. chooseFiles runs the dialog modally and writes the key
 * back.
 */
#include "ui/importFileDialog.h"

#include <QFileInfo>

namespace tavisto {

ImportFileDialog::ImportFileDialog(const IniFile& ini, QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("CommonDialogImport"));
    setWindowTitle(QStringLiteral("WAVファイルの読み込み"));
    setAccessibleName(QStringLiteral("WAVファイルの読み込み"));
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    setNameFilters({QStringLiteral("WAVﾌｧｲﾙ (*.wav *.WAV *.Wav)"), QStringLiteral("すべてのﾌｧｲﾙ (*)")});
    std::string last;
    ini.readIniString("General", "LastImportFile", last);
    if (!last.empty()) {
        const QFileInfo info(QString::fromStdString(last));
        setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
}

QStringList ImportFileDialog::chooseFiles(IniFile& ini)
{
    // A cancelled dialog returns an empty list and leaves the ini untouched.
    if (exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        ini.writeIniString("General", "LastImportFile", files.front().toStdString());
    }
    return files;
}

}  // namespace tavisto
