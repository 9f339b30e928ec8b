#pragma once
/* The WMA encoder of libtavisto.so: FFmpeg's wmav2 in an ASF file. Failures
   are shown through the library's message handler ("CALL error 0xCODE :
   NAME") and returned. Every thread has a writer of its own, so songs can be
   encoded side by side on worker threads; within a thread, one file at a time. */

#include "native/export.h"

#include <stdint.h>

/* Opens path for a WMA stream of kbps (6, 20, 32, 64, 96; anything else 128)
   fed with 16-bit PCM of the given channels and rate, the track text stored
   as "WM/TrackNumber". 6 and 20 kbps write the smallest files the encoder
   can: mono 24 kbps at the rate WMAEncodedRate gives. 0, or -1 / FFmpeg's
   error code. A writer is left for WMACloseEncoder even after a failure. */
TAVISTO_API int32_t WMAInitEncoder(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample, const char* path,
                                   int32_t kbps, const char* track);
/* The sample rate a WMA file of kbps from input at samplesPerSec is written
   at: 8000 for 6 kbps; 16000 for 20 kbps, or 8000 when the input is below
   16000 (a rate is never raised); the input's own otherwise. */
TAVISTO_API int32_t WMAEncodedRate(int32_t kbps, int32_t samplesPerSec);
/* Encodes n bytes of PCM; their times follow from the bytes written before. */
TAVISTO_API int32_t WMAWriteSamples(const void* data, int32_t n);
/* Finishes the file and releases the writer; 0 without one. */
TAVISTO_API int32_t WMACloseEncoder(void);
