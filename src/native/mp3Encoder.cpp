/*
 * Encodes PCM audio to an MP3 file through LAME, which is loaded at run time with dlopen. Each
 * thread has its own encoder. The caller pushes raw samples into a byte ring with
 * appendDataToEncoder, and MP3ProcessFrame pulls one LAME frame's worth through readFromRing,
 * encodes it and writes it to the file. The call order is MP3InitEncoder, then MP3SetConfigure as
 * often as needed, then MP3DetectConfigure (which opens LAME and the file), then MP3ProcessFrame
 * until it reports the end, then MP3CloseEncoder. Settings are refused before MP3InitEncoder has
 * run and once MP3DetectConfigure has succeeded.
 */
#include "native/mp3Encoder.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// LAME's interface, declared here so the library is needed only at run time.
struct LameFlags;
using LameInit = LameFlags* (*)();
using LameSetInt = int (*)(LameFlags*, int);
using LameSetVoid = void (*)(LameFlags*, int);
using LameInitParams = int (*)(LameFlags*);
using LameGetFrameSize = int (*)(const LameFlags*);
using LameEncodeBuffer = int (*)(LameFlags*, const short*, const short*, int, unsigned char*, int);
using LameEncodeInterleaved = int (*)(LameFlags*, short*, int, unsigned char*, int);
using LameFlush = int (*)(LameFlags*, unsigned char*, int);
using LameTagFrame = std::size_t (*)(const LameFlags*, unsigned char*, std::size_t);
using LameClose = int (*)(LameFlags*);

// Values passed straight to lame_set_mode; MP3DetectConfigure maps the output mode 0..3 onto them.
enum { LAME_STEREO = 0, LAME_JOINT_STEREO = 1, LAME_MONO = 3 };
enum { LAME_VBR_OFF = 0, LAME_VBR_MTRH = 4 };

// Function pointers into the loaded library; a null handle means nothing is loaded, and
// MP3SetConfigure and MP3DetectConfigure use that as the "not initialised" test.
struct Lame {
    void* handle = nullptr;
    LameInit init = nullptr;
    LameSetInt setNumChannels = nullptr;
    LameSetInt setInSampleRate = nullptr;
    LameSetInt setOutSampleRate = nullptr;
    LameSetInt setBitRate = nullptr;
    LameSetInt setMode = nullptr;
    LameSetInt setForceMs = nullptr;
    LameSetInt setEmphasis = nullptr;
    LameSetInt setQuality = nullptr;
    LameSetInt setVbr = nullptr;
    LameSetInt setVbrQuality = nullptr;
    LameSetInt setVbrMin = nullptr;
    LameSetInt setVbrMax = nullptr;
    LameSetInt setWriteVbrTag = nullptr;
    LameSetVoid setId3Automatic = nullptr;
    LameInitParams initParams = nullptr;
    LameGetFrameSize frameSize = nullptr;
    LameEncodeBuffer encode = nullptr;
    LameEncodeInterleaved encodeInterleaved = nullptr;
    LameFlush flush = nullptr;
    LameTagFrame tagFrame = nullptr;
    LameClose close = nullptr;
};

template <typename F>
bool bind(void* handle, const char* name, F& f)
{
    // A missing symbol leaves f null, so the caller's && chain stops at the first absent routine.
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
}

