/*
 * Maps a dialog to its help topic and, through an application-wide event filter, opens that topic
 * when F1 is pressed with no modifier in any dialog. A dialog is looked up first by object name,
 * then by class name without its namespace, and the first table row that matches wins. Keys
 * outside dialogs, and dialogs with no topic, go on untouched.
 */
#include "ui/dialogs/dialogHelp.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace tavisto {
namespace {

struct DialogTopic {
    const char* dialog;  // object name or class name
    const char* topic;
};

// Object names first: the song-list and import file dialogs are file
// dialogs like the one of the tape commands.
constexpr DialogTopic kTopics[] = {
    {"frmExport", "exportSongs.htm"},
    {"frmFolder", "exportSongs.htm"},
    {"frmMP3", "mp3Settings.htm"},
    {"frmFormat", "recordingFormat.htm"},
    {"frmSetting", "otherSettings.htm"},
    {"frmExtendedSetting", "extendedSettings.htm"},
    {"frmTimer", "timerRecording.htm"},
    {"frmExtTimer", "extendedTimerRecording.htm"},
    {"frmExtTimerSetup", "extendedTimerRecording.htm"},
    {"frmReader", "screenReader.htm"},
    {"frmVolume", "tavistoVolume.htm"},
    {"frmEditSongNames", "songNames.htm"},
    {"frmInputBox", "songNames.htm"},
    {"frmFadeInOut", "fadeAndBlank.htm"},
    {"frmInsertBlank", "fadeAndBlank.htm"},
    {"frmMsgBox", "messages.htm"},
    {"frmProgress", "messages.htm"},
    {"frmShutdown", "autoStop.htm"},
    {"frmAbout", "helpWindow.htm"},
    {"CommonDialogImport", "importWav.htm"},
    {"ImportFileDialog", "importWav.htm"},
    {"CommonDialogSongList", "songListFiles.htm"},
    {"QFileDialog", "fileMenu.htm"},
};

// A linear search over kTopics; returns "" when no row names the dialog.
QString topicOf(const QString& name)
{
    for (const DialogTopic& t : kTopics) {
        if (name == QLatin1String(t.dialog)) {
            return QString::fromLatin1(t.topic);
        }
    }
    return {};
}

}  // namespace

QString dialogHelpTopic(const QWidget* dialog)
{
    if (!dialog) {
        return {};
    }
    if (const QString byName = topicOf(dialog->objectName()); !byName.isEmpty()) {
        return byName;
    }
    // E.g. "tavisto::frmMsgBox" becomes "frmMsgBox" and finds messages.htm; a plain QFileDialog
    // keeps its name and finds fileMenu.htm.
    QString className = QString::fromLatin1(dialog->metaObject()->className());
    className.remove(QStringLiteral("tavisto::"));
    return topicOf(className);
}

DialogHelp::DialogHelp(std::function<void(const QString& topic)> show, QObject* parent)
    : QObject(parent), show_(std::move(show))
{
    // The application object must exist before this is constructed.
    QCoreApplication::instance()->installEventFilter(this);
}

bool DialogHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) {
        return QObject::eventFilter(watched, event);
    }
    // The main window is not a QDialog, so the cast gives null, the topic is "" and F1 goes on to
    // the main window's own handling.
    auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
    const QString topic = dialogHelpTopic(dialog);
    if (topic.isEmpty()) {
        return QObject::eventFilter(watched, event);
    }
    show_(topic);
    // Eating the key keeps the dialog from also acting on F1.
    return true;
}

}  // namespace tavisto
