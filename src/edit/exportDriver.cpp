#include "edit/exportDriver.h"

#include "base/lib.h"
#include "edit/exportFormats.h"
#include "edit/mp3BitRates.h"
#include "edit/outputFile.h"
#include "edit/parallelEncode.h"
#include "edit/songDelete.h"
#include "edit/songSource.h"
#include "edit/songTags.h"
#include "edit/translateFilename.h"
#include "tape/tape.h"

#include <sys/stat.h>

#include <cerrno>

namespace tavisto {

ExportDriver::ExportDriver(const ExportIo& io, Markers& markers, Undo& undo, DeckState& deck, TapeView& view)
    : io_(io), markers_(markers), undo_(undo), deck_(deck), view_(view)
{
}

void ExportDriver::setSongNo(int i, int n)
{
    if (n > 1) {
        songNo_ = std::to_string(i) + " / " + std::to_string(n);
        songNoYomiage_ = std::to_string(n) + "分の" + std::to_string(i);
    } else {
        songNo_.clear();
        songNoYomiage_.clear();
    }
    io_.progress.setItem(i, n);
}

bool ExportDriver::destinationIsFolder()
{
    const std::string& dest = request_.folder;
    struct stat st {};
    if (dest.empty() || ::stat(dest.c_str(), &st) != 0) {
        io_.port.myMsgBox("指定されたフォルダ " + dest + " が存在しません", vbOKOnly, "");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        io_.port.myMsgBox("指定された名前 " + dest + " はフォルダ名ではありません", vbOKOnly, "");
        return false;
    }
    return true;
}

bool ExportDriver::doExport(const ExportRequest& request, const std::vector<int>& selected, bool automatic)
{
    request_ = request;
    io_.encoder = request.encoder;
    if (!destinationIsFolder()) {
        return false;
    }
    pathsWritten_.clear();
    removeLeftoverTemporaries(request_.folder);
    const ExportFormatInfo& format = exportFormatInfo(request_.format);
    if (!format.write) {
        io_.port.myMsgBox(format.unavailable, vbOKOnly, "");
        return false;
    }
    std::vector<int> songs = chosenSongs(selected, automatic);
    if (songs.empty() && request_.songs == ExportSongs::Selected) {
        io_.port.myMsgBox("曲が一つも選択されていません", vbOKOnly, "");
        return false;
    }
    const bool encoded = request_.format == EXPORT_MP3 || request_.format == EXPORT_WMA ||
                         request_.format == EXPORT_FLAC || request_.format == EXPORT_OPUS;
    if (encoded ? !exportTogether(songs, automatic) : !exportOneByOne(songs, automatic)) {
        return false;
    }
    io_.speech.speakText("全て終了しました");
    return true;
}

std::vector<int> ExportDriver::chosenSongs(const std::vector<int>& selected, bool automatic) const
{
    const Tape& tape = markers_.tape();
    std::vector<int> songs;
    switch (request_.songs) {
    case ExportSongs::Selected:
        return selected;
    case ExportSongs::PlayList:
        for (int i = 0; i < tape.numMarkers; ++i) {
            if (tape.markers[i].kind == MARKER_SONG && tape.markers[i].inPlayList) {
                songs.push_back(i);
            }
        }
        return songs;
    case ExportSongs::All:
        break;
    }
    for (int i = 0; i < tape.numMarkers; ++i) {
        if (tape.markers[i].kind == MARKER_SONG) {
            songs.push_back(i);
        }
    }
    // The song being recorded is left out of an automatic export.
    if (automatic && deck_.isRecording() && !songs.empty()) {
        songs.pop_back();
    }
    return songs;
}

bool ExportDriver::exportOneByOne(std::vector<int> songs, bool automatic)
{
    const int count = static_cast<int>(songs.size());
    for (int i = 0; i < count; ++i) {
        setSongNo(i + 1, count);
        const int before = markers_.tape().numMarkers;
        bool deleted = false;
        if (!exportSong(songs[i], deleted, automatic)) {
            return false;
        }
        // The later songs move up by the entries the deleted one took.
        if (deleted) {
            const int gone = before - markers_.tape().numMarkers;
            for (int k = i + 1; k < count; ++k) {
                songs[k] -= gone;
            }
        }
    }
    return true;
}

bool ExportDriver::exportTogether(const std::vector<int>& songs, bool automatic)
{
    // Every name, question and snapshot first, on this thread, in tape order.
    const int count = static_cast<int>(songs.size());
    std::vector<ExportJob> prepared;
    std::vector<EncodeJob> jobs;
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
        setSongNo(i + 1, count);
        ExportJob job;
        switch (prepareSong(songs[i], automatic, job)) {
        case Prepared::SKIP: continue;
        case Prepared::FAIL: return false;
        case Prepared::WRITE: break;
        }
        EncodeJob e;
        if (!snapshotSong(markers_.tape(), job.start, job.end, e.song)) {
            return false;
        }
        e.path = job.path;
        e.trackNo = job.trackNo;
        e.tags = songTagsAt(markers_.tape(), job.start, job.trackNo);
        jobs.push_back(std::move(e));
        prepared.push_back(job);
        numbers.push_back(i + 1);
    }
    if (!jobs.empty()) {
        if (request_.format == EXPORT_MP3) {
            fitMP3BitRates(io_.encoder, markers_.tape().format.nSamplesPerSec);
        }
        io_.progress.setProgress(0);
        const std::vector<bool> ok = encodeInParallel(
            jobs, request_.format, io_.encoder, io_.progress, io_.port, 0, [&](std::size_t k) {
                setSongNo(numbers[k], count);
                io_.progress.setCaption(prepared[k].path);
                io_.speech.speakProgressText(songNoYomiage_ + " " + prepared[k].path + " に書きこみちゅう");
            });
        jobs.clear();  // the tape may reuse what they read
        bool all = true;
        for (std::size_t k = 0; k < ok.size(); ++k) {
            if (ok[k] && fileWritten) {
                fileWritten(prepared[k].path);
            }
            all = all && ok[k];
        }
        if (!all) {
            return false;
        }
    }
    return deleteWrittenSongs(prepared);
}