// Loads LAME and finds every routine used; false (nothing kept) otherwise.
bool loadLame(Lame& lame)
{
    // A non-empty TAVISTO_LAME_LIBRARY names another library file; an empty value falls back to
    // the default soname.
    const char* override = std::getenv("TAVISTO_LAME_LIBRARY");
    void* handle = dlopen(override && *override ? override : "libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return false;
    }
    // Pointers are gathered in a local copy, so the caller's Lame is only overwritten once every
    // symbol was found.
    Lame l;
    l.handle = handle;
    const bool all = bind(handle, "lame_init", l.init) && bind(handle, "lame_set_num_channels", l.setNumChannels) &&
                     bind(handle, "lame_set_in_samplerate", l.setInSampleRate) &&
                     bind(handle, "lame_set_out_samplerate", l.setOutSampleRate) &&
                     bind(handle, "lame_set_brate", l.setBitRate) && bind(handle, "lame_set_mode", l.setMode) &&
                     bind(handle, "lame_set_force_ms", l.setForceMs) &&
                     bind(handle, "lame_set_emphasis", l.setEmphasis) &&
                     bind(handle, "lame_set_quality", l.setQuality) && bind(handle, "lame_set_VBR", l.setVbr) &&
                     bind(handle, "lame_set_VBR_q", l.setVbrQuality) &&
                     bind(handle, "lame_set_VBR_min_bitrate_kbps", l.setVbrMin) &&
                     bind(handle, "lame_set_VBR_max_bitrate_kbps", l.setVbrMax) &&
                     bind(handle, "lame_set_bWriteVbrTag", l.setWriteVbrTag) &&
                     bind(handle, "lame_set_write_id3tag_automatic", l.setId3Automatic) &&
                     bind(handle, "lame_init_params", l.initParams) &&
                     bind(handle, "lame_get_framesize", l.frameSize) &&
                     bind(handle, "lame_encode_buffer", l.encode) &&
                     bind(handle, "lame_encode_buffer_interleaved", l.encodeInterleaved) &&
                     bind(handle, "lame_encode_flush", l.flush) &&
                     bind(handle, "lame_get_lametag_frame", l.tagFrame) && bind(handle, "lame_close", l.close);
    if (!all) {
        dlclose(handle);
        return false;
    }
    lame = l;
    return true;
}

// Size of the input ring in bytes. appendDataToEncoder keeps one byte free, so at most 10239 bytes
// wait at once; that is two 4608-byte stereo 16-bit blocks of 1152 samples.
constexpr std::uint32_t kRingSize = 10240;

// Declared ahead because Encoder's default input record names it before its definition.
int32_t readFromRing(void* dest, uint32_t count);

// One encoder: the ring the caller fills, the settings gathered by
// MP3SetConfigure, and LAME's state once MP3DetectConfigure ran.
struct Encoder {
    // Circular buffer: writeIndex is where appendDataToEncoder puts bytes, readIndex is where
    // readFromRing takes them, and fill is the byte count between them.
    std::array<unsigned char, kRingSize> ring{};
    std::uint32_t writeIndex = 0;
    std::uint32_t readIndex = 0;
    std::uint32_t fill = 0;
    bool endFlag = false;
    // The reader here is readFromRing; MP3SetConfigure copies only format fields from a caller's
    // record, so frames always come from this ring.
    MP3InputRecord input{readFromRing, -1, 16, 44100, 2};

    Lame lame;
    bool inputSet = false;
    std::string outputPath;
    int32_t outputMode = 2;
    int32_t bitRate = 128;
    bool usePsy = false;
    int32_t emphasis = 0;
    bool vbr = false;
    int32_t vbrQuality = 0;
    int32_t vbrMin = 32;
    int32_t vbrMax = 128;

    LameFlags* flags = nullptr;
    std::FILE* out = nullptr;
    bool ended = false;
    bool writeFailed = false;
    std::vector<unsigned char> frameBytes;
    std::vector<short> samples;
    std::vector<unsigned char> mp3;
};

// thread_local gives each thread its own encoder, so every call, including the reader callback,
// must come from the thread that appended the data.
thread_local Encoder encoder;

