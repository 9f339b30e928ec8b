"""Walks the accessible tree of a running main window and finds the transport
buttons, the song rows and the position lines by their names.

Usage: atspiWalk.py DEMO_WINDOW_PROGRAM (inside a session bus with the AT-SPI
bus running and an X display)."""

import os
import subprocess
import sys
import time

import pyatspi

from atspiTree import find_app, walk

BUTTONS = ["録音開始", "録音停止", "モニタ開始", "再生開始", "再生およびモニタ停止", "巻き戻し", "早送り",
           "前の曲", "次の曲", "テープの先頭", "テープの終わり", "現在の再生位置にマークを追加"]
ROWS = ["001 オープニング 00:01:35.0 ", "002 ニュース 00:03:55.0 ", "マーク 天気予報 00:01:25.0 ",
        "003 インタビュー：作曲家に聞く 00:04:40.0 "]
LINES = {"再生位置": "002: 00:01:45.0 Remain: 00:02:10.0  ニュース"}


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", TAVISTO_AUDIO="simulated",
               QT_QPA_PLATFORM="xcb")
    program = sys.argv[1]
    # Asking for the desktop first brings the registry up, so the program
    # finds it when it starts; a start that still missed it is tried again.
    pyatspi.Registry.getDesktop(0)
    window = None
    app = None
    for _ in range(3):
        window = subprocess.Popen([program], env=env)
        app = find_app(os.path.basename(program), 10)
        if app is not None:
            break
        window.terminate()
        window.wait(10)
    try:
        if app is None:
            print("the window never showed up on the accessibility bus")
            return 1
        nodes = []
        for _ in range(50):
            nodes = []
            walk(app, nodes)
            if any(name.startswith(ROWS[0]) for _, name, _ in nodes):
                break
            time.sleep(0.2)
        missing = []
        buttons = {name for role, name, _ in nodes if role == "push button"}
        missing += ["button " + b for b in BUTTONS if b not in buttons]
        names = [name for _, name, _ in nodes]
        missing += ["row " + r for r in ROWS if not any(n.startswith(r) for n in names)]
        for line, text in LINES.items():
            if not any(name == line and desc == text for _, name, desc in nodes):
                missing.append("line " + line)
        if missing:
            print("not found: " + ", ".join(missing))
            for role, name, desc in nodes:
                print(role, "|", name, "|", desc)
            return 1
        print("found %d buttons, %d rows and the play line among %d nodes" % (len(BUTTONS), len(ROWS), len(nodes)))
        return 0
    finally:
        window.terminate()
        window.wait(10)


if __name__ == "__main__":
    sys.exit(main())
