/*
 * Lets the user pick an output folder by keyboard, with a drive box of mounted volumes and a list
 * whose first entry is the current folder, then "..", then its subfolders. Each entry carries its
 * full path under kPathRole, so opening an entry or taking the choice only reads that role.
 * setFolder refills the list, and each move in the list is spoken.
 */
#include "ui/dialogs/frmFolder.h"

#include "base/lib.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/dialogs/frmMsgBox.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <dirent.h>

#include <cerrno>

namespace tavisto {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

frmFolder::frmFolder(SpeechPort& speech, QWidget* parent) : QDialog(parent), speech_(speech)
{
    setObjectName(QStringLiteral("frmFolder"));
    setWindowTitle(QStringLiteral("Tavisto - 出力先のフォルダの指定"));
    Drive1 = new QComboBox(this);
    Drive1->setAccessibleName(QStringLiteral("ドライブ"));
    Dir1 = new QListWidget(this);
    Dir1->setAccessibleName(QStringLiteral("フォルダ"));
    Dir1->installEventFilter(this);
    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);

    auto* driveLabel = new QLabel(QStringLiteral("ドライブ(&D)"), this);
    driveLabel->setBuddy(Drive1);
    auto* dirLabel = new QLabel(QStringLiteral("フォルダ(&F)  Alt+Enterで開く"), this);
    dirLabel->setBuddy(Dir1);
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(driveLabel);
    layout->addWidget(Drive1);
    layout->addWidget(dirLabel);
    layout->addWidget(Dir1);
    layout->addLayout(buttons);

    // Only volumes that are valid and ready are offered. Item text and data are both the root
    // path, which driveChosen passes to setFolder.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady()) {
            Drive1->addItem(volume.rootPath(), volume.rootPath());
        }
    }
    connect(Drive1, QOverload<int>::of(&QComboBox::activated), this, &frmFolder::driveChosen);
    connect(Dir1, &QListWidget::currentRowChanged, this, &frmFolder::speakEntry);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        canceled_ = false;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        canceled_ = true;
        reject();
    });
    resize(460, 400);
}

bool frmFolder::setFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // opendir gives the reason a folder cannot be listed.
    DIR* dir = ::opendir(path.toLocal8Bit().constData());
    if (!dir) {
        showMsgBox(speech_, systemErrorText(errno), vbOKOnly, "", this);
        return false;
    }
    ::closedir(dir);
    folder_ = path;
    Dir1->clear();
    auto add = [this](const QString& text, const QString& target) {
        auto* item = new QListWidgetItem(text, Dir1);
        item->setData(kPathRole, target);
    };
    // E.g. for "/home/a" with a subfolder "Music", the entries map "/home/a" to itself, ".." to
    // "/home" and "Music" to "/home/a/Music". The root gets no ".." entry.
    add(path, path);
    if (path != QStringLiteral("/")) {
        add(QStringLiteral(".."), QDir::cleanPath(path + QStringLiteral("/..")));
    }
    // Subfolders only, sorted by name with case ignored.
    const QStringList children =
        QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) {
        add(child, QDir::cleanPath(path + QLatin1Char('/') + child));
    }
    // The folder itself is highlighted, so OK with no move chooses the folder now shown.
    Dir1->setCurrentRow(0);
    return true;
}

QString frmFolder::chosenFolder() const
{
    const QListWidgetItem* item = Dir1->currentItem();
    // With no current item, this is the folder last listed.
    return item ? item->data(kPathRole).toString() : folder_;
}

bool frmFolder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Dir1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Either Enter key with Alt held opens the entry; plain Enter is left to the default OK
        // button.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::AltModifier)) {
            setFolder(chosenFolder());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFolder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reset on each show, so any close other than OK, such as Escape, reads as cancelled.
    canceled_ = true;
    Dir1->setFocus(Qt::OtherFocusReason);
    speakEntry();
}

void frmFolder::driveChosen(int index)
{
    setFolder(Drive1->itemData(index).toString());
}

void frmFolder::speakEntry()
{
    if (const QListWidgetItem* item = Dir1->currentItem()) {
        speech_.speakFocusText(("フォルダ " + item->text()).toStdString());
    }
}

}  // namespace tavisto