// The reader callback: the last block is padded with silence up to the count
// asked for, and the call after it reports the end.
int32_t readFromRing(void* dest, uint32_t count)
{
    Encoder& e = encoder;
    if (e.endFlag) {
        return 1;
    }
    if (count >= kRingSize) {
        return 1;  // never asked for by the encoder; a ring cannot hold it
    }
    // A ring holding no more than one block ends the stream, even when it holds exactly one block.
    // The caller must therefore keep more than a block buffered until the real end, or the file
    // stops early.
    if (e.fill <= count) {
        // Silence is the unsigned midpoint for 8-bit samples and zero for signed 16-bit ones.
        const unsigned char silence = e.input.bitsPerSample == 8 ? 0x80 : 0x00;
        while (e.fill < count) {
            e.ring[e.writeIndex] = silence;
            e.writeIndex = (e.writeIndex + 1) % kRingSize;
            ++e.fill;
        }
        e.endFlag = true;
    }
    auto* out = static_cast<unsigned char*>(dest);
    // The copy may wrap. For example, readIndex 9000 with count 4608 copies 1240 bytes from the
    // tail and 3368 from the start, and readIndex becomes 3368.
    const std::uint32_t first = count < kRingSize - e.readIndex ? count : kRingSize - e.readIndex;
    std::memcpy(out, e.ring.data() + e.readIndex, first);
    std::memcpy(out + first, e.ring.data(), count - first);
    e.readIndex = (e.readIndex + count) % kRingSize;
    e.fill -= count;
    return 0;
}

void releaseLame(Encoder& e)
{
    if (e.flags) {
        // lame_close must come before dlclose, while the routine is still mapped.
        e.lame.close(e.flags);
        e.flags = nullptr;
    }
    if (e.lame.handle) {
        dlclose(e.lame.handle);
        // Clearing the pointers makes a later call see the encoder as uninitialised.
        e.lame = Lame{};
    }
}

// The sampling rates that MPEG-1, 2 and 2.5 Layer III define; anything else is refused as
// MP3_BAD_FREQUENCY.
bool validMpegRate(int32_t rate)
{
    static const int32_t rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (int32_t r : rates) {
        if (r == rate) {
            return true;
        }
    }
    return false;
}

bool writeOut(Encoder& e, const unsigned char* bytes, int n)
{
    if (n > 0 && std::fwrite(bytes, 1, static_cast<std::size_t>(n), e.out) != static_cast<std::size_t>(n)) {
        // The failure is sticky: every later write reports it, and MP3CloseEncoder returns
        // MP3_WRITE_ERROR.
        e.writeFailed = true;
    }
    return !e.writeFailed;
}

// Flushes LAME and puts its Info/Xing frame over the frame it kept free at the
// start, so players know the exact length and the encoder's delay.
int32_t finishStream(Encoder& e)
{
    // Set first, so later MP3ProcessFrame calls return MP3_END_OF_INPUT even when this flush or
    // tag write fails.
    e.ended = true;
    const int n = e.lame.flush(e.flags, e.mp3.data(), static_cast<int>(e.mp3.size()));
    if (n < 0) {
        return MP3_INTERNAL_ERROR;
    }
    if (!writeOut(e, e.mp3.data(), n)) {
        return MP3_WRITE_ERROR;
    }
    const std::size_t tag = e.lame.tagFrame(e.flags, e.mp3.data(), e.mp3.size());
    // The tag frame overwrites the start of the file, where LAME left room because
    // MP3DetectConfigure set bWriteVbrTag. The stream then seeks back to the end.
    if (tag > 0 && tag <= e.mp3.size()) {
        if (std::fseek(e.out, 0, SEEK_SET) != 0 || !writeOut(e, e.mp3.data(), static_cast<int>(tag)) ||
            std::fseek(e.out, 0, SEEK_END) != 0) {
            return MP3_WRITE_ERROR;
        }
    }
    return MP3_END_OF_INPUT;
}

}  // namespace

int32_t MP3InitEncoder(int32_t bitsPerSample, int32_t samplesPerSec, int32_t channels)
{
    Encoder& e = encoder;
    // This also unloads LAME, so the library is loaded again below.
    MP3CloseEncoder();  // a file left open by a caller that never closed
    e.writeIndex = e.readIndex = e.fill = 0;
    e.endFlag = false;
    e.inputSet = false;
    e.outputPath.clear();
    e.outputMode = 2;
    e.bitRate = 128;
    e.usePsy = false;
    e.emphasis = 0;
    e.vbr = false;
    e.vbrQuality = 0;
    e.vbrMin = 32;
    e.vbrMax = 128;
    e.ended = false;
    e.writeFailed = false;
    if (!loadLame(e.lame)) {
        return MP3_LIBRARY_MISSING;
    }
    e.input.size = -1;
    e.input.bitsPerSample = bitsPerSample;
    e.input.samplesPerSec = samplesPerSec;
    e.input.channels = channels;
    // The initial format goes through the same checks as a caller's MP3_CONFIG_INPUT, so bad
    // sizes, channel counts or rates are refused here.
    const int32_t r = MP3SetConfigure(MP3_CONFIG_INPUT, 2, reinterpret_cast<intptr_t>(&e.input));
    if (r != MP3_OK) {
        return r;
    }
    MP3SetConfigure(MP3_CONFIG_USE_PSY, 0, 0);
    return MP3_OK;
}

