#pragma once
/* Mixer helpers of libtavisto.so over the sound server (PulseAudio or
   PipeWire's pulse server).

   A mixer is opened on one input device (its recording source) or one output
   device (its sink). Its lines and controls keep the model of a hardware
   mixer so that the volume dialog can stay independent of the server:

   - an input mixer's destination line is the source; its source lines are the
     source's ports (or, without ports, one line for the source itself). Each
     source line carries the source's volume and mute; the destination carries
     the input selector, a single-select list of the ports.
   - an output mixer's destination line is the sink (volume, mute); its source
     lines are this program's own playback ("WAVE") and every loopback of a
     source into the sink (the monitoring of an input).

   Levels run 0 .. 65535, mapped linearly onto the server's 0 .. 100 %; a
   level above 100 % reads as 65535. Mute reads 0 or 1.

   Results are 0 on success or a PulseAudio error code (pa_strerror tells
   it). Routines that take a message buffer write a NUL-terminated message
   there, clipped to its size, on failure or on a clipped count, and leave it
   untouched otherwise. Every wait for the server ends after a few seconds;
   a server that did not answer is dropped, so the next call fails at once.
   Call from one thread. */

#include "native/export.h"

#include <stdint.h>

enum {
    TAVISTO_MIXER_MAX_CONTROLS = 100,
    TAVISTO_MIXER_MAX_ITEMS = 100,
    TAVISTO_MIXER_NAME_BYTES = 64,
    TAVISTO_MIXER_DEVICE_BYTES = 256
};

/* Control types. */
enum {
    TAVISTO_MIXER_CONTROL_VOLUME = 1,
    TAVISTO_MIXER_CONTROL_MUTE = 2,
    TAVISTO_MIXER_CONTROL_MUX = 3
};

/* Component types of lines. A loopback line has the type of an input line,
   and its device names the source it carries. */
enum {
    TAVISTO_MIXER_DST_WAVEIN = 1,
    TAVISTO_MIXER_DST_SPEAKERS = 2,
    TAVISTO_MIXER_SRC_INPUT = 3,
    TAVISTO_MIXER_SRC_WAVEOUT = 4
};

typedef struct TavistoMixerLine {
    uint32_t lineId;
    uint32_t componentType;
    uint32_t channels;
    uint32_t controls;
    uint32_t sources; /* destination lines only */
    char name[TAVISTO_MIXER_NAME_BYTES];
    char device[TAVISTO_MIXER_DEVICE_BYTES]; /* the server's name of the source or sink */
} TavistoMixerLine;

/* Opens the mixer of the input (waveIn != 0) or output device whose
   description is deviceName; NULL or "" is the server's default device. */
TAVISTO_API int32_t mixerOpenDevice(const char* deviceName, int32_t waveIn, int32_t* handle, char* message,
                                    int32_t messageSize);
TAVISTO_API void mixerCloseDevice(int32_t handle);

/* Destination 0, source line index of destination 0, or any line by ID.
   The destination call also reads the source lines afresh. */
TAVISTO_API int32_t mixerGetDestinationLine(int32_t handle, TavistoMixerLine* line);
TAVISTO_API int32_t mixerGetSourceLine(int32_t handle, int32_t index, TavistoMixerLine* line);
TAVISTO_API int32_t mixerGetLineById(int32_t handle, uint32_t lineId, TavistoMixerLine* line);

/* The controls whose values may have changed on the server since the last
   call (at most max of them into ids, count set). Fails when the server has
   gone away. */
TAVISTO_API int32_t mixerTakeChanges(int32_t handle, uint32_t* ids, int32_t max, int32_t* count);

/* The control table: reads the controls of a line (count limited to 100). */
TAVISTO_API int32_t getAllControlsFromLineID(int32_t handle, uint32_t lineId, int32_t count);
/* Entry min(index, 99) of the control table. */
TAVISTO_API void getControl(int32_t index, uint32_t* controlId, uint32_t* controlType, uint32_t* controlFlags,
                            uint32_t* items, char* name, int32_t* minimum, int32_t* maximum);

/* The list table: the item names of a list control (items limited to 100). */
TAVISTO_API int32_t getList(int32_t handle, uint32_t controlId, int32_t items, char* message, int32_t messageSize);
/* Entry index of the list table (index below 100); parameter 1 is the line ID
   of the item's source line. */
TAVISTO_API void getListItem(int32_t index, uint32_t* param1, uint32_t* param2, char* name);

/* The single-select input selector. */
TAVISTO_API int32_t getMuxValueUniform(int32_t handle, uint32_t controlId, int32_t items, int32_t* selected,
                                       char* message, int32_t messageSize);
TAVISTO_API int32_t setMuxValueUniform(int32_t handle, uint32_t controlId, int32_t items, int32_t index,
                                       char* message, int32_t messageSize);

/* One value per channel (left, then right; at most two). */
TAVISTO_API int32_t getValue(int32_t handle, uint32_t controlId, int32_t channels, int32_t* values, char* message,
                             int32_t messageSize);
TAVISTO_API int32_t setValue(int32_t handle, uint32_t controlId, int32_t channels, const int32_t* values,
                             char* message, int32_t messageSize);