bool ExportDriver::deleteWrittenSongs(const std::vector<ExportJob>& exported)
{
    Tape& tape = markers_.tape();
    if (!request_.deleteExported || tape.tapeFileReadOnly || exported.empty()) {
        return true;
    }
    std::vector<int> indexes;
    for (const ExportJob& job : exported) {
        if (job.index < 0 || job.index >= tape.numMarkers || tape.markers[job.index].kind != MARKER_SONG ||
            tape.markers[job.index].pos != job.start) {
            // Endless recording dropped songs meanwhile: this is not the song written.
            io_.port.myMsgBox("テープファイルが変更されたため、書きこんだ曲を削除出来ません。", vbOKOnly, "");
            return false;
        }
        indexes.push_back(job.index);
    }
    for (const ExportJob& job : exported) {
        if (!syncFileAndFolder(job.path)) {
            io_.port.myMsgBox("ファイル" + job.path + " をディスクに書きこめませんでした。曲はテープに残します。(" +
                                  systemErrorText(errno) + ")",
                              vbOKOnly, "");
            return false;
        }
    }
    EditDeck w(io_.tape, markers_, undo_, deck_, view_, io_.port);
    return letSongsGo(w, indexes);
}

bool ExportDriver::exportSong(int index, bool& deleted, bool automatic)
{
    undo_.startPrepareForUndo(false);
    const bool ok = exportSongBody(index, deleted, automatic);
    undo_.endPrepareForUndo(ok);
    return ok;
}

