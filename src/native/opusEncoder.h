#pragma once
/* The Opus encoder of libtavisto.so: libopus (through FFmpeg) in an Ogg
   file, with Vorbis comments. The PCM is resampled to 48 kHz, Opus's own
   rate; the file's pre-skip and its last granule position make a decoder
   give exactly the song's length. Failures are shown through the library's
   message handler ("CALL error 0xCODE : NAME") and returned. Every thread has
   an encoder of its own; within a thread, one file at a time. */

#include "native/export.h"

#include <stdint.h>

/* Opens path for PCM of the given channels (1, 2), rate and bits (8
   unsigned, 16 signed), encoded at kbps (6 … 510). comments: "KEY=value"
   texts in UTF-8, NULL-terminated, or NULL. 0, or -1 / FFmpeg's error code.
   An encoder is left for OpusCloseEncoder even after a failure. */
TAVISTO_API int32_t OpusInitEncoder(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample, const char* path,
                                    int32_t kbps, const char* const* comments);
/* Encodes n bytes of PCM; blocks need not end on a sample frame. */
TAVISTO_API int32_t OpusWriteSamples(const void* data, int32_t n);
/* Finishes the file and releases the encoder; 0 without one. */
TAVISTO_API int32_t OpusCloseEncoder(void);