int32_t MP3SetConfigure(int32_t code, intptr_t param1, intptr_t param2)
{
    Encoder& e = encoder;
    if (!e.lame.handle || e.flags) {
        return MP3_INTERNAL_ERROR;  // not initialised, or already running
    }
    // The switch rejects out-of-range values before storing anything, so one bad call leaves the
    // earlier setting in place.
    const auto p1 = static_cast<int32_t>(param1);
    switch (code) {
    case MP3_CONFIG_INPUT: {
        const auto* record = reinterpret_cast<const MP3InputRecord*>(param2);
        // Parameter 1 must be 2 alongside a non-null record pointer.
        if (p1 != 2 || !record) {
            return MP3_PARAMETER_ERROR;
        }
        if ((record->bitsPerSample != 8 && record->bitsPerSample != 16) ||
            (record->channels != 1 && record->channels != 2)) {
            return MP3_BAD_WAVE_TYPE;
        }
        if (!validMpegRate(record->samplesPerSec)) {
            return MP3_BAD_FREQUENCY;
        }
        e.input.bitsPerSample = record->bitsPerSample;
        e.input.samplesPerSec = record->samplesPerSec;
        e.input.channels = record->channels;
        e.inputSet = true;
        return MP3_OK;
    }
    case MP3_CONFIG_OUTPUT_FILE: {
        const auto* path = reinterpret_cast<const char*>(param2);
        if (!path || !*path) {
            return MP3_PARAMETER_ERROR;
        }
        e.outputPath = path;
        return MP3_OK;
    }
    case MP3_CONFIG_OUTPUT_MODE:
        if (p1 < 0 || p1 > 3) {
            return MP3_PARAMETER_ERROR;
        }
        e.outputMode = p1;
        return MP3_OK;
    case MP3_CONFIG_BIT_RATE:
        if (p1 < 8 || p1 > 320) {
            return MP3_BAD_OUTPUT_BIT_RATE;
        }
        e.bitRate = p1;
        return MP3_OK;
    case MP3_CONFIG_USE_PSY:
        e.usePsy = p1 != 0;
        return MP3_OK;
    case MP3_CONFIG_EMPHASIS:
        if (p1 != 0 && p1 != 1 && p1 != 3) {
            return MP3_PARAMETER_ERROR;
        }
        e.emphasis = p1;
        return MP3_OK;
    case MP3_CONFIG_VBR:
        if (p1 < 0 || p1 > 9) {
            return MP3_PARAMETER_ERROR;
        }
        // Any accepted quality 0..9 turns VBR on; nothing here turns it off again except
        // MP3InitEncoder.
        e.vbr = true;
        e.vbrQuality = p1;
        return MP3_OK;
    case MP3_CONFIG_VBR_BIT_RATES: {
        const auto p2 = static_cast<int32_t>(param2);
        // Only the lower bound of the minimum and the upper bound of the maximum are checked, plus
        // their order; for example, 64 and 32 fails.
        if (p1 < 8 || p2 > 320 || p1 > p2) {
            return MP3_BAD_OUTPUT_BIT_RATE;
        }
        e.vbrMin = p1;
        e.vbrMax = p2;
        return MP3_OK;
    }
    default:
        return MP3_PARAMETER_ERROR;
    }
}

