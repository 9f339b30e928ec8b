#pragma once
// A recorded tape with markers, undo, a fake deck and view, and the ports an
// export reports through, with an empty destination folder and a request
// to export every song into it.

#include "edit/exportDriver.h"
#include "edit/exportIo.h"
#include "edit/exportRequest.h"
#include "support/recordingSpeechPort.h"
#include "tape/markerFixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tavisto::test {

class ScriptedProgress : public ProgressPort {
public:
    std::vector<int> percents;
    std::vector<std::string> captions;
    std::vector<std::pair<int, int>> items;
    int cancelAtCall = -1;  // cancelled() answers true on this call (0-based)
    int cancelCalls = 0;
    std::function<void()> onProgress;

    void setItem(int i, int n) override { items.emplace_back(i, n); }
    void setCaption(const std::string& text) override { captions.push_back(text); }
    void setProgress(int percent) override
    {
        percents.push_back(percent);
        if (onProgress) {
            onProgress();
        }
    }
    bool cancelled() override { return cancelCalls++ == cancelAtCall; }
};

// 16-bit stereo bytes that differ from song to song and along each song.
inline std::vector<unsigned char> songBytes(std::size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<unsigned char>((i * 7 + seed * 41 + (i >> 9)) % 253 + 1);
    }
    return v;
}

struct ExportFixture : MarkerFixture {
    RecordingSpeechPort speech;
    ScriptedProgress progress;
    std::vector<std::uint8_t> transfer = std::vector<std::uint8_t>(524288);
    ExportIo io{tape, port, speech, progress, transfer.data(), transfer.size()};
    ExportRequest request;
    std::string out = dir.file("out");
    std::vector<unsigned char> audio;  // the tape's audio in tape order

    void SetUp() override
    {
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        request.folder = out;
        request.songs = ExportSongs::All;
    }

    // A new tape holding the given songs one after another, each song's
    // delimiter at its start with the given name.
    void recordSongs(const std::vector<std::size_t>& sizes, const std::vector<std::string>& names = {})
    {
        ::unlink(path().c_str());  // a case of a table starts a new tape
        ASSERT_TRUE(tape.newTapeFile(path()));
        tape.setBufferBytes(17640);
        ASSERT_TRUE(tape.beginAppend(17640, APPEND_RECORDING));
        double pos = 0;
        std::vector<double> starts;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const auto bytes = songBytes(sizes[k], static_cast<unsigned>(k + 1));
            if (!bytes.empty()) {
                ASSERT_TRUE(tape.appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
            }
            audio.insert(audio.end(), bytes.begin(), bytes.end());
            starts.push_back(pos);
            pos += static_cast<double>(bytes.size());
        }
        tape.finishRecordBlock();
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const int i = song(starts[k]);
            if (k < names.size()) {
                markers.setComment(i, names[k]);
            }
        }
    }

    std::vector<unsigned char> songAudio(std::size_t from, std::size_t n) const
    {
        return {audio.begin() + static_cast<long>(from), audio.begin() + static_cast<long>(from + n)};
    }

    // The audio bytes of a written WAV file (after its header).
    static std::vector<unsigned char> wavAudio(const std::string& file, std::size_t headerBytes = 58)
    {
        const std::string all = readFile(file);
        if (all.size() < headerBytes) {
            return {};
        }
        return {all.begin() + static_cast<long>(headerBytes), all.end()};
    }

    // The names in a folder, dot files included, sorted.
    static std::vector<std::string> folderNames(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") {
                    names.push_back(n);
                }
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace tavisto::test
