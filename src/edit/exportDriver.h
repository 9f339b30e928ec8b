#pragma once
// Songs of a tape into files, one per song, in a folder: which songs
// (selected, play list, all), their file names, what happens to existing
// files, the writer of the chosen format, and optionally the song's removal
// from the tape afterwards. The dialog, the batch export and tavisto-tool all
// run this one driver, each with the request it was given.
//
// Each song is prepared on the UI thread (name, path, overwrite decision, the
// stretch it covers) before its writer runs. WAV songs are then written one
// by one (the disk is the limit); MP3, WMA, FLAC and Opus songs are all prepared first and
// encoded side by side on worker threads, which read held snapshots of the
// tape and never its tables.

#include "edit/exportIo.h"
#include "edit/exportRequest.h"
#include "tape/deckState.h"
#include "tape/markers.h"
#include "tape/tapeView.h"
#include "tape/undo.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tavisto {

// One song ready to be written.
struct ExportJob {
    int index = -1;      // its song delimiter
    double start = 0;
    double end = 0;
    std::string path;
    std::string trackNo;  // song number as plain digits
};

class ExportDriver {
public:
    ExportDriver(const ExportIo& io, Markers& markers, Undo& undo, DeckState& deck, TapeView& view);

    // Told of every file written.
    std::function<void(const std::string& path)> fileWritten;

    // Exports the songs the request chooses; selected are the song
    // delimiters of the selected songs, ascending, which ExportSongs::Selected
    // exports. True when every one was written or skipped. automatic: no
    // question about existing files, and the song being recorded is left out.
    bool doExport(const ExportRequest& request, const std::vector<int>& selected, bool automatic);

    // Song i of n: "i / n" and the spoken "n分のi"; both empty when n ≤ 1.
    void setSongNo(int i, int n);
    const std::string& songNoText() const { return songNo_; }
    const std::string& songNoYomiage() const { return songNoYomiage_; }

private:
    enum class Prepared { WRITE, SKIP, FAIL };
    // The song delimiters the request chooses, ascending.
    std::vector<int> chosenSongs(const std::vector<int>& selected, bool automatic) const;
    // Each song written and, when asked, deleted before the next.
    bool exportOneByOne(std::vector<int> songs, bool automatic);
    // Every song prepared here, then all encoded side by side on worker
    // threads, then the written ones deleted when asked.
    bool exportTogether(const std::vector<int>& songs, bool automatic);
    // Removes the written songs from the tape without asking once their
    // files are on the disk, when the request says so; false, reported,
    // when they could not go.
    bool deleteWrittenSongs(const std::vector<ExportJob>& exported);
    // One song, in its own undo bracket. True when it was written or skipped;
    // deleted tells whether it left the tape.
    bool exportSong(int index, bool& deleted, bool automatic);
    Prepared prepareSong(int index, bool automatic, ExportJob& job);
    bool exportSongBody(int index, bool& deleted, bool automatic);
    std::string fileNameFor(int index);
    // A path this export has not written yet: the second song of one name
    // gets " (2)" after the name, the third " (3)", and so on.
    std::string unwrittenPath(const std::string& stem, const std::string& extension) const;
    bool destinationIsFolder();

    ExportIo io_;  // its encoder options those of the request
    Markers& markers_;
    Undo& undo_;
    DeckState& deck_;
    TapeView& view_;
    ExportRequest request_;
    std::set<std::string> pathsWritten_;  // by this export, written or about to be
    std::string songNo_;
    std::string songNoYomiage_;
};

// doExport in an undo bracket: a failed or cancelled export gives the tape
// back the names it gave and the songs it deleted.
bool runExport(ExportDriver& driver, Undo& undo, const ExportRequest& request, const std::vector<int>& selected,
               bool automatic);

}  // namespace tavisto
