#pragma once
// What a recording can take its sound from, as the device lists offer it:
// the sound server's inputs, then the streams the user saved, each shown
// with the value a setting keeps for it (a device name or a stream URL).

#include "base/settings.h"
#include "engine/audioBackend.h"

#include <QString>

#include <vector>

class QComboBox;

namespace tavisto {

struct RecordingSource {
    QString caption;     // what the list shows and a screen reader says
    QString value;       // a device name or a stream URL
    QString serverName;  // a device's stable name; "" for a stream
};

// "ストリーム：NAME".
QString streamCaption(const QString& name);

// The saved streams as sources.
std::vector<RecordingSource> savedStreamSources(const std::vector<SavedStream>& streams);

// The inputs the server lists (none when it cannot be asked), then the
// saved streams.
std::vector<RecordingSource> recordingSources(AudioBackend& audio, const std::vector<SavedStream>& streams);

// Appends the sources to combo: the caption shown, the value as the item's
// data and the server name in serverNameRole.
void addRecordingSources(QComboBox* combo, const std::vector<RecordingSource>& sources);

// Selects the item whose data is value; a stream URL no item holds gets an
// item of its own (its password masked in the caption) so that it is kept.
// -1 when value is a device the list no longer has.
int selectRecordingSource(QComboBox* combo, const QString& value);

constexpr int serverNameRole = Qt::UserRole + 1;

}  // namespace tavisto
