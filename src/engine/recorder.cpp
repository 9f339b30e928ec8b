#include "engine/recorder.h"

#include "engine/deck.h"

namespace tavisto {

Recorder::Recorder(Deck& deck) : deck_(deck) {}

double Recorder::getRecordPosition() const
{
    return deck_.tape.getTapeLength();
}

void Recorder::processInputBuffer()
{
    // Not recording: the buffer only keeps the device fed (and the meter).
    WaveIo& w = deck_.waveIo;
    const int i = w.inHead;
    w.unprepareWaveInHeader(i);
    --w.inQueued;
    w.inBytesTotal += w.recordedBytes(i);
    if (w.inputOpen) {
        w.sendForWaveInput(i);
    }
    w.inHead = static_cast<std::int16_t>((i + 1) % w.numInBuffers);
}

void Recorder::abortRecording() {}

void Recorder::stopRecStartArm()
{
    recStartArmed = false;
}

void Recorder::stopIntermittentRecording()
{
    intermittentRecording = false;
}

void Recorder::checkAutoSongDelimiterInterval() {}

}  // namespace tavisto