bool ExportDriver::exportSongBody(int index, bool& deleted, bool automatic)
{
    deleted = false;
    ExportJob job;
    switch (prepareSong(index, automatic, job)) {
    case Prepared::SKIP: return true;
    case Prepared::FAIL: return false;
    case Prepared::WRITE: break;
    }
    const ExportFormatInfo& format = exportFormatInfo(request_.format);
    io_.speech.speakProgressText(songNoYomiage_ + " " + job.path + " に書きこみちゅう");
    if (!format.write || !format.write(io_, job.start, job.end, job.path, job.trackNo)) {
        return false;
    }
    if (fileWritten) {
        fileWritten(job.path);
    }
    const int before = markers_.tape().numMarkers;
    if (!deleteWrittenSongs({job})) {
        return false;
    }
    deleted = markers_.tape().numMarkers != before;
    return true;
}

std::string ExportDriver::fileNameFor(int index)
{
    Tape& tape = markers_.tape();
    std::string name = markers_.getComment(index);
    if (!name.empty()) {
        name = translateFilename(name);
    } else {
        name = tape.autoNameLabel + formatNo3(tape.nextAutoNameNumber);
        if (tape.nextAutoNameNumber < 32767) {
            ++tape.nextAutoNameNumber;
        }
        // A label may hold characters file names forbid too.
        name = translateFilename(name);
    }
    // The song keeps the name its file gets; the tape keeps at most 80 bytes
    // of it, so the file takes the name as stored.
    markers_.setComment(index, name);
    name = markers_.getComment(index);
    if (request_.addSongNo) {
        name = formatNo3(tape.markers[index].songNo + 1) + " " + name;
    }
    return name;
}

ExportDriver::Prepared ExportDriver::prepareSong(int index, bool automatic, ExportJob& job)
{
    io_.progress.setProgress(0);
    Tape& tape = markers_.tape();
    if (index < 0 || index >= tape.numMarkers || tape.markers[index].kind != MARKER_SONG) {
        return Prepared::FAIL;
    }
    // The song being recorded is settled before anything else, so neither its
    // name nor an existing file is touched for a file that is not written.
    const int next = tape.markers[index].nextSong;
    const bool last = !(next > index && next < tape.numMarkers);
    if (last && deck_.isRecording()) {
        io_.port.myMsgBox("録音中の曲はWAV/MP3/WMAファイルに変換出来ません。", vbOKOnly, "");
        return Prepared::SKIP;
    }
    job.index = index;
    job.start = tape.markers[index].pos;
    job.end = last ? tape.getTapeLength() : tape.markers[next].pos;
    job.trackNo = std::to_string(tape.markers[index].songNo + 1);

    const std::string& folder = request_.folder;
    const std::string separator = !folder.empty() && folder.back() == '/' ? "" : "/";
    job.path = unwrittenPath(folder + separator + fileNameFor(index), exportFormatInfo(request_.format).extension);
    io_.progress.setCaption(job.path);

    // An existing file is replaced only once the new one is complete (the
    // writers write beside it and rename), so it is never deleted beforehand.
    if (fileExists(job.path) && !automatic) {
        switch (request_.overwrite) {
        case OverwriteRule::Always: break;
        case OverwriteRule::Skip: return Prepared::SKIP;
        case OverwriteRule::Ask: {
            const int answer =
                io_.port.myMsgBox("ファイル" + job.path + " は既に存在します。上書きしていいですか？", vbYesNoCancel, "");
            if (answer == vbNo) {
                return Prepared::SKIP;
            }
            if (answer != vbYes) {
                return Prepared::FAIL;
            }
        }
        }
    }
    pathsWritten_.insert(job.path);
    return Prepared::WRITE;
}

std::string ExportDriver::unwrittenPath(const std::string& stem, const std::string& extension) const
{
    std::string path = stem + extension;
    for (int n = 2; pathsWritten_.count(path) != 0; ++n) {
        path = stem + " (" + std::to_string(n) + ")" + extension;
    }
    return path;
}

bool runExport(ExportDriver& driver, Undo& undo, const ExportRequest& request, const std::vector<int>& selected,
               bool automatic)
{
    undo.startPrepareForUndo(false);
    const bool ok = driver.doExport(request, selected, automatic);
    undo.endPrepareForUndo(ok);
    return ok;
}

}  // namespace tavisto
