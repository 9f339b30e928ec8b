#pragma once
/* The global numeric keypad: keypad digits pressed while another program has
   the focus drive the tape deck of the last activated window.

   On X11 the library holds its own connection to the display and, while a
   target is set, grabs keypad 0 to 9 on every root window, with NumLock on
   and CapsLock either way. Keys grabbed so reach no other program. With
   NumLock off the keypad keys are navigation keys (End, Down, ...) and pass
   on, as do Shift, Ctrl or Alt with a keypad key, the keypad's operator keys
   and the digits of the main keyboard.

   The library never calls the toolkit and runs no thread. The program watches
   keyHookFileDescriptor() for reading (a QSocketNotifier) and then calls
   processKeyHookEvents(), which hands each caught key to the registered
   KeyHookHandler on the caller's thread:
     x = 0 for a press, 1 for a release; y = the key's code, 96 to 105 for
     keypad 0 to 9.
   These are the numbers the window's hidden key catcher receives, so the
   handler passes them on to its key-press or key-release handling with
   shift state 0. Auto-repeat arrives as further presses and one release.
   Keys are handed over in the order the server sent them, together with the
   window's own input on the same thread.

   The target is an opaque non-zero value chosen by the program (a window
   id); the library only hands it back to the handler. A target that no
   longer exists is the handler's to ignore; the key is swallowed all the
   same until another target is set.

   Without an X11 display (a Wayland desktop without DISPLAY) every call
   succeeds and nothing is caught; the descriptor is then -1. Through
   Xwayland only keys typed into X11 programs can be caught. A display that
   cannot be reached, or keys another client already grabs, are reported once
   through the native message handler ("Error" caption).

   All routines are called from one thread, the program's user-interface
   thread; the handler may call them again. */

#include "native/export.h"

#include <stdint.h>

/* Receives one caught key for target; called inside processKeyHookEvents on
   its caller's thread. x: 0 press, 1 release. y: 96 to 105. */
typedef void (*KeyHookHandler)(intptr_t target, int32_t x, int32_t y);

/* Makes target the receiver of the keypad keys and returns target unchanged.
   Opens the display connection and grabs the keys on first need; 0 clears
   the target like UninstallKeyHook. */
TAVISTO_API intptr_t InstallKeyHook(intptr_t target);

/* Clears the target and releases the grabs, so every key reaches the focused
   program again; the display connection stays open. */
TAVISTO_API void UninstallKeyHook(void);

/* Clears the target and closes the display connection; a later
   InstallKeyHook opens a new one (ask for the descriptor again). */
TAVISTO_API void ReallyUninstallKeyHook(void);

/* Registers the receiver of the caught keys; NULL drops them. */
TAVISTO_API void setKeyHookHandler(KeyHookHandler handler);

/* The display connection's descriptor to watch for reading, opening the
   connection on first use; -1 without a display. */
TAVISTO_API int32_t keyHookFileDescriptor(void);

/* Reads every event waiting on the connection and hands the caught keys to
   the handler; returns how many were handed over (0 without a display).
   Call it when the descriptor is readable, and once after InstallKeyHook
   and UninstallKeyHook, whose round trips to the server may read events
   into the queue without the descriptor showing it. */
TAVISTO_API int32_t processKeyHookEvents(void);
