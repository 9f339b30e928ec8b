#pragma once
// One connection to a radio stream: libavformat opens and demultiplexes it,
// libavcodec decodes its audio, libswresample turns the sound into 16-bit
// interleaved PCM at the tape's rate and channel count, following the stream
// when its rate, channels or codec change on the way. Runs on the stream's
// reader thread; every blocking call gives up as soon as the interrupt says so.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {

class StreamDecoder {
public:
    // true: give up the blocking call now (closing, or no data for too long).
    using Interrupt = std::function<bool()>;
    // The next bytes of a stream for openReader: how many were put at buf
    // (at most size); 0 at the end.
    using Reader = std::function<int(std::uint8_t* buf, int size)>;

    StreamDecoder(int rate, int channels);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens an http or https URL. Only network protocols are allowed, so a
    // playlist from outside cannot lead to local files; https verifies the
    // server's certificate against the system's store. false with error set.
    bool openUrl(const std::string& url, Interrupt interrupt, std::string& error);

    // The same over bytes from read (tests, the fuzzer).
    bool openReader(Reader read, std::string& error);

    enum class Result { audio, ended, failed };
    // Reads until decoded sound comes out and appends its frames to out.
    // ended: the stream ended; failed: error says why (a broken or stalled
    // connection, or a stream that gives no decodable sound).
    Result readSome(std::vector<std::int16_t>& out, std::string& error);

    // The stream said how long it is (a file, a finished playlist): its end
    // is the end of the programme, not a dropped connection.
    bool finite() const;

    // The title changed since last asked: ICY StreamTitle, an ID3 or Vorbis
    // comment title of the stream.
    bool takeTitle(std::string& title);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tavisto
