#pragma once
// A tape of songs whose audio is random bytes, each song recorded in a run of
// its own (so the tape has several blocks), with its markers, undo and the
// fakes of a deck and a window; and the audio read back in tape order.

#include "edit/editDeck.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "tape/markerFixture.h"
#include "tape/tapeCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tavisto::test {

using Bytes = std::vector<unsigned char>;

class EditTestDeck : public FakeDeck {
public:
    std::function<bool()> onDropOldest;
    int aborts = 0;
    void abortRecording() override
    {
        ++aborts;
        recording = false;
    }
    void shiftRecordingPosition(double delta) override { recordPos += delta; }
    bool dropOldestForEndless() override { return onDropOldest && onDropOldest(); }
};

inline Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) {
        b = static_cast<unsigned char>(rng());
    }
    return v;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct SongTape {
    explicit SongTape(std::int16_t maxBlocks = 64, std::int16_t maxMarkers = 64) : newTape{true, maxBlocks, maxMarkers} {}

    RecordingMessagePort port;
    EditTestDeck deck;
    FakeView view;
    Settings settings;
    NewTapeSettings newTape;
    Tape tape{port, deck, settings, newTape};
    Markers markers{tape, deck, view, port, settings};
    Undo undo{tape, markers, deck, view, port};
    EditDeck w{tape, markers, undo, deck, view, port};
    std::vector<Bytes> songs;  // the audio each song was recorded with
    WaveFormat formatOfNew;    // the format record() gives its new tape

    // A new tape at path with one song per length (bytes, whole frames),
    // named S1, S2 ...; marks[k] puts a mark that many bytes into song k.
    void record(const std::string& path, const std::vector<std::size_t>& lengths,
                const std::vector<std::pair<int, double>>& marks = {})
    {
        tape.format = formatOfNew;  // a case may have left a damaged one
        ASSERT_TRUE(tape.newTapeFile(path));
        tape.format = formatOfNew;
        tape.setBufferBytes(4096);
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            const double start = tape.getTapeLength();
            const int i = markers.insertMarker(MARKER_SONG, start, false, false, true);
            ASSERT_GE(i, 0);
            markers.setComment(i, "S" + std::to_string(k + 1));
            songs.push_back(randomBytes(lengths[k], static_cast<unsigned>(k + 1) * 7919u + lengths[k]));
            append(songs.back());
            for (const auto& [song, offset] : marks) {
                if (song == static_cast<int>(k)) {
                    const int j = markers.insertMarker(MARKER_MARK, start + offset, false, false, true);
                    ASSERT_GE(j, 0);
                    markers.setComment(j, "M" + std::to_string(k + 1));
                }
            }
        }
        markers.linkMarkers();
        port.shown.clear();
    }

    void append(const Bytes& audio, std::int16_t mode = APPEND_TRANSFER)
    {
        if (audio.empty()) {
            return;
        }
        ASSERT_TRUE(tape.beginAppend(4096, mode));
        ASSERT_TRUE(tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size())));
        tape.finishRecordBlock();
    }

    // Every byte of the tape in tape order.
    Bytes audio()
    {
        const double length = tape.getTapeLength();
        Bytes out(static_cast<std::size_t>(length));
        TapeLocation cursor = tape.tapePosToBlock(0);
        if (!out.empty()) {
            EXPECT_EQ(tape.readFromFile(cursor, out.data(), static_cast<std::int32_t>(out.size())),
                      static_cast<std::int32_t>(out.size()));
        }
        return out;
    }

    // Names of all markers in table order, marks with their comment too.
    std::vector<std::string> names() const { return markerNames(tape, markers); }
    std::vector<double> positions() const { return markerPositions(tape); }

    // Selects the song list rows of the given marker indexes.
    void selectMarkers(const std::vector<int>& indexes)
    {
        view.rows.clear();
        for (const int i : indexes) {
            view.rows.push_back(i + 1);
        }
    }
    // The selected songs, as the window hands them to a command.
    std::vector<int> selectedSongs() const { return markers.selection().songs(tape); }

    std::vector<std::string> faults() const { return checkTapeInvariants(tape, tape.recordingBlock); }

    bool shown(const std::string& text) const
    {
        for (const ShownMessage& m : port.shown) {
            if (m.text == text) {
                return true;
            }
        }
        return false;
    }

    // Where the tape stands, to compare after an undo or a refusal.
    struct State {
        Bytes audio;
        std::vector<std::string> names;
        std::vector<double> positions;
        bool operator==(const State& o) const
        {
            return audio == o.audio && names == o.names && positions == o.positions;
        }
    };
    State state() { return {audio(), names(), positions()}; }
};

}  // namespace tavisto::test
