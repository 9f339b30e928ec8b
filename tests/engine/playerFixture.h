#pragma once
// A deck on the simulated device with a tape whose every byte differs from
// its neighbours, a window that remembers what it was shown, and helpers to
// cut, move and compare stretches of tape.

#include "engine/deck.h"
#include "deckProgram.h"
#include "engine/simulated/simulatedBackend.h"
#include "ui/controls/statusTexts.h"
#include "support/recordingMessagePort.h"
#include "support/tapeEdits.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavisto::test {

using Bytes = std::vector<std::uint8_t>;

// 44100 Hz 16-bit stereo: one second is 176400 bytes, a 100 ms cell 17640.
constexpr double kSecond = 176400;
constexpr double kCell = 17640;

class WatchingView : public DeckView {
public:
    std::vector<std::string> statuses;
    std::vector<int> selected;
    int powerOffs = 0;
    std::string status() const { return statuses.empty() ? std::string() : statuses.back(); }

    void playStatusChanged(PlayStatus status, int fastRate) override
    {
        statuses.push_back(playStatusText(status, fastRate));
    }
    void selectMarkerRow(int i) override { selected.push_back(i); }
    void armPowerOff() override { ++powerOffs; }
};

// The bytes at tape position p: distinct along every stretch a test uses.
inline std::uint8_t patternByte(double p)
{
    const auto i = static_cast<std::uint64_t>(p);
    return static_cast<std::uint8_t>((i * 7 + i / 251 * 13 + i / 65521) % 256);
}

inline Bytes patternBytes(double from, double n)
{
    Bytes out(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = patternByte(from + static_cast<double>(i));
    }
    return out;
}

inline Bytes slice(const Bytes& v, double from, double n)
{
    const auto a = static_cast<std::size_t>(from);
    return Bytes(v.begin() + static_cast<std::ptrdiff_t>(a), v.begin() + static_cast<std::ptrdiff_t>(a + n));
}

inline void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct PlayerFixture : ::testing::Test, DeckProgram {
    WatchingView view;
    std::unique_ptr<Deck> deckPtr = std::make_unique<Deck>(program, port, view);
    Deck& deck = *deckPtr;
    Player& player = deck.player;
    Tape& tape = deck.tape;
    // What the tape holds in tape order, kept by the helpers below.
    Bytes content;

    // A tape of `seconds` recorded in `pieces` separate runs (separate blocks).
    void makeTape(double seconds, int pieces = 1)
    {
        ASSERT_TRUE(tape.newTapeFile(dir.file("t.tap")));
        deck.waveIo.beforeBufferParamsChange();
        deck.waveIo.afterBufferParamsChange();
        const double total = seconds * kSecond;
        const double piece = tape.roundToNBlockAlign(total / pieces);
        for (int k = 0; k < pieces; ++k) {
            const double from = k * piece;
            const double n = k == pieces - 1 ? total - from : piece;
            const Bytes b = patternBytes(from, n);
            ASSERT_TRUE(tape.beginAppend(static_cast<std::int32_t>(deck.waveIo.bufferBytes), APPEND_RECORDING));
            ASSERT_TRUE(tape.appendBytes(b.data(), static_cast<std::int32_t>(b.size())));
            tape.finishRecordBlock();
            append(content, b);
        }
    }

    int song(double seconds, bool inPlayList = false)
    {
        const int i = deck.markers.insertMarker(MARKER_SONG, seconds * kSecond, false, false, true);
        deck.markers.linkMarkers();
        tape.markers[i].inPlayList = inPlayList;
        return i;
    }

    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            deck.tick();
        }
    }

    // Ticks until playback has ended and asks for no restart.
    void runToEnd(int limit = 2000)
    {
        for (int i = 0; i < limit && (player.playing() || deck.restartRequested()); ++i) {
            deck.tick();
        }
        ASSERT_FALSE(player.playing());
    }

    Bytes heard() const { return backend.capturedOutput(); }

    // Unlinks [start, start + length) from the tape order as the editing
    // commands do, inside an undo bracket, with the edit notice.
    void removeStretch(double start, double length)
    {
        deck.undo.startPrepareForUndo(false);
        ASSERT_TRUE(test::removeStretch(tape, deck.markers, deck.undo, start, length));
        deck.markers.linkMarkers();
        deck.undo.endPrepareForUndo(true);
        content.erase(content.begin() + static_cast<std::ptrdiff_t>(start),
                      content.begin() + static_cast<std::ptrdiff_t>(start + length));
    }

    // Re-links [start, start + length) so that it follows position dest (a
    // position of the tape without the stretch), as a song move does.
    void moveStretch(double start, double length, double dest)
    {
        std::int16_t a = -1, first = -1, last = -1, b = -1;
        ASSERT_TRUE(tape.splitTape(start, a, first));
        ASSERT_TRUE(tape.splitTape(start + length, last, b));
        std::vector<int> moved;
        for (int k = first;; k = tape.timeList.nextOf(k)) {
            moved.push_back(k);
            if (k == last) {
                break;
            }
        }
        for (int k : moved) {
            ASSERT_TRUE(tape.timeList.deleteFromList(k, port));
        }
        std::int16_t d1 = -1, d2 = -1;
        ASSERT_TRUE(tape.splitTape(dest, d1, d2));
        int prev = d1;
        for (int k : moved) {
            ASSERT_TRUE(prev >= 0 ? tape.timeList.addToListAfter(prev, k, port)
                                  : tape.timeList.addToListBefore(tape.timeList.first, k, port));
            prev = k;
        }
        tape.headerIsModified = true;
        const Bytes stretch = slice(content, start, length);
        content.erase(content.begin() + static_cast<std::ptrdiff_t>(start),
                      content.begin() + static_cast<std::ptrdiff_t>(start + length));
        content.insert(content.begin() + static_cast<std::ptrdiff_t>(dest), stretch.begin(), stretch.end());
    }

    // The whole tape read back in tape order through a fresh cursor.
    Bytes readTape()
    {
        Bytes out(static_cast<std::size_t>(tape.getTapeLength()));
        TapeLocation cursor = tape.tapePosToBlock(0);
        EXPECT_EQ(tape.readFromFile(cursor, out.data(), static_cast<std::int32_t>(out.size())),
                  static_cast<std::int32_t>(out.size()));
        return out;
    }
};

}  // namespace tavisto::test
