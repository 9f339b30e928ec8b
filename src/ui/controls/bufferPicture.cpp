/*
 * Paints the buffer picture from the wave I/O's two rows of buffer marks: one 6-pixel square on a
 * 10-pixel pitch for each mark that is not free.
 */
#include "ui/controls/bufferPicture.h"

#include <QPainter>

namespace tavisto {

BufferPicture::BufferPicture(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void BufferPicture::paintEvent(QPaintEvent* /*e*/)
{
    // Until setWaveIo is called, only the auto-filled background shows.
    if (!waveIo_) {
        return;
    }
    QPainter p(this);
    for (int row = 0; row < 2; ++row) {
        const auto& marks = waveIo_->bufferDisplay[row];
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i] == WaveIo::BufferMark::free) {
                continue;
            }
            const QColor c = marks[i] == WaveIo::BufferMark::latest ? QColor(255, 0, 0) : QColor(128, 0, 0);
            // Mark 3 of row 1 fills the 6 by 6 square from (32, 12).
            p.fillRect(QRect(10 * static_cast<int>(i) + 2, 10 * row + 2, 6, 6), c);
        }
    }
}

}  // namespace tavisto
