#pragma once
// The window's side of the wave layer for tests: input and playback paths
// that record what they took and queue input buffers again.

#include "engine/waveIo.h"

#include <functional>
#include <string>
#include <vector>

namespace tavisto::test {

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

    void inputBufferDone(int i) override
    {
        inputTaken.push_back({i, wave->recordedBytes(i), wave->inputOpen()});
        if (duringInput) {
            duringInput();
        }
        if (requeue) {
            wave->sendForWaveInput(i);
        }
    }
    // What the engine tick does.
    void collect() { wave->collectDoneBuffers(); }

    void outputBufferDone(int i) override { outputTaken.push_back(i); }
    void waveInputStoppedLate() override { calls.push_back("inputStoppedLate"); }
    void finishRecordBlockIfHeld() override { calls.push_back("finishRecordBlock"); }
    void waveOutputStarted() override { calls.push_back("outputStarted"); }
    void waveOutputStopped() override { calls.push_back("outputStopped"); }
    void levelDisplayChanged(int meter) override { calls.push_back("meter" + std::to_string(meter)); }
    void stopAllActivities() override { calls.push_back("stopAll"); }
    bool isRecordableWindow() const override { return recordable; }
    WaveInputUse waveInputUse() const override { return use; }
};

}  // namespace tavisto::test
