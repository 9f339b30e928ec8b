#include "ui/editing/importFileDialog.h"

#include "base/speechPort.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTimer>

namespace tavisto {

ImportFileDialog::ImportFileDialog(const IniFile& ini, SpeechPort& speech, QWidget* parent)
    : QFileDialog(parent), speech_(speech)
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
    // The file views exist once the dialog is laid out (Qt's own dialog).
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name))) {
            view->installEventFilter(this);
        }
    }
    if (exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        ini.writeIniString("General", "LastImportFile", files.front().toStdString());
    }
    return files;
}

void ImportFileDialog::accept()
{
    if (selectedFiles().isEmpty()) {
        speech_.speakText("ファイルが選択されていません");
        return;
    }
    QFileDialog::accept();
}

bool ImportFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A list entered with a current file but nothing selected names a file
    // that Enter would not open: the file named is the file chosen.
    // (After the view's own focus handling, which may set the current file.)
    if (event->type() == QEvent::FocusIn) {
        auto* view = static_cast<QAbstractItemView*>(watched);
        QTimer::singleShot(0, view, [view] {
            QItemSelectionModel* selection = view->selectionModel();
            if (view->hasFocus() && selection && !selection->hasSelection() && view->currentIndex().isValid()) {
                selection->select(view->currentIndex(),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        });
    }
    return QFileDialog::eventFilter(watched, event);
}

}  // namespace tavisto
