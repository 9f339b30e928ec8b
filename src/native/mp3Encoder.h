#pragma once
/* The MP3 encoder of libtavisto.so: LAME (libmp3lame.so.0), bound at run time
   so the program runs without it until an MP3 is written. The caller fills a
   ring of PCM bytes with appendDataToEncoder and drives the encoder frame by
   frame with MP3ProcessFrame; the encoder pulls each frame's input from the
   ring through a reader callback.

   Every thread has an encoder of its own, so songs can be encoded side by
   side on worker threads; within a thread, one file at a time. */

#include "native/export.h"

#include <stdint.h>

/* Result codes (0 is success). */
enum {
    MP3_OK = 0,
    MP3_END_OF_INPUT = 1,    /* MP3ProcessFrame: the input was drained */
    MP3_ABORTED = 2,
    MP3_INTERNAL_ERROR = 10,
    MP3_PARAMETER_ERROR = 11,
    MP3_OUTPUT_NOT_FOUND = 14,
    MP3_BAD_FREQUENCY = 15,
    MP3_BAD_OUTPUT_BIT_RATE = 16,
    MP3_BAD_WAVE_TYPE = 17,
    MP3_NO_MEMORY = 21,
    MP3_WRITE_ERROR = 24,
    MP3_LIBRARY_MISSING = -1 /* libmp3lame could not be loaded or lacks a routine */
};

/* Configuration codes of MP3SetConfigure. */
enum {
    MP3_CONFIG_INPUT = 1,        /* p1 2 (user callback), p2 the input record */
    MP3_CONFIG_OUTPUT_FILE = 2,  /* p2 a zero-terminated path */
    MP3_CONFIG_OUTPUT_MODE = 3,  /* p1 0 mono, 1 stereo, 2 joint stereo, 3 mid/side */
    MP3_CONFIG_BIT_RATE = 4,     /* p1 kbps (constant bit rate) */
    MP3_CONFIG_USE_PSY = 8,      /* p1 0 off, anything else on */
    MP3_CONFIG_EMPHASIS = 17,    /* p1 0 none, 1 50/15 µs, 3 CCITT J.17 */
    MP3_CONFIG_VBR = 18,         /* p1 quality 0 (best) to 9; turns VBR on */
    MP3_CONFIG_VBR_BIT_RATES = 30 /* p1 lowest, p2 highest kbps */
};

/* The reader callback: copies count bytes of input to dest and returns 0, or
   returns 1 once the last (silence-padded) block has been delivered. */
typedef int32_t (*MP3ReaderCallback)(void* dest, uint32_t count);

/* What MP3_CONFIG_INPUT describes. */
typedef struct MP3InputRecord {
    MP3ReaderCallback reader;
    int32_t size; /* -1: unknown length */
    int32_t bitsPerSample;
    int32_t samplesPerSec;
    int32_t channels;
} MP3InputRecord;

/* Empties the ring, binds LAME and describes the input (8 or 16 bits, 1 or 2
   channels). MP3_LIBRARY_MISSING when LAME cannot be used. */
TAVISTO_API int32_t MP3InitEncoder(int32_t bitsPerSample, int32_t samplesPerSec, int32_t channels);
TAVISTO_API int32_t MP3SetConfigure(int32_t code, intptr_t param1, intptr_t param2);
/* Stores the value of a configuration code (3, 4, 8, 17, 18) at *value. */
TAVISTO_API int32_t MP3GetConfigure(int32_t code, int32_t* value);
/* Applies the configuration and creates the output file. */
TAVISTO_API int32_t MP3DetectConfigure(void);
/* Encodes one frame: MP3_OK, MP3_END_OF_INPUT once the ring was drained (the
   last partial frame completed with silence), or an error code. */
TAVISTO_API int32_t MP3ProcessFrame(void);
/* Takes as many of the bytes as the ring has room for (it keeps one byte
   free of its 10240) and returns that count. */
TAVISTO_API int32_t appendDataToEncoder(const void* data, int32_t length);
/* Ends the file and releases the encoder; 0 or the first error. */
TAVISTO_API int32_t MP3CloseEncoder(void);

/* Copies a zero-terminated CP932 string into buffer, at most n bytes, never
   splitting a two-byte character, and fills the rest of the n bytes with
   zeros (no terminator beyond that). */
TAVISTO_API void stringToByteArray(const char* source, uint8_t* buffer, int32_t n);