int32_t MP3GetConfigure(int32_t code, int32_t* value)
{
    const Encoder& e = encoder;
    if (!value) {
        return MP3_PARAMETER_ERROR;
    }
    switch (code) {
    case MP3_CONFIG_OUTPUT_MODE: *value = e.outputMode; return MP3_OK;
    case MP3_CONFIG_BIT_RATE: *value = e.bitRate; return MP3_OK;
    case MP3_CONFIG_USE_PSY: *value = e.usePsy ? 1 : 0; return MP3_OK;
    case MP3_CONFIG_EMPHASIS: *value = e.emphasis; return MP3_OK;
    // The value is -1 while VBR is off, otherwise the quality given to MP3_CONFIG_VBR.
    case MP3_CONFIG_VBR: *value = e.vbr ? e.vbrQuality : -1; return MP3_OK;
    default: return MP3_PARAMETER_ERROR;
    }
}

int32_t MP3DetectConfigure(void)
{
    Encoder& e = encoder;
    if (!e.lame.handle || e.flags || !e.inputSet) {
        return MP3_INTERNAL_ERROR;
    }
    if (e.outputPath.empty()) {
        return MP3_OUTPUT_NOT_FOUND;
    }
    const Lame& l = e.lame;
    e.flags = l.init();
    if (!e.flags) {
        return MP3_NO_MEMORY;
    }
    // Mono input, or output mode 0, gives a mono file. Otherwise mode 1 is plain stereo, 2 is
    // joint stereo, and 3 is joint stereo with mid/side forced.
    const bool mono = e.input.channels == 1 || e.outputMode == 0;
    l.setNumChannels(e.flags, e.input.channels);
    l.setInSampleRate(e.flags, e.input.samplesPerSec);
    // The file keeps the tape's rate: LAME would otherwise pick a lower one
    // for low bit rates.
    l.setOutSampleRate(e.flags, e.input.samplesPerSec);
    l.setMode(e.flags, mono ? LAME_MONO : e.outputMode == 1 ? LAME_STEREO : LAME_JOINT_STEREO);
    if (!mono && e.outputMode == 3) {
        l.setForceMs(e.flags, 1);
    }
    l.setEmphasis(e.flags, e.emphasis);
    // Without the model LAME runs its fast path (no noise shaping).
    l.setQuality(e.flags, e.usePsy ? 2 : 7);
    l.setId3Automatic(e.flags, 0);
    l.setWriteVbrTag(e.flags, 1);
    if (e.vbr) {
        l.setVbr(e.flags, LAME_VBR_MTRH);
        l.setVbrQuality(e.flags, e.vbrQuality);
        l.setVbrMin(e.flags, e.vbrMin);
        l.setVbrMax(e.flags, e.vbrMax);
    } else {
        l.setVbr(e.flags, LAME_VBR_OFF);
        l.setBitRate(e.flags, e.bitRate);
    }
    // On failure the LAME state is closed, so flags stays null and settings can be changed and
    // tried again.
    if (l.initParams(e.flags) < 0) {
        l.close(e.flags);
        e.flags = nullptr;
        return MP3_PARAMETER_ERROR;
    }
    e.out = std::fopen(e.outputPath.c_str(), "wb");
    if (!e.out) {
        l.close(e.flags);
        e.flags = nullptr;
        return MP3_OUTPUT_NOT_FOUND;
    }
    // Buffers are sized from LAME's frame. For a frame of 1152 samples in stereo 16-bit, that is
    // 4608 input bytes, 2304 shorts and 1152*5/4+7200 = 8640 output bytes.
    const int frame = l.frameSize(e.flags);
    const int bytesPerFrame = frame * e.input.channels * (e.input.bitsPerSample / 8);
    e.frameBytes.assign(static_cast<std::size_t>(bytesPerFrame), 0);
    e.samples.assign(static_cast<std::size_t>(frame * e.input.channels), 0);
    e.mp3.assign(static_cast<std::size_t>(frame * 5 / 4 + 7200), 0);  // LAME's worst case
    return MP3_OK;
}

