/*
 * Drives an encoder given as init, write and close calls. init opens a temporary file beside path,
 * feedSong passes the song through a sink that calls write, and close finishes the file. Only
 * after close succeeds is the temporary renamed to path, so a failure or cancel deletes it and
 * leaves path as it was. IMA ADPCM audio is first decoded to 16-bit PCM when the encoder sets
 * decodesAdpcm.
 */
#include "edit/writeEncodedSong.h"

#include "edit/encoderMessages.h"
#include "edit/outputFile.h"
#include "edit/songChunks.h"
#include "engine/tapeSampleCodec.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavisto {

bool writeEncodedSong(const SongSource& song, const std::string& path, const SongTags& tags,
                      const PcmEncoderCalls& encoder, ProgressPort& progress, MessagePort& port, const char* writer)
{
    EncoderMessages messages(port);
    const WaveFormat& f = song.format;
    const bool adpcm = f.wFormatTag == WAVE_FORMAT_IMA_ADPCM && encoder.decodesAdpcm;
    TapeSampleCodec decoder;
    if (adpcm) {
        AudioError err;
        if (!decoder.open(f, ImaAdpcmCodec::Mode::decode, err)) {
            port.myMsgBox(std::string(writer) + ": " + err.description, vbOKOnly, "");
            return false;
        }
    }
    const std::string encoded = temporaryBeside(path);
    // Closes the encoder and deletes the temporary file; it always returns false.
    auto abandon = [&]() {
        encoder.close();
        ::unlink(encoded.c_str());
        return false;
    };
    const std::vector<std::string> comments = vorbisComments(tags);
    // A null-terminated array pointing into comments, which must stay alive until init returns.
    std::vector<const char*> commentList;
    for (const std::string& c : comments) {
        commentList.push_back(c.c_str());
    }
    commentList.push_back(nullptr);
    if (encoder.init(f.nChannels, f.nSamplesPerSec, adpcm ? 16 : f.wBitsPerSample, encoded.c_str(),
                     commentList.data()) != 0) {
        return abandon();
    }
    std::vector<std::uint8_t> partialBlock;  // an ADPCM block split between chunks
    std::vector<std::int16_t> pcm;
    // Non-ADPCM bytes go straight to the encoder. ADPCM bytes are gathered, and only whole blocks
    // are decoded, with the rest kept for the next chunk. For example, with nBlockAlign 1024 and
    // 2500 bytes gathered, 2048 bytes are decoded and 452 are kept.
    auto sink = [&](const std::uint8_t* data, std::size_t n) {
        if (!adpcm) {
            return encoder.write(data, static_cast<std::int32_t>(n)) == 0;
        }
        partialBlock.insert(partialBlock.end(), data, data + n);
        const auto block = static_cast<std::size_t>(f.nBlockAlign);
        const std::size_t whole = partialBlock.size() / block * block;
        pcm.clear();
        if (!decoder.decode(partialBlock.data(), whole, pcm)) {
            port.myMsgBox(std::string(writer) + ": IMA ADPCMのブロックを復号出来ません", vbOKOnly, "");
            return false;
        }
        partialBlock.erase(partialBlock.begin(), partialBlock.begin() + static_cast<std::ptrdiff_t>(whole));
        return pcm.empty() ||
               encoder.write(pcm.data(), static_cast<std::int32_t>(pcm.size() * sizeof(std::int16_t))) == 0;
    };
    if (feedSong(song, progress, port, writer, sink) != ChunkResult::DONE) {
        return abandon();
    }
    // A file the encoder could not finish is no export.
    if (encoder.close() != 0) {
        ::unlink(encoded.c_str());
        return false;
    }
    // errno is read before unlink, which could change it.
    if (::rename(encoded.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(encoded.c_str());
        port.myMsgBox("ファイル" + path + "が開けません " + why, vbOKOnly, "");
        return false;
    }
    return true;
}

}  // namespace tavisto
