#pragma once
// The window's side of the wave layer for tests: input and playback paths that
// keep the queue bookkeeping and record what they took.

#include "engine/waveIo.h"

#include <functional>
#include <string>
#include <vector>

namespace tavisto::test {

// Stands in for the recording and playback paths, in their order: take the
// buffer off the queue, requeue it while the device is open, advance the head.
class TestWaveHost : public WaveIoHost {
public:
    WaveIo* wave = nullptr;
    struct Taken {
        int index;
        std::uint32_t bytes;
        bool deviceOpen;
    };
    std::vector<Taken> inputTaken;
    std::vector<int> outputTaken;
    std::vector<std::string> calls;
    bool requeue = true;
    bool recordable = false;
    WaveInputUse use;
    std::function<void()> duringInput;

    void processInputBuffer() override
    {
        const int i = wave->inHead;
        wave->unprepareWaveInHeader(i);
        --wave->inQueued;
        const std::uint32_t n = wave->recordedBytes(i);
        wave->inBytesTotal += n;
        inputTaken.push_back({i, n, wave->inputOpen});
        if (duringInput) {
            duringInput();
        }
        if (requeue) {
            wave->sendForWaveInput(i);
        }
        wave->inHead = static_cast<std::int16_t>((i + 1) % wave->numInBuffers);
    }
    // What the engine tick does: take every completed buffer, oldest first.
    void collect()
    {
        for (bool any = true; any;) {
            any = false;
            if (wave->inQueued > 0 && wave->inHeaders[wave->inHead]->isDone()) {
                wave->inputBusy = true;
                processInputBuffer();
                wave->inputBusy = false;
                if (wave->stopInputRequested) {
                    wave->stopInputRequested = false;
                    wave->stopWaveInput();
                } else {
                    any = true;
                }
            }
            if (wave->outQueued > 0 && wave->outHeaders[wave->outHead]->isDone()) {
                processOutputBuffer();
                any = true;
            }
        }
    }

    void processOutputBuffer() override
    {
        const int i = wave->outHead;
        wave->unprepareWaveOutHeader(i);
        --wave->outQueued;
        outputTaken.push_back(i);
        wave->outHead = static_cast<std::int16_t>((i + 1) % 3);
    }
    void finishRecordBlockIfHeld() override { calls.push_back("finishRecordBlock"); }
    void waveOutputStarted() override { calls.push_back("outputStarted"); }
    void waveOutputStopped() override { calls.push_back("outputStopped"); }
    void levelDisplayChanged(int meter) override { calls.push_back("meter" + std::to_string(meter)); }
    void stopAllActivities() override { calls.push_back("stopAll"); }
    bool isRecordableWindow() const override { return recordable; }
    WaveInputUse waveInputUse() const override { return use; }
};

}  // namespace tavisto::test
