#pragma once
// The pictures of the transport buttons (ImageList1) and the song list's
// check-box icons (iLstCheckBox), drawn rather than loaded so the program
// carries no image files.

#include <QIcon>
#include <QString>

namespace tavisto {

// "record", "recording", "play", "playing", "forward", "forwarding",
// "rewind", "rewinding", "stop", "stopBlink", "monitor", "monitoring".
QIcon transportPicture(const QString& key);

// "NoCheck", "Checked", "Unchecked" and their "…Play" forms.
QIcon songListIcon(const QString& key);

}  // namespace tavisto
