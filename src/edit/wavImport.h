#pragma once
// WAV files into a deck's tape: each file one append run, named after the
// file, split at silences exactly where a live recording of the same sound
// would be split, and placed at the import position. The whole import is one
// undo step; any failure or cancel leaves the tape as it was.

#include "edit/progressPort.h"
#include "engine/deck.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavisto {

// The bytes appended per read: the window's transfer buffer.
constexpr std::int32_t importTransferBytes = 524288;

// "Live.WAV" -> "Live"; with splitting "Live001" (the later songs of the
// file count on from 002).
std::string importSongName(const std::string& path, bool splitting);

// The question a drop asks before importing: the files, the tape and the
// place in its song list.
std::string importQuestion(const Markers& markers, const std::vector<std::string>& paths, int position);

class WavImport {
public:
    WavImport(Deck& deck, ProgressPort& progress);

    // The date and time the appended blocks are stamped with (days).
    std::function<double()> clock;
    // The tape took the format of the files (or gave it back when the import
    // was undone): the window shows the format and stores it.
    std::function<void()> formatChanged;
    // Runs the body of the import (the files into the tape) and returns its
    // result; the window runs it under its progress dialog. Unset: at once.
    std::function<bool(const std::function<bool()>& body)> runBody;

    // Imports paths before marker position (numMarkers: the end). confirm: a
    // drop, which asks first. False when refused, failed or cancelled (the
    // message was shown); the tape is then as it was.
    bool importFiles(const std::vector<std::string>& paths, int position, bool confirm);

    // The song delimiters the last import made, as marker indexes in tape order.
    const std::vector<int>& createdSongs() const { return created_; }

private:
    struct File;
    bool importFilesBody(const std::vector<std::string>& paths, int position);
    bool openWav(const std::string& path, File& file);
    bool checkFormat(const WaveFormat& format);
    bool importFileBodySubSub(File& file, const std::string& name);
    void adoptFormat(const WaveFormat& format);
    bool moveImportedSong(int src, int dst, int& landed);

    Deck& deck_;
    ProgressPort& progress_;
    std::vector<int> created_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace tavisto
