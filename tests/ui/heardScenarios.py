"""What a user of speech-dispatcher hears from the real window: the song list
walked with the arrows, the dialogs as they open, the results of edits and
the events that happen while nobody is at the keyboard.

Usage: heardScenarios.py [SCENARIO...]  (TAVISTO_PROGRAM and TAVISTO_TOOL name
the programs; without names every scenario runs)."""

import datetime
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


def heard_in_order(heard, texts):
    """True when each of texts (parts of lines) is heard, in this order."""
    at = 0
    for text in texts:
        while at < len(heard) and text not in heard[at]:
            at += 1
        if at == len(heard):
            return False
        at += 1
    return True


# Each dialog: the keys that open it from the song list ("tab:TEXT" tabs
# until TEXT is heard), its title, and the keys that close it again.
DIALOGS = [
    (["alt+s", "s"], "その他の設定", ["Escape"]),
    (["alt+s", "e"], "高度な設定", ["Escape"]),
    (["alt+e", "r"], "曲名の一括編集", ["Escape"]),
    (["alt+f", "w"], "WAV/MP3/WMAファイルの作成", []),
    (["tab:出力形式", "Down", "tab:MP3の設定", "space"], "MP3設定", ["Escape", "Escape"]),
    (["alt+s", "k"], "拡張タイマー", []),
    (["alt+a"], "拡張タイマー追加", ["Escape", "Escape"]),
]


def tab_to(stack, text, limit=40):
    for _ in range(limit):
        stack.mark()
        stack.keys("Tab")
        if any(text in h for h in stack.quiet(0.8)):
            return
    raise AssertionError("Tab never reached " + text)


def open_dialog(stack, keys, title):
    """Opens a dialog by keys; returns what was heard from its title on."""
    for key in keys[:-1]:
        if key.startswith("tab:"):
            tab_to(stack, key[4:])
        else:
            stack.keys(key)
            stack.quiet(0.8)
    stack.mark()
    stack.keys(keys[-1])
    stack.wait_heard(title)
    heard = stack.quiet()
    return heard[next(i for i, h in enumerate(heard) if title in h):]


def assert_title_then_focus(heard, title):
    # The title whole, then what has the focus, named, with its value.
    assert heard and heard[0].strip().endswith(title), heard
    assert len(heard) > 1 and heard[1].strip(), "no focus text after the title: %r" % heard


def dialog_titles(stack):
    open_with_songs(stack)
    for keys, title, close in DIALOGS:
        heard = open_dialog(stack, keys, title)
        print("  %s: %r" % (title, heard))
        assert_title_then_focus(heard, title)
        for key in close:
            stack.keys(key)
            stack.quiet(0.8)


def format_dialog(stack):
    # A tape without sound: its format can still change.
    tape = stack.path("tapes", "empty.tap")
    tool("new", tape)
    stack.start_program([tape])
    stack.quiet()
    heard = open_dialog(stack, ["alt+s", "f"], "録音フォーマット")
    print("  %r" % heard)
    assert_title_then_focus(heard, "録音フォーマット")


def edits_say_what_they_did(stack):
    open_with_songs(stack)
    steps = [
        # keys ("o" answers OK where the question defaults to Cancel), then
        # what is heard
        (["Down", "shift+Delete", "o"], "2曲目を削除しました。全2曲"),
        (["ctrl+z"], "2曲目の削除を元に戻しました。全3曲"),
        (["alt+e", "p"], "2曲をつなげました。全2曲"),
        (["ctrl+z"], "2曲の結合を元に戻しました。全3曲"),
        (["Home", "ctrl+x"], "1曲目を切り取りました。全3曲"),
        (["End", "ctrl+v", "o"], "1曲を移動しました。全3曲"),
        (["ctrl+a"], "すべての曲を選択しました。全3曲"),
    ]
    for keys, result in steps:
        stack.mark()
        for key in keys:
            stack.keys(key)
            stack.quiet(0.6)
        stack.wait_heard(result)
        heard = stack.quiet()
        assert sum(result in h for h in heard) == 1, heard
        print("  %s: %r" % (" ".join(keys), heard))


def menu_walk(stack):
    open_with_songs(stack)
    stack.mark()
    stack.keys("alt+e")
    # The menu and its first item, which cannot be used yet: nothing to undo.
    assert stack.quiet(0.8) == ["編集(E) メニュー 元に戻す Ctrl+Z 使用できません"], stack.heard_since()
    stack.mark()
    stack.keys("Down")
    assert stack.quiet(0.8) == ["現在の録音位置にマークを追加 Shift+Ins"], stack.heard_since()
    stack.keys("Escape", "Escape")
    stack.quiet(0.8)
    # A checkable item says its new state once chosen.
    stack.keys("alt+f")
    stack.quiet(0.8)
    stack.mark()
    stack.keys("d")
    heard = stack.quiet()
    assert [h for h in heard if "電源を落とす" in h] == ["録音が自動停止したら電源を落とす(D) チェック"], heard


def next_minute():
    now = datetime.datetime.now()
    return (now + datetime.timedelta(minutes=1)).strftime("%Y/%m/%d %H:%M").replace("/0", "/")


def timer_start_and_power_off(stack):
    """A simple timer starts a minute from now on the program's sound clock
    (run as fast as the ticks go), records a minute, stops by itself, exports
    the songs and counts down to the power-off."""
    tape = make_tape(stack, "timer.tap")
    stack.settings = {
        "Timer": {"RecStartMode": 3, "RecStartDate": next_minute(), "RecStopMode": 2, "PeriodHour": 0,
                  "PeriodMinute": 1},
        "General": {"RecStopShutdown": "True", "RecStopExport": "True"},
    }
    stack.start_program([tape], env={"TAVISTO_SIM_CLOCK": "virtual", "TAVISTO_SIM_INPUT": "tone",
                                     "DBUS_SYSTEM_BUS_ADDRESS": stack.system_bus})
    stack.wait_heard("録音中")
    stack.wait_heard("録音停止")
    stack.wait_heard("全て終了しました")
    stack.wait_heard("キャンセルするにはエンターキーを押してください")
    heard = stack.quiet()
    print("  %r" % heard)
    assert heard_in_order(heard, ["録音中", "録音停止", "全て終了しました", "キャンセルするにはエンターキーを押してください"]), \
        heard
    for once in ("録音中", "録音停止", "全て終了しました"):
        assert sum(once == h for h in heard) == 1, (once, heard)
    countdown = [h for h in heard if "キャンセルするには" in h][0]
    assert countdown.startswith("あと") and countdown.endswith("秒で電源を落とします。キャンセルするにはエンターキーを押してください"), \
        countdown
    stack.mark()
    stack.keys("Return")


timer_start_and_power_off.stack_options = {"system_bus": True}


SCENARIOS = [
    ("song_list_walk", song_list_walk),
    ("dialog_titles", dialog_titles),
    ("format_dialog", format_dialog),
    ("edits_say_what_they_did", edits_say_what_they_did),
    ("menu_walk", menu_walk),
    ("timer_start_and_power_off", timer_start_and_power_off),
]

if __name__ == "__main__":
    chosen = sys.argv[1:]
    run_scenarios([s for s in SCENARIOS if not chosen or s[0] in chosen])
