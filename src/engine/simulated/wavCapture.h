#pragma once
// The simulated wave-out device's record of everything heard: a WAV file in
// the format of the first stream played, kept valid after every write so a
// process that dies still leaves a readable file.

#include "engine/audioBackend.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavisto {

class WavCapture {
public:
    explicit WavCapture(std::string path) : path_(std::move(path)) {}
    ~WavCapture();
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    // Creates the file for the first format, or checks that a later one is the
    // same (one file holds one format); false with err set otherwise.
    bool begin(const WaveFormat& format, AudioError& err);

    // Appends the bytes and brings the header's sizes up to date; false with
    // err set when the file cannot be written.
    bool append(const std::uint8_t* bytes, std::size_t n, AudioError& err);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    WaveFormat format_;
    std::uint32_t headerBytes_ = 0;
    std::uint32_t dataBytes_ = 0;
};

}  // namespace tavisto
