/*
 * Draws the transport and song-list icons with QPainter on first request and keeps each icon in a
 * cache keyed by its name, so a key is painted only once. A transport key's prefix picks the
 * shape, and an "ing" ending or stopBlink picks the lit colours. A check-box key's "Play" suffix
 * is split off and adds a red pointer to the box it names.
 */
#include "ui/controls/imageLists.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavisto {
namespace {

// Fits a triangle to the w by h box at (x, y), with its tip at half the height on the right edge
// when right is set and on the left edge otherwise.
QPolygonF triangle(double x, double y, double w, double h, bool right)
{
    if (right) {
        return QPolygonF({QPointF(x, y), QPointF(x + w, y + h / 2), QPointF(x, y + h)});
    }
    return QPolygonF({QPointF(x + w, y), QPointF(x, y + h / 2), QPointF(x + w, y + h)});
}

QPixmap drawTransport(const QString& key)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The "-ing" forms are the lit buttons of a running transport.
    const bool lit = key.endsWith(QStringLiteral("ing")) || key == QStringLiteral("stopBlink");
    const QColor ink = lit ? QColor(220, 0, 0) : QColor(40, 40, 40);
    // "recording" starts with "record" and "playing" with "play", so each pair shares a branch and
    // differs only by lit. Likewise stopBlink falls into the stop branch.
    if (key.startsWith(QStringLiteral("record"))) {
        p.setBrush(lit ? QColor(255, 0, 0) : QColor(150, 0, 0));
        p.drawEllipse(QRectF(4, 4, 12, 12));
    } else if (key.startsWith(QStringLiteral("play"))) {
        p.setBrush(lit ? QColor(0, 170, 0) : ink);
        p.drawPolygon(triangle(5, 3, 11, 14, true));
    } else if (key.startsWith(QStringLiteral("forward"))) {
        // ink is red for "forwarding" and "rewinding", so the lit arrows change colour without a
        // separate branch.
        p.setBrush(ink);
        // Two 8-wide triangles, at x 2 to 10 and 10 to 18, make the double arrow.
        p.drawPolygon(triangle(2, 4, 8, 12, true));
        p.drawPolygon(triangle(10, 4, 8, 12, true));
    } else if (key.startsWith(QStringLiteral("rewind"))) {
        p.setBrush(ink);
        p.drawPolygon(triangle(2, 4, 8, 12, false));
        p.drawPolygon(triangle(10, 4, 8, 12, false));
    } else if (key.startsWith(QStringLiteral("stop"))) {
        p.setBrush(key == QStringLiteral("stopBlink") ? QColor(255, 0, 0) : ink);
        p.drawRect(QRectF(5, 5, 10, 10));
    } else if (key.startsWith(QStringLiteral("monitor"))) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 2));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 draws the upper half circle
        // above the two small bars.
        p.drawArc(QRectF(4, 3, 12, 12), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(3, 9, 3, 7));
        p.drawRect(QRectF(14, 9, 3, 7));
    }
    // A key that matches no prefix gives a blank, transparent 20 by 20 pixmap.
    return pm;
}

QPixmap drawCheckBox(const QString& key)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const bool play = key.endsWith(QStringLiteral("Play"));
    // "CheckedPlay" loses its last four characters and becomes "Checked".
    const QString box = play ? key.left(key.size() - 4) : key;
    // NoCheck draws no box, only the pointer when the Play form asks for it.
    if (box != QStringLiteral("NoCheck")) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 12, 12));
        if (box == QStringLiteral("Checked")) {
            p.setPen(QPen(QColor(0, 0, 0), 2));
            p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)}));
        }
    }
    if (play) {
        // Where playback stands: a small red pointer over the box.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        // Without a box the pointer starts at x 4. Over a box it starts at x 8, on the box's right
        // half.
        p.drawPolygon(triangle(box == QStringLiteral("NoCheck") ? 4 : 8, 8, 7, 8, true));
    }
    return pm;
}

}  // namespace

QIcon transportPicture(const QString& key)
{
    // A function-local static is built on the first call and then kept for the rest of the
    // program's run.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        // insert returns an iterator to the new entry, so both paths end at the same dereference.
        it = cache.insert(key, QIcon(drawTransport(key)));
    }
    return *it;
}

QIcon songListIcon(const QString& key)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.insert(key, QIcon(drawCheckBox(key)));
    }
    return *it;
}

}  // namespace tavisto
