/*
 * Wires the window's import and song-name commands. Each defined action captures the window
 * pointer and a copy of the services, builds a SongNames over the window's deck on each call, and
 * for file commands first asks for a path. WAV import runs through WavImport, whose body runs as
 * the progress dialog's operation; ImportProgress relays its bar, caption, speech and cancel
 * checks to that dialog. The two song-list file commands share one remembered path per window,
 * kept in a shared string that both capture. The bulk rename reports its result through
 * EditResult.
 */
#include "ui/editing/importCommands.h"

#include "base/lib.h"
#include "edit/progressPort.h"
#include "edit/songNames.h"
#include "edit/wavImport.h"
#include "tape/songListText.h"
#include "ui/editing/editResult.h"
#include "ui/editing/frmEditSongNames.h"
#include "ui/dialogs/frmInputBox.h"
#include "ui/window/frmMain.h"
#include "ui/dialogs/frmProgress.h"
#include "ui/editing/importFileDialog.h"
#include "base/iniFileLib.h"
#include "ui/editing/editServices.h"
#include "ui/program/windowRegistry.h"
#include "ui/speech/voice.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace tavisto {
namespace {

using C = CommandId;

const char* const kSongListFilter = "テキストファイル (*.txt);;すべてのファイル (*)";

// The progress dialog as the import sees it: the bar, the file, and the
// cancel button heard between chunks.
class ImportProgress : public ProgressPort {
public:
    ImportProgress(frmProgress& dialog, frmMain& window) : dialog_(dialog), window_(window) {}
    void setItem(int i, int n) override { dialog_.setSongNo(i, n); }
    void setCaption(const std::string& text) override { dialog_.lblCaption->setText(QString::fromStdString(text)); }
    // Through the window, as the import's other texts.
    void announceItem(const std::string& text) override { window_.speakText(frmProgress::announcement(text)); }
    void setProgress(int percent) override
    {
        dialog_.speakProgress(percent);
        // Processing events here keeps the dialog painted and lets a cancel click reach it between
        // chunks.
        QCoreApplication::processEvents();
    }
    bool cancelled() override
    {
        QCoreApplication::processEvents();
        // aborted is read after events are processed, so a click that was still queued is counted.
        return dialog_.aborted();
    }

private:
    frmProgress& dialog_;
    frmMain& window_;
};

SongNames songNamesOf(frmMain& window)
{
    Deck& deck = window.deck;
    // A new SongNames is built on each call over the deck's markers, undo and view and the
    // window's messages.
    return SongNames(deck.markers, deck.undo, deck.view, window.messages());
}

// The song list file dialog (CommonDialogSongList) keeps its last name, as
// one dialog of the window would; "" when cancelled.
std::string askSongListFile(frmMain& window, const EditServices& services, std::string& last, bool save)
{
    const char* title = save ? "曲名リストのファイルを作成" : "曲名リストをファイルから読みこむ";
    // With no earlier choice, proposes the documents folder: "無題" as a new name when saving, or
    // the folder itself when reading.
    const std::string proposed = !last.empty() ? last : getMyDocumentsFolder() + (save ? "/無題" : "/");
    std::string name;
    // An installed askFileName replaces the Qt dialog entirely; the QFileDialog is built only when
    // it is empty.
    if (services.askFileName) {
        name = services.askFileName(window, title, proposed, save);
    } else {
        QFileDialog dialog(&window, QString::fromUtf8(title), QString::fromStdString(proposed),
                           QString::fromUtf8(kSongListFilter));
        dialog.setObjectName(QStringLiteral("CommonDialogSongList"));
        dialog.setAccessibleName(QString::fromUtf8(title));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Reading needs an existing file; saving allows a new one, and .txt is added when no
        // suffix is typed.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (save) {
            dialog.setDefaultSuffix(QStringLiteral("txt"));
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            name = dialog.selectedFiles().constFirst().toStdString();
        }
    }
    if (!name.empty()) {
        // A cancel leaves the remembered name as it was.
        last = name;
    }
    return name;
}

void mnuImport_Click(frmMain& window, const EditServices& services)
{
    ImportFileDialog dialog(services.ini, services.voice, &window);
    const QStringList files = dialog.chooseFiles(services.ini);
    if (files.isEmpty()) {
        return;
    }
    std::vector<std::string> paths;
    for (const QString& f : files) {
        paths.push_back(f.toStdString());
    }
    // Position numMarkers appends at the end of the tape, and no confirmation is asked because the
    // user has just chosen the files.
    importFilesIntoWindow(window, services, paths, window.deck.tape.numMarkers, false);
}

