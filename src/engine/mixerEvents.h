#pragma once
// What the decks tell the program's volume control: their wave-out opened or
// closed (automatic mute of the input's monitoring) and the recording meter
// overloaded (automatic record level). The defaults do nothing.

namespace tavisto {

class MixerEvents {
public:
    virtual ~MixerEvents() = default;
    virtual void waveOutputStarted() {}
    virtual void waveOutputStopped() {}
    virtual void overLevelOccured() {}
};

}  // namespace tavisto
