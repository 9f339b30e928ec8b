/*
 * Imports WAV files into the deck's tape in two passes. importFiles first opens every file and
 * checks it against the tape's format, or against the first file's format when the tape is empty,
 * without changing the tape. It then runs importFilesBody inside one undo step, through runBody
 * when that is set. The body reopens each file and appends it as its own run through
 * importFileBodySubSub, which copies the audio and, when automatic song delimiting is on, inserts
 * song markers where the silence detector fires. Each file's new markers are then moved to the
 * import position and recorded in created_. On failure, an empty tape that took the files' format
 * gets its old format back.
 */
#include "edit/wavImport.h"

#include "base/dateTime.h"
#include "base/lib.h"
#include "edit/editDeck.h"
#include "edit/readableFile.h"
#include "edit/songMove.h"
#include "edit/wavHeader.h"
#include "engine/levelMeter.h"
#include "engine/silenceDetector.h"
#include "tape/songListText.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace tavisto {

// An open WAV file with its descriptor, size and parsed header. Copying is deleted, so one object
// owns the descriptor, and the destructor closes it.
struct WavImport::File {
    std::string path;
    int fd = -1;
    std::uint64_t size = 0;
    WavHeader header;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }
    // Can be called more than once: fd is reset to -1, so a later call, or the destructor's, does
    // nothing.
    void close()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

// Takes the text after the last '/', or the whole path when there is none, since npos + 1 is 0. It
// drops a ".wav" extension in any letter case. For example "/m/Live.WAV" gives "Live", or
// "Live001" with splitting.
std::string importSongName(const std::string& path, bool splitting)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() >= 4) {
        std::string ext = name.substr(name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".wav") {
            name.resize(name.size() - 4);
        }
    }
    return splitting ? name + "001" : name;
}

std::string importQuestion(const Markers& markers, const std::vector<std::string>& paths, int position)
{
    const Tape& tape = markers.tape();
    std::string q = paths.empty() ? std::string() : paths.front();
    if (paths.size() > 1) {
        q += "その他";
    }
    q += " を\r\n" + tape.tapeFname + " ";
    const int n = tape.numMarkers;
    // The song before position is looked up only when position lies strictly inside the markers;
    // -1 means there is none.
    const int prev = position > 0 && position < n ? tape.markers[position].prevSong : -1;
    if (prev >= 0) {
        q += getSongDescription(markers, prev) + "と\r\n" + getSongDescription(markers, position) + " の間に";
    } else if (position >= n && n > 0 && markers.lastSongDelimiter >= 0) {
        q += getSongDescription(markers, markers.lastSongDelimiter) + "の後に";
    } else if (n > 0) {
        // Before the first song (or before marks that lead it).
        q += getSongDescription(markers, std::clamp(position, 0, n - 1)) + "の前に";
    } else {
        // A tape with no markers at all.
        q += "に";
    }
    return q + "読みこみます";
}

WavImport::WavImport(Deck& deck, ProgressPort& progress) : clock(nowDate), deck_(deck), progress_(progress) {}

bool WavImport::importFiles(const std::vector<std::string>& paths, int position, bool confirm)
{
    created_.clear();
    Tape& tape = deck_.tape;
    if (paths.empty() || !tape.fileOpened) {
        return false;
    }
    if (deck_.recorder.recording()) {
        deck_.port.myMsgBox("録音中は実行できません", vbOKOnly, "");
        return false;
    }
    if (tape.tapeFileReadOnly) {
        deck_.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly, "");
        return false;
    }
    // The markers are linked first because the question reads prevSong and lastSongDelimiter.
    // position is then clamped to 0..numMarkers, where numMarkers means the end.
    deck_.markers.linkMarkers();
    position = std::clamp(position, 0, static_cast<int>(tape.numMarkers));
    if (confirm && deck_.port.myMsgBox(importQuestion(deck_.markers, paths, position),
                                       vbOKCancel | vbExclamation | vbDefaultButton2, "") != vbOK) {
        return false;
    }

    // Every file is read and its format checked before the tape is touched,
    // so a refused file costs neither the tape nor the last undo step.
    bool empty = tape.getTapeLength() <= 0;
    // The format each file must match: the tape's, or the first file's on an empty tape. So a mono
    // 8 kHz file followed by a stereo 44.1 kHz file is refused before anything is appended.
    WaveFormat format = tape.format;
    for (const std::string& path : paths) {
        File file;
        if (!openWav(path, file)) {
            return false;
        }
        if (empty) {
            format = file.header.format;
            empty = false;
        } else if (!sameRecordingFormat(file.header.format, format)) {
            deck_.port.myMsgBox("テープファイルの録音フォーマットと違うので読みこめません", vbOKOnly, "");
            return false;
        }
    }

    // Kept so that a failed import can undo the format adoption that checkFormat makes on an empty
    // tape.
    const WaveFormat formatBefore = tape.format;
    deck_.undo.startPrepareForUndo(false);
    const std::function<bool()> body = [&] { return importFilesBody(paths, position); };
    // runBody lets the window run the body under its progress dialog; unset, the body runs
    // directly here.
    const bool ok = runBody ? runBody(body) : body();
    deck_.undo.endPrepareForUndo(ok);
    // After a failure, createdSongs reports no delimiters.
    if (!ok) {
        created_.clear();
        // An empty tape that took the files' format has it back with its audio gone.
        if (tape.format != formatBefore && tape.getTapeLength() <= 0) {
            adoptFormat(formatBefore);
        }
    }
    // The song list, position and caption are refreshed after either outcome.
    deck_.view.refreshSongList();
    deck_.view.updateRecPosDisplay();
    deck_.view.updateCaption();
    return ok;
}

