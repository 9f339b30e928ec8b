#pragma once
// The encoders of libtavisto.so show their failures through the library's
// message handler; while a writer runs they go to its port, on whatever
// thread it runs.

#include "base/messagePort.h"

namespace tavisto {

// For its lifetime, the calling thread's encoder messages reach port as
// system message boxes; the previous target returns afterwards.
class EncoderMessages {
public:
    explicit EncoderMessages(MessagePort& port);
    ~EncoderMessages();
    EncoderMessages(const EncoderMessages&) = delete;
    EncoderMessages& operator=(const EncoderMessages&) = delete;

private:
    MessagePort* previous_;
};

}  // namespace tavisto