void mnuRenumberSongs_Click(frmMain& window, const EditServices& services)
{
    frmEditSongNames dialog(services.voice, &window);
    dialog.loadSettings(services.ini);
    dialog.exec();
    // Cancel or closing the dialog skips both storing the choices and renaming.
    if (!dialog.result) {
        return;
    }
    dialog.storeSettings(services.ini);
    // Made before the rename, so its song count, selection and snapshot count are those from
    // before the rename.
    EditResult result(window);
    songNamesOf(window).renumberSongs(window.deck.markers.selection().songs(window.deck.tape), dialog.cboOperation->currentIndex(),
                                      dialog.cboItems->currentIndex(), dialog.txtText->text().toStdString());
    if (result.changedTape()) {
        const std::string songs = result.selectedSongs();
        // Example: with songs 2 and 3 selected, this says "2曲目と3曲目の名前を変更しました。全N曲" and keeps
        // "2曲目と3曲目の名前の変更" for the undo.
        result.tell(songs + "の名前を変更しました", songs + "の名前の変更");
    }
}

// Edits the name or comment of marker i.
void mnuEditComment_Click(frmMain& window, const EditServices& services, int i)
{
    Deck& deck = window.deck;
    SongNames names = songNamesOf(window);
    if (!names.canEditComment(i, window.deck.markers.selection().songs(window.deck.tape))) {
        return;
    }
    deck.markers.linkMarkers();
    frmInputBox box(services.voice, &window);
    bool cancelled = false;
    const QString text = box.exec(QString::fromStdString(editCommentPrompt(deck.tape, i)),
                                  QString::fromUtf8(editCommentTitle),
                                  QString::fromStdString(deck.markers.getComment(i)), cancelled, false);
    // A cancelled box changes nothing; a confirmed empty text is still set.
    if (!cancelled) {
        names.setEditedComment(i, text.toStdString());
    }
}

}  // namespace

bool importFilesIntoWindow(frmMain& window, const EditServices& services, const std::vector<std::string>& paths, int position,
                           bool confirm)
{
    frmProgress dialog(services.voice, window.messages(), &window);
    ImportProgress progress(dialog, window);
    WavImport import(window.deck, progress);
    import.formatChanged = [&window] { window.waveFormatChanged(window.deck.tape.format); };
    import.runBody = [&](const std::function<bool()>& body) {
        // The window is made current before the modal progress dialog starts.
        services.windows.setCurrent(&window);
        bool ok = false;
        // The dialog runs body as its operation; ok carries the body's result out past exec.
        dialog.setOperation(frmProgress::importFiles, [&](frmProgress&) {
            ok = body();
            return ok;
        });
        dialog.exec();
        // A cancel heard after the last chunk still takes the import back:
        // the user was told it was cancelled.
        return ok && !dialog.aborted();
    };
    // Runs the import with the hooks set above in place.
    const bool ok = import.importFiles(paths, position, confirm);
    // Refreshed whatever the outcome, since a failed or cancelled import may leave the tape as it
    // was or changed.
    window.refreshCommands();
    return ok;
}

void defineImportCommands(frmMain& window, const EditServices& services)
{
    MainCommands& c = *window.commands;
    frmMain* w = &window;
    // A copy of the services struct, whose members are references, so the lambdas do not hold a
    // reference to the caller's struct.
    const EditServices a = services;
    // One remembered path shared by the write and read song-list commands, kept alive by the two
    // lambdas that capture it.
    auto lastSongList = std::make_shared<std::string>();

    c.define(C::Import, [w, a] { mnuImport_Click(*w, a); });
    c.define(C::CopySongList, [w] {
        // Puts the markers' song list text straight on the system clipboard; nothing is said and
        // no undo step is made here.
        QGuiApplication::clipboard()->setText(QString::fromStdString(createSongList(w->deck.markers)));
    });
    c.define(C::WriteSongList, [w, a, lastSongList] {
        const std::string path = askSongListFile(*w, a, *lastSongList, true);
        if (!path.empty()) {
            songNamesOf(*w).writeSongList(path);
        }
    });
    c.define(C::PasteSongList, [w] {
        songNamesOf(*w).pasteSongNames(QGuiApplication::clipboard()->text().toStdString());
    });
    c.define(C::ReadSongList, [w, a, lastSongList] {
        const std::string path = askSongListFile(*w, a, *lastSongList, false);
        if (!path.empty()) {
            songNamesOf(*w).readSongNames(path);
        }
    });
    c.define(C::RenumberSongs, [w, a] { mnuRenumberSongs_Click(*w, a); });
    // EditSelectedComment uses the selection's current marker and EditComment the marker from
    // popupMarker; both go through the same checks in mnuEditComment_Click.
    c.define(C::EditSelectedComment, [w, a] { mnuEditComment_Click(*w, a, w->deck.markers.selection().current()); });
    c.define(C::EditComment, [w, a] { mnuEditComment_Click(*w, a, w->popupMarker()); });
}

}  // namespace tavisto
