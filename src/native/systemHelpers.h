#pragma once
/* System helpers of libtavisto.so for the automatic power-off. */

#include "native/export.h"

#include <stdint.h>

/* Asks systemd-logind on the system bus whether the calling user may power
   the computer off (CanPowerOff answers "yes", or "challenge" when the policy
   may still ask). Returns 1 when it may; otherwise shows why through the
   native message handler and returns 0. Blocks for at most the bus's method
   timeout. */
TAVISTO_API int32_t GetShutdownPrivilege(void);

/* The pointer's address as an integer wide enough to hold it. */
TAVISTO_API intptr_t voidPtrToLong(const void* pointer);
