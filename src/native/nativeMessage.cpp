#include "native/nativeMessage.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<NativeMessageHandler> messageHandler{nullptr};

}  // namespace

void setNativeMessageHandler(NativeMessageHandler handler)
{
    messageHandler.store(handler);
}

namespace tavisto_native {

void showNativeMessage(const char* text, const char* caption)
{
    const NativeMessageHandler handler = messageHandler.load();
    if (handler) {
        handler(text, caption);
        return;
    }
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text);
}

}  // namespace tavisto_native