// Each file is reopened, because the handles from the checking pass closed with their File
// objects. It is checked again with checkFormat, which adopts the file's format on an empty tape,
// and then appended in a run of its own. Notices about cut-off files are gathered and shown only
// after every file is in.
bool WavImport::importFilesBody(const std::vector<std::string>& paths, int position)
{
    Tape& tape = deck_.tape;
    Markers& markers = deck_.markers;
    const bool splitting = deck_.program.settings.useAutoSongDelimiter;
    std::vector<std::string> shortened;
    const int count = static_cast<int>(paths.size());
    for (int i = 0; i < count; ++i) {
        const std::string& path = paths[static_cast<std::size_t>(i)];
        progress_.setItem(i + 1, count);
        const std::string caption = path + " を読み込んでいます";
        progress_.setCaption(caption);
        // For example "3分の2" for the second of three files; empty for a single file.
        const std::string spokenNo = count > 1 ? std::to_string(count) + "分の" + std::to_string(i + 1) : "";
        progress_.announceItem(spokenNo + " " + caption);

        File file;
        if (!openWav(path, file) || !checkFormat(file.header.format)) {
            return false;
        }
        // The run's start date must be set before beginAppend opens the run.
        tape.appendStartDate = clock();
        if (!tape.beginAppend(importTransferBytes, APPEND_IMPORT)) {
            return false;
        }
        // The file's first song delimiter goes at the current end of the tape. Later delimiters
        // from the silence detector are appended after it and numbered from 002.
        const int first = markers.insertMarker(MARKER_SONG, tape.getTapeLength(), false, true, false);
        if (first < 0) {
            // The append run is closed on this path too, as it is after the copy whether or not
            // the copy succeeded.
            tape.finishRecordBlock();
            return false;
        }
        markers.setComment(first, importSongName(path, splitting));
        // numMarkers after the copy minus before is the number of delimiters the detector added;
        // adding 1 for the first gives the file's song count.
        const int before = tape.numMarkers;
        const bool copied = importFileBodySubSub(file, importSongName(path, false));
        tape.finishRecordBlock();
        if (!copied) {
            return false;
        }
        if (file.header.truncated) {
            shortened.push_back(path);
        }
        // The file's songs are the last markers; each goes to the import position.
        const int songs = 1 + tape.numMarkers - before;
        for (int j = 0; j < songs; ++j) {
            int landed = first + j;
            // Songs are moved only when position lies before first; at the end of the tape they
            // already sit in place. Example: position 3, first 10, three songs. Marker 10 moves to
            // 3 and position becomes 4. Marker 11 stays 11, because only markers 3..9 shifted up,
            // so it moves to 4, and so on, keeping file order.
            if (position < first && !moveImportedSong(first + j, position, landed)) {
                return false;
            }
            created_.push_back(landed);
            position = landed + 1;
        }
        markers.linkMarkers();
        deck_.view.refreshSongList();
    }
    deck_.view.speakText("全て終了しました");
    for (const std::string& path : shortened) {
        deck_.port.myMsgBox(path + " は音声の途中で終わっているため、ファイルにある音声だけを読み込みました", vbOKOnly,
                            "");
    }
    return true;
}

// openReadableFile reports its own failures; header errors are shown here. On failure the
// descriptor is still closed by File's destructor.
bool WavImport::openWav(const std::string& path, File& file)
{
    file.path = path;
    file.fd = openReadableFile(path, deck_.port, file.size);
    if (file.fd < 0) {
        return false;
    }
    std::string message;
    if (!readWavHeader(file.fd, file.size, file.header, message)) {
        deck_.port.myMsgBox(message, vbOKOnly, "");
        return false;
    }
    return true;
}

// On an empty tape, the file's format is adopted when any compared field differs, or when cbSize
// differs, since sameRecordingFormat ignores cbSize. The header then matches the file exactly. A
// tape with audio must match the file.
bool WavImport::checkFormat(const WaveFormat& format)
{
    Tape& tape = deck_.tape;
    if (tape.getTapeLength() <= 0) {
        if (!sameRecordingFormat(format, tape.format) || format.cbSize != tape.format.cbSize) {
            adoptFormat(format);
        }
        return true;
    }
    if (!sameRecordingFormat(format, tape.format)) {
        deck_.port.myMsgBox("テープファイルの録音フォーマットと違うので読みこめません", vbOKOnly, "");
        return false;
    }
    return true;
}

