#pragma once
/* System helpers of libtavisto.so for the tape file store. */

#include "native/export.h"

#include <stdint.h>

/* A free-space routine: fills the bytes free to the caller, the volume's total
   bytes and its total free bytes of the volume holding rootPath; nonzero on
   success, 0 with errno set on failure. */
typedef int32_t (*DiskFreeSpaceRoutine)(const char* rootPath, uint64_t* freeToCaller, uint64_t* totalBytes,
                                        uint64_t* totalFree);

/* Calls routine(rootPath, ...) and stores its three results as doubles, in
   that order; returns the routine's result (0: failure, errno kept). */
TAVISTO_API int32_t callGetDiskFreeSpaceEx(DiskFreeSpaceRoutine routine, const char* rootPath, double* freeToCaller,
                                           double* totalBytes, double* totalFree);
