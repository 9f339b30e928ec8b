/*
 * Turns the sound server's input devices and the user's saved streams into entries for a
 * recording-source combo box, devices first, and puts them into a combo or selects a stored value
 * back out of one. A device's name serves as both its caption and its value; a stream is captioned
 * by its saved name and valued by its URL.
 */
#include "ui/settings/recordingSources.h"

#include "base/streamUrl.h"

#include <QComboBox>

namespace tavisto {

QString streamCaption(const QString& name)
{
    return QStringLiteral("ストリーム：") + name;
}

std::vector<RecordingSource> savedStreamSources(const std::vector<SavedStream>& streams)
{
    std::vector<RecordingSource> out;
    for (const SavedStream& s : streams) {
        out.push_back({streamCaption(QString::fromStdString(s.name)), QString::fromStdString(s.url), QString()});
    }
    return out;
}

std::vector<RecordingSource> recordingSources(AudioBackend& audio, const std::vector<SavedStream>& streams)
{
    std::vector<RecordingSource> out;
    std::vector<AudioDevice> devices;
    AudioError err;
    // If listing fails, err is not read and only the saved streams are returned.
    if (audio.listDeviceEntries(AudioDirection::input, devices, err)) {
        for (const AudioDevice& d : devices) {
            const QString name = QString::fromStdString(d.name);
            out.push_back({name, name, QString::fromStdString(d.serverName)});
        }
    }
    const std::vector<RecordingSource> saved = savedStreamSources(streams);
    out.insert(out.end(), saved.begin(), saved.end());
    return out;
}

void addRecordingSources(QComboBox* combo, const std::vector<RecordingSource>& sources)
{
    for (const RecordingSource& s : sources) {
        combo->addItem(s.caption, s.value);
        combo->setItemData(combo->count() - 1, s.serverName, serverNameRole);
    }
}

int selectRecordingSource(QComboBox* combo, const QString& value)
{
    int i = combo->findData(value);
    // The new item's caption masks the URL's user info, while its data keeps the full URL so that
    // OK stores it unchanged.
    if (i < 0 && isStreamUrl(value.toStdString())) {
        combo->addItem(streamCaption(QString::fromStdString(maskUrlUserInfo(value.toStdString()))), value);
        combo->setItemData(combo->count() - 1, QString(), serverNameRole);
        i = combo->count() - 1;
    }
    if (i >= 0) {
        combo->setCurrentIndex(i);
    }
    return i;
}

}  // namespace tavisto
