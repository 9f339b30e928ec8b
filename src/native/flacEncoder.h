#pragma once
/* The FLAC encoder of libtavisto.so: FFmpeg's flac in a FLAC file, with
   Vorbis comments. Failures are shown through the library's message handler
   ("CALL error 0xCODE : NAME") and returned. Every thread has an encoder of
   its own; within a thread, one file at a time. */

#include "native/export.h"

#include <stdint.h>

/* Opens path for PCM of the given channels (1, 2), rate and bits (8
   unsigned, 16 signed) at compression level (0 fastest … 12 smallest).
   comments: "KEY=value" texts in UTF-8, NULL-terminated, or NULL. 8-bit
   samples are stored as 16-bit ones with a zero low byte, the smallest width
   the encoder writes: decoded back they are the same values. 0, or -1 /
   FFmpeg's error code. An encoder is left for FLACCloseEncoder even after a
   failure. */
TAVISTO_API int32_t FLACInitEncoder(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample, const char* path,
                                    int32_t level, const char* const* comments);
/* Encodes n bytes of PCM; blocks need not end on a sample frame. */
TAVISTO_API int32_t FLACWriteSamples(const void* data, int32_t n);
/* Finishes the file and releases the encoder; 0 without one. */
TAVISTO_API int32_t FLACCloseEncoder(void);
