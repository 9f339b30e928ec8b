#pragma once
// Songs written side by side on worker threads, one per core: each song's
// pieces are taken on the UI thread beforehand, so no worker touches a tape,
// and the UI thread meanwhile shows the overall progress, lets events run
// and hears a cancel. Messages the workers raise are shown afterwards on the
// UI thread, each text once.

#include "base/messagePort.h"
#include "edit/encoderOptions.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"
#include "edit/songTags.h"

#include <functional>
#include <string>
#include <vector>

namespace tavisto {

struct EncodeJob {
    SongSource song;
    std::string path;
    std::string trackNo;
    SongTags tags;  // FLAC and Opus
};

// Writes every job in the format (ExportFormatCode) with the options
// given (MP3 bit rates already fitted to the songs' rate). threads 0 means
// one per core. Jobs begin in order; started hears each one's beginning on
// the UI thread. After a failure no further job begins, as after a cancel.
// Returns one result per job; UI thread.
std::vector<bool> encodeInParallel(const std::vector<EncodeJob>& jobs, int format, const EncoderOptions& options,
                                   ProgressPort& progress, MessagePort& port, unsigned threads = 0,
                                   const std::function<void(std::size_t job)>& started = {});

}  // namespace tavisto
