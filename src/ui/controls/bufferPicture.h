#pragma once
// picBufferDisplay: one square per wave buffer, input on the first row and
// output on the second; queued red, the latest of a row bright red.

#include "engine/waveIo.h"

#include <QWidget>

namespace tavisto {

class BufferPicture : public QWidget {
    Q_OBJECT
public:
    explicit BufferPicture(QWidget* parent = nullptr);

    void setWaveIo(const WaveIo* waveIo) { waveIo_ = waveIo; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const WaveIo* waveIo_ = nullptr;
};

}  // namespace tavisto
