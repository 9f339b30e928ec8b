#include "edit/mp3Export.h"

#include "base/lib.h"
#include "edit/id3Tag.h"
#include "edit/mp3BitRates.h"
#include "edit/songChunks.h"
#include "native/mp3Encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace tavisto {
namespace {

const char* const kProgramTitle = "Tavisto";

// Closes the descriptor when the scope ends.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool writeAll(int fd, const char* data, std::size_t n, ssize_t& last)
{
    std::size_t done = 0;
    while (done < n) {
        last = ::write(fd, data + done, n - done);
        if (last < 0 && errno == EINTR) {
            continue;
        }
        if (last <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(last);
    }
    return true;
}

}  // namespace

std::string mp3ErrorMeaning(std::int32_t code)
{
    if (code < 0) {
        return "MP3エンコーダ(libmp3lame)が見つかりません。";
    }
    switch (code) {
    case 2: return "Aborted";
    case 10: return "Internal error";
    case 11: return "Parameter error";
    case 12: return "NO FPU";
    case 13: return "Input file not found";
    case 14: return "Output file not found";
    case 15: return "Incorrect frequency";
    case 16: return "Incorrect output bit rate";
    case 17: return "Incorrect wave type";
    case 18: return "Can not seek";
    case 19: return "Bit rate error";
    case 20: return "Bad mode layer";
    case 21: return "No memory";
    case 22: return "Can not set scope";
    case 23: return "Can not create thread";
    case 24: return "Write error";
    default: return "Unknown error";
    }
}

void showMP3Error(MessagePort& port, const std::string& step, std::int32_t code)
{
    port.myMsgBox("MP3 error: " + step + ": " + mp3ErrorMeaning(code), vbOKOnly, "");
}

bool writeMP3File(const SongExtents& song, const std::string& path, const std::string& track,
                  const Settings& mp3, ProgressPort& progress, MessagePort& port)
{
    const WaveFormat& f = song.format;
    std::int32_t r = MP3InitEncoder(f.wBitsPerSample, f.nSamplesPerSec, f.nChannels);
    if (r != MP3_OK) {
        MP3CloseEncoder();
        showMP3Error(port, "InitEncoder failed", r);
        return false;
    }
    struct Step {
        std::int32_t code;
        intptr_t p1;
        intptr_t p2;
        const char* text;
        bool wanted;
    };
    const Step steps[] = {
        {MP3_CONFIG_OUTPUT_FILE, 0, reinterpret_cast<intptr_t>(path.c_str()), "set output file failed", true},
        {MP3_CONFIG_BIT_RATE, mp3.mp3BitRate, 0, "set bit rate failed", true},
        {MP3_CONFIG_OUTPUT_MODE, f.nChannels > 1 ? mp3.mp3OutputMode : 0, 0, "set output mode failed", true},
        {MP3_CONFIG_EMPHASIS, mp3.mp3PreEmphasis, 0, "set pre emphasis failed", true},
        {MP3_CONFIG_USE_PSY, mp3.mp3UsePsy ? -1 : 0, 0, "set use psy failed", true},
        {MP3_CONFIG_VBR, mp3.mp3VBR, 0, "set VBR failed", mp3.mp3UseVBR},
        {MP3_CONFIG_VBR_BIT_RATES, mp3.mp3BitRateVBRMin, mp3.mp3BitRateVBRMax, "set VBR bitrate failed", true},
    };
    for (const Step& s : steps) {
        if (!s.wanted) {
            continue;
        }
        r = MP3SetConfigure(s.code, s.p1, s.p2);
        if (r != MP3_OK) {
            MP3CloseEncoder();
            showMP3Error(port, s.text, r);
            return false;
        }
    }
    r = MP3DetectConfigure();
    if (r != MP3_OK) {
        MP3CloseEncoder();
        showMP3Error(port, "DetectConfigure failed", r);
        return false;
    }

    SongReader reader(song);
    if (!reader.open()) {
        const std::string why = systemErrorText(errno);
        MP3CloseEncoder();
        port.myMsgBox("ファイル" + song.tapePath + "が開けません " + why, vbOKOnly, "");
        return false;
    }
    // The ring takes what it has room for; each refusal encodes one frame,
    // which frees a frame's worth.
    std::int32_t frameResult = MP3_OK;
    auto encode = [&frameResult](const unsigned char* data, std::int32_t n) {
        std::int32_t offered = 0;
        while (offered < n) {
            const std::int32_t taken = appendDataToEncoder(data + offered, n - offered);
            offered += taken;
            if (offered < n) {
                frameResult = MP3ProcessFrame();
                if (frameResult != MP3_OK) {
                    return false;
                }
            }
        }
        return true;
    };
    std::int32_t got = 0;
    switch (copySongInChunks(reader, song, progress, encode, got)) {
    case ChunkResult::DONE:
        break;
    case ChunkResult::CANCELLED:
        MP3CloseEncoder();
        ::unlink(path.c_str());
        port.myMsgBox("中断されました", vbOKOnly, "");
        return false;
    case ChunkResult::SHORT_READ:
        MP3CloseEncoder();
        port.myMsgBox("writeMP3File: readFromFile Error.retCount = " + std::to_string(got), vbOKOnly, "");
        return false;
    case ChunkResult::SINK_FAILED:
        MP3CloseEncoder();
        showMP3Error(port, "processFrame failed", frameResult);
        return false;
    }
    do {
        r = MP3ProcessFrame();
    } while (r == MP3_OK);
    if (r != MP3_END_OF_INPUT) {
        // A file without its last frames is no export.
        MP3CloseEncoder();
        showMP3Error(port, "final ProcessFrame failed", r);
        return false;
    }
    r = MP3CloseEncoder();
    if (r != MP3_OK) {
        showMP3Error(port, "CloseEncoder failed", r);
        return false;
    }
    return addTrackNumber(path, track, port);
}

bool writeMP3File(Tape& tape, double start, double end, const std::string& path, const std::string& track,
                  Settings& settings, ProgressPort& progress, MessagePort& port)
{
    SongExtents song;
    if (!snapshotSong(tape, start, end, song)) {
        return false;
    }
    fitMP3BitRates(settings, song.format.nSamplesPerSec);
    return writeMP3File(song, path, track, settings, progress, port);
}

bool addTrackNumber(const std::string& path, const std::string& track, MessagePort& port)
{
    const std::string tag = buildId3Tag(track, mp3TitleFromPath(path));
    const std::string tmp = path + ".tavistoTmp";
    auto say = [&port](const std::string& text) { port.systemMsgBox(text, vbOKOnly, kProgramTitle); };
    auto fail = [&tmp](Fd& a, Fd& b) {
        ::close(a.fd);
        ::close(b.fd);
        a.fd = b.fd = -1;
        ::unlink(tmp.c_str());
        return false;
    };
    Fd out;
    Fd in;
    out.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out.fd < 0) {
        say("ファイル " + tmp + " が開けません。\r\n(" + systemErrorText(errno) + ")");
        return false;
    }
    ssize_t last = 0;
    if (!writeAll(out.fd, tag.data(), tag.size(), last)) {
        say("addTrackNumber:WriteFile failed err=" + systemErrorText(errno));
        return fail(out, in);
    }
    in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        say("addTrackNumber:CreateFile (read)に失敗。GetLastError() = " + systemErrorText(errno));
        return fail(out, in);
    }
    std::vector<char> buffer(static_cast<std::size_t>(kTransferBufferBytes));
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            say("addTrackNumber:ReadFile failed err=" + systemErrorText(errno));
            return fail(out, in);
        }
        if (n == 0) {
            break;
        }
        if (!writeAll(out.fd, buffer.data(), static_cast<std::size_t>(n), last)) {
            const int e = errno;
            if (last < 0) {
                say("addTrackNumber:WriteFile failed err=" + systemErrorText(e));
            } else {
                say("addTrackNumber:WriteFile error size=" + std::to_string(n) + " retCount=" + std::to_string(last) +
                    " GetLastError=" + systemErrorText(e));
            }
            return fail(out, in);
        }
    }
    if (::fsync(out.fd) != 0 || ::close(out.fd) != 0) {
        out.fd = -1;
        say("addTrackNumber:WriteFile failed err=" + systemErrorText(errno));
        return fail(out, in);
    }
    out.fd = -1;
    // The tagged copy replaces the MP3 in one step: there is never a moment
    // without a whole file under the name.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        say("addTrackNumber:MoveFile failed err=" + systemErrorText(errno));
        return fail(out, in);
    }
    return true;
}

}  // namespace tavisto