int32_t MP3ProcessFrame(void)
{
    Encoder& e = encoder;
    if (!e.flags || !e.out) {
        return MP3_INTERNAL_ERROR;
    }
    if (e.ended) {
        return MP3_END_OF_INPUT;
    }
    // A non-zero reader result means no more input. The flush happens on the next call after the
    // padded last block, not in the same call.
    if (e.input.reader(e.frameBytes.data(), static_cast<uint32_t>(e.frameBytes.size())) != 0) {
        return finishStream(e);
    }
    const std::size_t values = e.samples.size();
    if (e.input.bitsPerSample == 16) {
        // 16-bit input is taken as native-order shorts.
        std::memcpy(e.samples.data(), e.frameBytes.data(), values * 2);
    } else {
        for (std::size_t i = 0; i < values; ++i) {
            // Unsigned 8-bit samples are centred and scaled: 0x80 gives 0, 0x00 gives -32768, and
            // 0xFF gives 32512.
            e.samples[i] = static_cast<short>((e.frameBytes[i] - 128) * 256);
        }
    }
    const int frames = static_cast<int>(values) / e.input.channels;
    // Two channels go through the interleaved encoder; one channel passes the same buffer as both
    // left and right.
    const int n = e.input.channels == 2
                      ? e.lame.encodeInterleaved(e.flags, e.samples.data(), frames, e.mp3.data(),
                                                 static_cast<int>(e.mp3.size()))
                      : e.lame.encode(e.flags, e.samples.data(), e.samples.data(), frames, e.mp3.data(),
                                      static_cast<int>(e.mp3.size()));
    if (n < 0) {
        // -2 is mapped to MP3_NO_MEMORY; any other negative result is MP3_INTERNAL_ERROR.
        return n == -2 ? MP3_NO_MEMORY : MP3_INTERNAL_ERROR;
    }
    return writeOut(e, e.mp3.data(), n) ? MP3_OK : MP3_WRITE_ERROR;
}

int32_t appendDataToEncoder(const void* data, int32_t length)
{
    Encoder& e = encoder;
    if (!data || length <= 0) {
        return 0;
    }
    // One byte stays free, so the call takes only what fits and returns that count. For example,
    // with fill 10000 a 4608-byte call takes 239 bytes.
    const std::uint32_t room = kRingSize - 1 - e.fill;
    const std::uint32_t n = static_cast<std::uint32_t>(length) < room ? static_cast<std::uint32_t>(length) : room;
    const auto* in = static_cast<const unsigned char*>(data);
    const std::uint32_t first = n < kRingSize - e.writeIndex ? n : kRingSize - e.writeIndex;
    std::memcpy(e.ring.data() + e.writeIndex, in, first);
    std::memcpy(e.ring.data(), in + first, n - first);
    e.writeIndex = (e.writeIndex + n) % kRingSize;
    e.fill += n;
    return static_cast<int32_t>(n);
}

int32_t MP3CloseEncoder(void)
{
    Encoder& e = encoder;
    int32_t result = MP3_OK;
    if (e.out) {
        // A failure during any earlier write is reported here too, even if fclose itself succeeds.
        if (std::fclose(e.out) != 0 || e.writeFailed) {
            result = MP3_WRITE_ERROR;
        }
        e.out = nullptr;
    }
    // Only the file and LAME are released; the ring and settings are reset by the next
    // MP3InitEncoder.
    releaseLame(e);
    return result;
}

// Copies at most n bytes of source and zero-fills the rest; a source of n bytes or more leaves no
// terminator.
void stringToByteArray(const char* source, uint8_t* buffer, int32_t n)
{
    if (!buffer || n <= 0) {
        return;
    }
    int32_t i = 0;
    if (source) {
        while (i < n && source[i] != '\0') {
            const auto c = static_cast<unsigned char>(source[i]);
            // A byte with the high bit set is copied together with the byte after it. Copying
            // stops before a pair that would not fit or whose second byte is the end of the
            // string, and the rest is zeroed.
            if (c & 0x80) {
                if (n - i < 2 || source[i + 1] == '\0') {
                    break;
                }
                buffer[i] = c;
                buffer[i + 1] = static_cast<uint8_t>(source[i + 1]);
                i += 2;
            } else {
                buffer[i] = c;
                ++i;
            }
        }
    }
    std::memset(buffer + i, 0, static_cast<std::size_t>(n - i));
}
