"""What a user of speech-dispatcher hears from the real window: the song list
walked with the arrows, the dialogs as they open, the results of edits and
the events that happen while nobody is at the keyboard.

Usage: heardScenarios.py [SCENARIO...]  (TAVISTO_PROGRAM and TAVISTO_TOOL name
the programs; without names every scenario runs)."""

import os
import struct
import subprocess
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from listening import run_scenarios  # noqa: E402

NAMES = ["オープニング", "ニュース", "天気予報"]
SECONDS = [3, 5, 4]


def write_tone(path, seconds, rate=8000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        # A square wave loud enough never to count as a pause.
        period = rate // 200
        frames = bytearray()
        for i in range(seconds * rate):
            frames += struct.pack("<h", 8000 if (i // (period // 2)) % 2 == 0 else -8000)
        w.writeframes(bytes(frames))


def tool(*args):
    subprocess.run([os.environ["TAVISTO_TOOL"]] + list(args), check=True, stdout=subprocess.DEVNULL)


def make_tape(stack, name="songs.tap"):
    """A tape of three named songs in the stack's tape folder."""
    tape = stack.path("tapes", name)
    tool("new", tape)
    wavs = []
    for i, seconds in enumerate(SECONDS):
        wavs.append(stack.path("song%d.wav" % i))
        write_tone(wavs[-1], seconds)
    tool("import", tape, *wavs)
    names = stack.path("names.txt")
    with open(names, "w", encoding="utf-8") as f:
        f.write("\n".join(NAMES) + "\n")
    tool("names", tape, names)
    return tape


def row_start(number, name):
    return "%03d %s " % (number, name)


def open_with_songs(stack):
    tape = make_tape(stack)
    stack.start_program([tape])
    stack.quiet()


def song_list_walk(stack):
    open_with_songs(stack)
    # The list has the focus at start; each arrow says the row reached.
    for number in (2, 3):
        stack.mark()
        stack.keys("Down")
        heard = stack.wait_heard(row_start(number, NAMES[number - 1]))
        heard = stack.quiet()
        rows = [h for h in heard if h.startswith("%03d" % number)]
        assert len(rows) == 1 and rows[0].startswith(row_start(number, NAMES[number - 1])), heard
        assert "00:00:0%d" % SECONDS[number - 1] in rows[0], heard
    stack.mark()
    stack.keys("Home")
    stack.wait_heard(row_start(1, NAMES[0]))
    assert stack.quiet() == [h for h in stack.heard_since() if h.startswith(row_start(1, NAMES[0]))], \
        stack.heard_since()


SCENARIOS = [
    ("song_list_walk", song_list_walk),
]

if __name__ == "__main__":
    chosen = sys.argv[1:]
    run_scenarios([s for s in SCENARIOS if not chosen or s[0] in chosen])
