// The bulk rename dialog and the import file dialog, on their own.
#include "ui/editing/frmEditSongNames.h"
#include "ui/editing/importFileDialog.h"

#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavisto {
namespace {

using test::whenShown;

// One application is shared by the suite; each test has a fresh speech recorder and temp folder.
class EditDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    test::RecordingSpeechPort speech;
    test::TempDir dir;
};

TEST_F(EditDialogTest, BulkRenameKeepsItsChoicesAndSpeaksItsLists)
{
    IniFile ini(dir.file("Tavisto.ini"));
    // Choices put in the ini as a previous session would have stored them.
    ini.writeIniNumber("EditSongNames", "Operation", 2);
    ini.writeIniNumber("EditSongNames", "Items", 0);
    ini.writeIniString("EditSongNames", "Label", "Live");
    frmEditSongNames dialog(speech);
    // Operation 2 selects the add-to-the-end item and Items 0 the numbering-only item, which the
    // next lines check.
    dialog.loadSettings(ini);
    EXPECT_EQ(dialog.cboOperation->currentText(), QStringLiteral("曲名の末尾に追加"));
    EXPECT_EQ(dialog.txtText->text(), QStringLiteral("Live"));
    // "連番のみ" needs no text.
    EXPECT_FALSE(dialog.txtText->isEnabled());
    EXPECT_FALSE(dialog.lblText->isEnabled());

    bool resultOnShow = true;
    whenShown([&](QWidget*) {
        // Captures result as it stands once the dialog is shown, so the test sees exec reset the
        // true set below.
        resultOnShow = dialog.result;
        // Focus arriving at each list, as a screen reader user tabs to it.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        // The focus events are sent while the lists still hold the loaded items, so what is spoken
        // names those items, not the one chosen next.
        QApplication::sendEvent(dialog.cboOperation, &focusIn);
        QApplication::sendEvent(dialog.cboItems, &focusIn);
        // Item 3 needs text, so the text box turns enabled.
        dialog.cboItems->setCurrentIndex(3);
        dialog.cmdOK->click();
    });
    dialog.result = true;
    dialog.exec();
    EXPECT_FALSE(resultOnShow);
    // OK sets result again after exec had reset it.
    EXPECT_TRUE(dialog.result);
    EXPECT_TRUE(dialog.txtText->isEnabled());
    const auto spoken = [&](const std::string& text) {
        return std::find(speech.focusSpoken.begin(), speech.focusSpoken.end(), text) != speech.focusSpoken.end();
    };
    EXPECT_TRUE(spoken("操作の切り替え 曲名の末尾に追加"));
    EXPECT_TRUE(spoken("置き換え/挿入/追加する内容の切り替え 連番のみ"));
    // Stores the choice made in the dialog, replacing the Items 0 put in the ini above with 3.
    dialog.storeSettings(ini);
    std::int16_t items = 0;
    ini.readIniInt16("EditSongNames", "Items", items);
    EXPECT_EQ(items, 3);

    whenShown([&](QWidget*) { dialog.cmdCancel->click(); });
    dialog.exec();
    // Cancel leaves result false.
    EXPECT_FALSE(dialog.result);
}

TEST_F(EditDialogTest, ImportDialogStartsAtTheLastFileAndRemembersTheFirstChosen)
{
    // Only the names matter; each file holds just the four bytes of a header start.
    for (const char* name : {"a.wav", "b.wav"}) {
        test::writeFile(dir.file(name), "RIFF");
    }
    IniFile ini(dir.file("Tavisto.ini"));
    ini.writeIniString("General", "LastImportFile", dir.file("b.wav"));
    ImportFileDialog dialog(ini, speech);
    // The non-native dialog is a Qt widget tree, which whenShown and findChild need.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    // The dialog opens in the folder of the remembered last file.
    EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(dir.path()));
    EXPECT_EQ(dialog.nameFilters().size(), 2);

    whenShown([&](QWidget*) {
        // Both names selected in one quoted string; invoking accept through the meta object runs
        // the dialog's own accept.
        dialog.selectFile(QStringLiteral("\"a.wav\" \"b.wav\""));
        QMetaObject::invokeMethod(&dialog, "accept");
        if (dialog.isVisible()) {
            dialog.reject();  // the names were not taken: fail below, never hang
        }
    });
    // Shows the dialog and returns the chosen paths, the first one as given, writing that first
    // one back to the ini.
    const QStringList files = dialog.chooseFiles(ini);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], QString::fromStdString(dir.file("a.wav")));
    std::string last;
    ini.readIniString("General", "LastImportFile", last);
    EXPECT_EQ(last, dir.file("a.wav"));

    whenShown([&](QWidget*) { dialog.reject(); });
    // A rejected dialog yields an empty list.
    EXPECT_TRUE(dialog.chooseFiles(ini).isEmpty());
}

TEST_F(EditDialogTest, ImportDialogsListChoosesTheFileItNamesAndEnterWithoutAFileSaysSo)
{
    for (const char* name : {"a.wav", "b.wav"}) {
        test::writeFile(dir.file(name), "RIFF");
    }
    IniFile ini(dir.file("Tavisto.ini"));
    ImportFileDialog dialog(ini, speech);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QString::fromStdString(dir.path()));
    std::vector<std::string> heard;
    whenShown([&](QWidget*) {
        // The file list, in whichever view the dialog shows.
        QAbstractItemView* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        if (!list || !list->isVisible()) {
            list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        }
        ASSERT_NE(list, nullptr);
        // Enter with nothing chosen is not silent.
        list->clearSelection();
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
        // Accepting with no selection and an empty name box speaks a message instead of closing;
        // heard keeps only what was spoken up to here.
        QMetaObject::invokeMethod(&dialog, "accept");
        heard = speech.spoken;
        // The list comes with b current but not selected, as Tab leaves it.
        QModelIndex b;
        // The folder's entries reach the model after a delay, so this polls up to 100 times at 20
        // ms each, two seconds, for b.wav.
        for (int i = 0; i < 100 && !b.isValid(); ++i) {
            QTest::qWait(20);
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r) {
                if (list->model()->index(r, 0, root).data().toString() == QLatin1String("b.wav")) {
                    b = list->model()->index(r, 0, root);
                }
            }
        }
        ASSERT_TRUE(b.isValid());
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        list->clearSelection();
        // NoUpdate makes b current without selecting it.
        list->selectionModel()->setCurrentIndex(b, QItemSelectionModel::NoUpdate);
        // Focus goes to the name box first, so moving it to the list is a real focus change.
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setFocus();
        list->setFocus();
        QTest::qWait(50);
        EXPECT_TRUE(list->hasFocus());
        // Return on the list must open the current file, b, although it is not selected.
        QTest::keyClick(list, Qt::Key_Return);
        if (dialog.isVisible()) {
            dialog.reject();  // Enter did not open the named file: fail below, never hang
        }
    });
    const QStringList files = dialog.chooseFiles(ini);
    EXPECT_EQ(heard, std::vector<std::string>{"ファイルが選択されていません"});
    // Exactly b comes back, so Enter took the current item rather than the empty name box.
    EXPECT_EQ(files, QStringList{QString::fromStdString(dir.file("b.wav"))});
}

}  // namespace
}  // namespace tavisto
