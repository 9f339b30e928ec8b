/*
 * Writes one song as an MP3. The PCM is fed to the MP3 encoder, which writes to a hidden file
 * beside the destination; the final file is then built by writing the ID3 tag and copying the
 * encoded frames behind it. The encoder runs in a fixed order: init, configure, feed and process
 * frames, drain, close. Each failure after init closes the encoder, removes the hidden file and
 * reports the step, with the encoder's code put into words by mp3ErrorMeaning.
 */
#include "edit/mp3Export.h"

#include "base/lib.h"
#include "edit/id3Tag.h"
#include "edit/mp3BitRates.h"
#include "edit/outputFile.h"
#include "edit/songChunks.h"
#include "native/mp3Encoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavisto {
namespace {

const char* const kProgramTitle = "Tavisto";

}  // namespace

std::string mp3ErrorMeaning(std::int32_t code)
{
    // A negative code means the encoder library itself is missing, not that it reported an error.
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

namespace {

// Sets every option of an initialised encoder that writes to encoded.
bool configureEncoder(const WaveFormat& f, const EncoderOptions& options, const std::string& encoded,
                      MessagePort& port)
{
    struct Step {
        std::int32_t code;
        intptr_t p1;
        intptr_t p2;
        const char* text;
        bool wanted;
    };
    // The steps run in this order and stop at the first failure, whose text names it. Only the VBR
    // step can be left out, when VBR is off; the VBR bit-rate range is always set, and a mono tape
    // always gets output mode 0.
    const Step steps[] = {
        {MP3_CONFIG_OUTPUT_FILE, 0, reinterpret_cast<intptr_t>(encoded.c_str()), "set output file failed", true},
        {MP3_CONFIG_BIT_RATE, options.mp3BitRate, 0, "set bit rate failed", true},
        {MP3_CONFIG_OUTPUT_MODE, f.nChannels > 1 ? options.mp3OutputMode : 0, 0, "set output mode failed", true},
        {MP3_CONFIG_EMPHASIS, options.mp3PreEmphasis, 0, "set pre emphasis failed", true},
        {MP3_CONFIG_USE_PSY, options.mp3UsePsy ? -1 : 0, 0, "set use psy failed", true},
        {MP3_CONFIG_VBR, options.mp3VBR, 0, "set VBR failed", options.mp3UseVBR},
        {MP3_CONFIG_VBR_BIT_RATES, options.mp3BitRateVBRMin, options.mp3BitRateVBRMax, "set VBR bitrate failed",
         true},
    };
    for (const Step& s : steps) {
        if (!s.wanted) {
            continue;
        }
        const std::int32_t r = MP3SetConfigure(s.code, s.p1, s.p2);
        if (r != MP3_OK) {
            showMP3Error(port, s.text, r);
            return false;
        }
    }
    // This is called once every option is set; any code but MP3_OK ends the export with its
    // message.
    const std::int32_t r = MP3DetectConfigure();
    if (r != MP3_OK) {
        showMP3Error(port, "DetectConfigure failed", r);
        return false;
    }
    return true;
}

// Feeds the song to the encoder and encodes its last frames.
bool encodeSong(const SongSource& song, ProgressPort& progress, MessagePort& port)
{
    // The ring takes what it has room for; each refusal encodes one frame,
    // which frees a frame's worth.
    std::int32_t frameResult = MP3_OK;
    // appendDataToEncoder returns how many bytes it took, and the rest is offered again after each
    // frame. frameResult keeps the failing frame's code so the SINK_FAILED case below can report
    // it.
    auto encode = [&frameResult](const std::uint8_t* data, std::size_t n) {
        std::size_t offered = 0;
        while (offered < n) {
            offered += static_cast<std::size_t>(
                appendDataToEncoder(data + offered, static_cast<std::int32_t>(n - offered)));
            if (offered < n) {
                frameResult = MP3ProcessFrame();
                if (frameResult != MP3_OK) {
                    return false;
                }
            }
        }
        return true;
    };
    // Other results end the song here without a further message.
    switch (feedSong(song, progress, port, "writeMP3File", encode)) {
    case ChunkResult::DONE:
        break;
    case ChunkResult::SINK_FAILED:
        showMP3Error(port, "processFrame failed", frameResult);
        return false;
    default:
        return false;
    }
    std::int32_t r = MP3_OK;
    // After the input, frames are processed until the encoder stops returning MP3_OK; only
    // MP3_END_OF_INPUT counts as every frame written.
    do {
        r = MP3ProcessFrame();
    } while (r == MP3_OK);
    if (r != MP3_END_OF_INPUT) {
        // A file without its last frames is no export.
        showMP3Error(port, "final ProcessFrame failed", r);
        return false;
    }
    return true;
}

}  // namespace

bool writeMP3File(const SongSource& song, const std::string& path, const std::string& track,
                  const EncoderOptions& options, ProgressPort& progress, MessagePort& port)
{
    const WaveFormat& f = song.format;
    // The encoder takes PCM only; ADPCM would reach it as 4-bit samples.
    if (f.wFormatTag != WAVE_FORMAT_PCM) {
        port.myMsgBox("MP3ファイルは、PCM形式で録音したテープからだけ作れます。", vbOKOnly, "");
        return false;
    }
    std::int32_t r = MP3InitEncoder(f.wBitsPerSample, f.nSamplesPerSec, f.nChannels);
    if (r != MP3_OK) {
        // The encoder is closed even when its init fails.
        MP3CloseEncoder();
        showMP3Error(port, "InitEncoder failed", r);
        return false;
    }
    // The encoder writes a hidden file; the tagged copy takes the name.
    const std::string encoded = temporaryBeside(path);
    if (!configureEncoder(f, options, encoded, port) || !encodeSong(song, progress, port)) {
        MP3CloseEncoder();
        ::unlink(encoded.c_str());
        return false;
    }
    r = MP3CloseEncoder();
    if (r != MP3_OK) {
        ::unlink(encoded.c_str());
        showMP3Error(port, "CloseEncoder failed", r);
        return false;
    }
    const bool tagged = writeTaggedMP3(encoded, path, track, port);
    ::unlink(encoded.c_str());
    return tagged;
}

bool writeMP3File(ExportIo& io, double start, double end, const std::string& path, const std::string& track)
{
    SongSource song;
    if (!snapshotSong(io.tape, start, end, song)) {
        return false;
    }
    // Fitting changes io.encoder itself, so the rates the tape allows stay in io after the call: a
    // 320 kbps wish on a 22050 Hz tape becomes 160.
    fitMP3BitRates(io.encoder, song.format.nSamplesPerSec);
    return writeMP3File(song, path, track, io.encoder, io.progress, io.port);
}

bool addTrackNumber(const std::string& path, const std::string& track, MessagePort& port)
{
    // path serves as both the source of the encoded frames and the tagged result.
    return writeTaggedMP3(path, path, track, port);
}

bool writeTaggedMP3(const std::string& encoded, const std::string& path, const std::string& track,
                    MessagePort& port)
{
    // Each failure shows its message in the system message box and returns false in one step.
    auto say = [&port](const std::string& text) {
        port.systemMsgBox(text, vbOKOnly, kProgramTitle);
        return false;
    };
    const std::string tag = buildId3Tag(track, mp3TitleFromPath(path));
    OutputFile out;
    if (!out.create(path)) {
        return say("ファイル " + path + " が開けません。\r\n(" + std::string(std::strerror(errno)) + ")");
    }
    if (!out.write(tag.data(), tag.size())) {
        return say("addTrackNumber:WriteFile failed err=" + systemErrorText(errno));
    }
    const int in = ::open(encoded.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return say("addTrackNumber:CreateFile (read)に失敗。GetLastError() = " + systemErrorText(errno));
    }
    // The kernel copies the frames behind the tag: no trip through a buffer.
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        // errno is read before close, which could change it.
        const int e = errno;
        ::close(in);
        return say("addTrackNumber:ReadFile failed err=" + systemErrorText(e));
    }
    bool inputFailed = false;
    if (!out.copyFrom(in, 0, static_cast<std::size_t>(st.st_size), inputFailed)) {
        const int e = errno;
        ::close(in);
        // copyFrom tells whether the read or the write side failed, and the message names that
        // side.
        const char* step = inputFailed ? "addTrackNumber:ReadFile failed err=" : "addTrackNumber:WriteFile failed err=";
        return say(step + systemErrorText(e));
    }
    ::close(in);
    if (!out.commit()) {
        return say("addTrackNumber:WriteFile failed err=" + systemErrorText(errno));
    }
    return true;
}

}  // namespace tavisto
