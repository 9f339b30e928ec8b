"""What a user of Orca hears from the real window: Debian's orca, started here
on the stack's own session bus and accessibility bus, speaking through the
stack's listening speech-dispatcher, while the program leaves the focus to it.

Usage: orcaScenarios.py [SCENARIO...]  (TAVISTO_PROGRAM, TAVISTO_TOOL and
TAVISTO_SETTINGS_DEMO name the programs; without names every scenario runs). Exits 77 (skipped) when
orca or another program the stack needs is not installed."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from heardScenarios import NAMES, SECONDS, make_tape  # noqa: E402
from listening import Missing, need, run_scenarios, wait_for  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def start_orca(stack):
    """The accessibility bus on the stack's session bus, then Orca; returns
    once Orca has spoken its start."""
    need(LAUNCHER, "orca", "dbus-send")
    stack._spawn([LAUNCHER, "--launch-immediately"], "at-spi.log")

    def bus_up():
        return subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=stack.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    wait_for(bus_up, what="the accessibility bus")
    stack.mark()
    # Orca keeps its settings under the stack's home; its own messages in
    # English, the program's texts in Japanese.
    # On a loaded machine Orca's first start now and then never speaks at all
    # (in every scenario alike, before the program runs); one more start,
    # replacing it, is what a user would do.
    for attempt in (1, 2):
        stack._spawn(["orca", "--replace", "--debug-file=" + stack.path("orca-debug%d.out" % attempt)],
                     "orca%d.log" % attempt)
        try:
            wait_for(lambda: stack.heard_since(), what="Orca's first words")
            break
        except TimeoutError:
            if attempt == 2:
                raise
    stack.quiet()


def open_under_orca(stack):
    """A tape of three named songs open in the program, Orca reading it."""
    start_orca(stack)
    tape = make_tape(stack)
    stack.mark()
    stack.start_program([tape], env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    # No window manager gives the window the focus; Orca reads only the
    # active window, and menu keys need it too.
    stack.xdotool("search", "--onlyvisible", "--name", "Tavisto", "windowfocus", "--sync")
    stack.quiet()


def heard_times(heard, part):
    return sum(line.count(part) for line in heard)


def song_list(stack):
    """Every row reached is heard once, with its name and length; coming
    back into the list hears the list, then the row the user is on."""
    open_under_orca(stack)
    for number in (2, 3):
        stack.mark()
        stack.keys("Down")
        stack.wait_heard(NAMES[number - 1])
        heard = stack.quiet()
        assert heard_times(heard, NAMES[number - 1]) == 1, heard
        assert any("00:00:0%d" % SECONDS[number - 1] in h for h in heard), heard
    # Back into the list from the next control: the list, then its row.
    stack.keys("Tab")
    stack.quiet()
    stack.mark()
    stack.keys("shift+Tab")
    stack.wait_heard(NAMES[2])
    heard = stack.quiet()
    assert heard_times(heard, NAMES[2]) == 1, heard
    assert any("曲リスト" in h for h in heard[:heard.index(next(h for h in heard if NAMES[2] in h))]), heard


def open_settings_dialog(stack):
    """その他の設定 alone (the settings demo), Orca reading it."""
    start_orca(stack)
    stack.mark()
    stack.start_program(["setting"], program=os.environ["TAVISTO_SETTINGS_DEMO"],
                        env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}, wait_window=False)
    stack.wait_window("その他の設定")
    stack.xdotool("search", "--onlyvisible", "--name", "その他の設定", "windowfocus", "--sync")


def settings_dialog(stack):
    """その他の設定 opens with its title and its first combo box: its label
    (Orca takes the label beside it), then its choice."""
    open_settings_dialog(stack)
    stack.wait_heard("標準デバイス")
    heard = stack.quiet()
    assert any("その他の設定" in h for h in heard), heard
    label = next(i for i, h in enumerate(heard) if "録音デバイス" in h)
    assert "標準デバイス" in " ".join(heard[label:]), heard


def combo_box(stack):
    """Tab to a combo box says its label and its choice."""
    open_settings_dialog(stack)
    stack.quiet()
    for tabs, label, choice in ((1, "再生デバイス", "標準デバイス"), (2, "バッファサイズ", "0.4")):
        stack.mark()
        stack.keys(*["Tab"] * tabs)
        stack.wait_heard(label)
        heard = stack.quiet()
        at = next(i for i, h in enumerate(heard) if label in h)
        assert choice in " ".join(heard[at:]), heard


def chord(stack, modifier, key):
    """A modifier held while a key is typed, at a person's pace: Qt hands
    each key to the accessibility bus before acting on it, and a chord
    xdotool types all at once comes out of that in another order."""
    stack.refocus()
    stack.xdotool("keydown", modifier)
    time.sleep(0.2)
    stack.xdotool("key", key)
    time.sleep(0.2)
    stack.xdotool("keyup", modifier)
    stack.idle()


def export_dialog(stack):
    """The export dialog opens with its title, then the option that has the
    focus; Tab into the format group hears the format that is chosen."""
    open_under_orca(stack)
    chord(stack, "alt", "f")
    stack.quiet()
    stack.mark()
    stack.keys("w")
    title = "WAV/MP3/WMAファイルの作成"
    stack.wait_heard(title)
    heard = stack.quiet()
    at = next(i for i, h in enumerate(heard) if title in h)
    assert "選択された曲だけ" in " ".join(heard[at:]), heard
    stack.mark()
    stack.keys("Tab")
    stack.wait_heard("WAV")
    heard = stack.quiet()
    assert not any(f in h for h in heard for f in ("MP3", "WMA", "FLAC", "Opus")), heard
    stack.keys("Escape")
    stack.quiet()


for scenario in (song_list, settings_dialog, combo_box, export_dialog):
    scenario.stack_options = {"session_bus": True, "settings": {"Reader": {"Reader": 2}}}

SCENARIOS = [
    ("song_list", song_list),
    ("settings_dialog", settings_dialog),
    ("combo_box", combo_box),
    ("export_dialog", export_dialog),
]
if __name__ == "__main__":
    chosen = sys.argv[1:]
    try:
        need("orca", LAUNCHER)
    except Missing as m:
        print("SKIPPED: %s is not installed" % m)
        sys.exit(77)
    run_scenarios([s for s in SCENARIOS if not chosen or s[0] in chosen])
