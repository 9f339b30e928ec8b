/*
 * Routes the library's messages: the calling thread's own handler first, then the process-wide
 * one, and otherwise a line on stderr.
 */
#include "native/nativeMessage.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<NativeMessageHandler> messageHandler{nullptr};
thread_local NativeMessageHandler threadMessageHandler = nullptr;

}  // namespace

void setNativeMessageHandler(NativeMessageHandler handler)
{
    messageHandler.store(handler);
}

void setThreadNativeMessageHandler(NativeMessageHandler handler)
{
    threadMessageHandler = handler;
}

namespace tavisto_native {

void showNativeMessage(const char* text, const char* caption)
{
    const NativeMessageHandler handler = threadMessageHandler ? threadMessageHandler : messageHandler.load();
    if (handler) {
        handler(text, caption);
        return;
    }
    // Without a caption the line is just the text; with caption "X" and text "Y" it prints "X: Y".
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text);
}

}  // namespace tavisto_native