// The bracketing order matters: the wave I/O is told before the format changes, the deck reacts to
// the change, the buffers are rebuilt afterwards, and the window's callback runs last.
void WavImport::adoptFormat(const WaveFormat& format)
{
    // The wave buffers, and with them the pieces silence is judged in, follow
    // the format, as they would for a recording in it.
    deck_.waveIo.beforeBufferParamsChange();
    deck_.tape.format = format;
    deck_.tape.headerIsModified = true;
    deck_.formatChanged();
    deck_.waveIo.afterBufferParamsChange();
    if (formatChanged) {
        formatChanged();
    }
}

// Copies dataLength bytes from dataOffset in reads of chunk bytes and appends each read to the
// tape. When splitting, each piece is metered and fed to the detector, and a song marker is
// inserted where the detector reports a new song.
bool WavImport::importFileBodySubSub(File& file, const std::string& name)
{
    Tape& tape = deck_.tape;
    Markers& markers = deck_.markers;
    const Settings& settings = deck_.program.settings;
    const WaveFormat format = tape.format;
    // The import's own detector: an armed start of this window keeps its state.
    SilenceDetector detector;
    // songCounter starts at 2 because importFilesBody already named the first song 001.
    detector.blankState = SilenceDetector::started;
    int songCounter = 2;

    // Pieces of one wave buffer, as the recorder meters them; a read is a
    // whole number of pieces, so none straddles two reads.
    const std::int32_t piece = std::max<std::int32_t>(static_cast<std::int32_t>(deck_.waveIo.bufferBytes),
                                                      std::max<std::int16_t>(format.nBlockAlign, 1));
    // importTransferBytes is rounded up to whole pieces. For example, with a 3000-byte piece,
    // 174.76 pieces round up to 175, giving 525000 bytes.
    const std::int32_t chunk = (importTransferBytes + piece - 1) / piece * piece;
    buffer_.resize(static_cast<std::size_t>(chunk));

    const std::uint64_t length = file.header.dataLength;
    std::uint64_t done = 0;
    while (done < length) {
        if (progress_.cancelled()) {
            return false;
        }
        // Only the last read can be shorter than chunk; its last piece may then be shorter than
        // piece, and it is metered at that length.
        const auto n = static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(chunk), length - done));
        std::int32_t got = 0;
        // The read is repeated on EINTR and on short reads. A return of 0 means the file ended
        // before dataLength bytes were read.
        while (got < n) {
            const ssize_t r = ::pread(file.fd, buffer_.data() + got, static_cast<std::size_t>(n - got),
                                      static_cast<off_t>(file.header.dataOffset + done + static_cast<std::uint64_t>(got)));
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r < 0) {
                deck_.port.systemMsgBox("importFileBodySubSub:ReadFile failed err=" + std::to_string(errno), vbOKOnly, "");
                return false;
            }
            if (r == 0) {
                deck_.port.systemMsgBox("importFileBodySubSub:ReadFile error size=" + std::to_string(n) +
                                            " retCount=" + std::to_string(got),
                                        vbOKOnly, "");
                return false;
            }
            got += static_cast<std::int32_t>(r);
        }
        // The tape length before this read, so start + at is where each piece lies on the tape.
        const double start = tape.getTapeLength();
        if (!tape.appendBytes(buffer_.data(), n)) {
            return false;
        }
        done += static_cast<std::uint64_t>(n);
        // For example, 262144 of 1048576 bytes done gives 25.
        progress_.setProgress(static_cast<int>(static_cast<double>(done) / static_cast<double>(length) * 100));
        if (!settings.useAutoSongDelimiter) {
            continue;
        }
        for (std::int32_t at = 0; at < n; at += piece) {
            const std::int32_t bytes = std::min(piece, n - at);
            const bool blank = calcLevel(format, settings.blankLevelThreshold, buffer_.data() + at, bytes).blank;
            // The detector returns true only when a new song starts at this piece. That song is
            // named, for example, "Live002".
            if (!detector.updateBlankStateMachineForImport(blank, settings)) {
                continue;
            }
            const int i = markers.insertMarker(MARKER_SONG, start + at, false, true, false);
            if (i < 0) {
                return false;
            }
            markers.setComment(i, name + formatNo3(songCounter++));
        }
    }
    return true;
}

// Places the imported song at src before marker dst; landed is where it is then.
bool WavImport::moveImportedSong(int src, int dst, int& landed)
{
    // The move works through an EditDeck view of the deck. Afterwards the song's delimiter sits at
    // index dst, which is reported as landed.
    EditDeck w = editDeckOf(deck_);
    if (!moveSong(w, src, dst)) {
        return false;
    }
    // The song's audio lies before marker dst's now, so its delimiter sorts there.
    landed = dst;
    return true;
}

}  // namespace tavisto
