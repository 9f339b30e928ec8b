#pragma once
/* Messages of libtavisto.so. The library cannot open windows of its own, so
   the few messages its routines show go to a handler the program registers
   (which shows them in a message box); without one they go to stderr. */

#include "native/export.h"

/* Shows text in a message box with an OK button. caption is NULL for the
   system's default title. Called on the thread that called the routine that
   fails, before that routine returns; must not call back into the library. */
typedef void (*NativeMessageHandler)(const char* text, const char* caption);

/* Registers the handler for every later message; NULL restores stderr. */
TAVISTO_API void setNativeMessageHandler(NativeMessageHandler handler);

/* A handler for the calling thread only, taking precedence over the one of
   setNativeMessageHandler: a worker thread's messages must not reach a
   handler that opens windows. NULL removes it. */
TAVISTO_API void setThreadNativeMessageHandler(NativeMessageHandler handler);

#ifdef __cplusplus
namespace tavisto_native {

/* Hands a message to the registered handler (or stderr). */
void showNativeMessage(const char* text, const char* caption);

}  // namespace tavisto_native
#endif
