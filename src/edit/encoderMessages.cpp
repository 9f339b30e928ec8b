#include "edit/encoderMessages.h"

#include "native/nativeMessage.h"

namespace tavisto {
namespace {

thread_local MessagePort* messageTarget = nullptr;

void toMessageTarget(const char* text, const char* caption)
{
    if (messageTarget) {
        messageTarget->systemMsgBox(text, vbOKOnly, caption ? caption : "");
    }
}

}  // namespace

EncoderMessages::EncoderMessages(MessagePort& port) : previous_(messageTarget)
{
    messageTarget = &port;
    setThreadNativeMessageHandler(toMessageTarget);
}

EncoderMessages::~EncoderMessages()
{
    messageTarget = previous_;
    setThreadNativeMessageHandler(previous_ ? toMessageTarget : nullptr);
}

}  // namespace tavisto
