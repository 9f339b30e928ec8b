"""Walks the accessible tree of each settings dialog and checks that every
control a user can reach has a name (more than its role), and that the
dialog's own controls are there.

Usage: atspiSettingsWalk.py SETTINGS_DEMO_PROGRAM (inside a session bus with
the AT-SPI bus running and an X display)."""

import os
import subprocess
import sys
import time

import pyatspi

from atspiTree import find_app, walk

CONTROL_ROLES = {"push button", "radio button", "check box", "combo box", "text", "spin button"}
EXPECTED = {
    "format": ["形式 PCM", "形式 IMA AD PCM", "サンプルレート 48kHz", "ビット数 16ビット", "チャンネル モノラル", "OK",
               "キャンセル"],
    "setting": ["録音デバイスの選択", "再生デバイスの選択", "基本バッファ数の文字入力", "バッファサイズの選択",
                "タイムマシン機能", "ブランク期間の選択", "早送りと巻き戻しのキー操作の選択 押している間だけ",
                "ディスク容量のマージンの選択", "ウインドウが下にあってもテンキーが使えるようにする", "ヘルプ"],
    "extended": ["最大曲数と最大ブロック数を増やす", "新規テープファイルの最大曲数の文字入力",
                 "現在のテープファイルの最大ブロック数と使用量", "OK"],
    "volume": ["録音デジタルボリューム", "録音デジタルボリュームの文字入力", "録音デジタルボリュームを上げる",
               "再生デジタルボリュームを下げる", "自動ミュート", "自動録音レベル調整", "録音入力の選択", "全体のボリューム",
               "閉じる", "ヘルプ"],
}

# What some combo boxes choose when the dialog opens on the defaults.
CHOICES = {
    "setting": {"録音デバイスの選択": "標準デバイス", "バッファサイズの選択": "0.4", "ディスク容量のマージンの選択": "1MB"},
}


def combo_choices(node, depth=0):
    """(name, text) of every combo box below node; text None when the combo
    has no text interface."""
    found = []
    if node is None or depth > 40:
        return found
    try:
        if node.getRoleName() == "combo box":
            try:
                text = node.queryText()
                found.append((node.name or "", text.getText(0, text.characterCount)))
            except NotImplementedError:
                found.append((node.name or "", None))
        for child in node:
            found += combo_choices(child, depth + 1)
    except Exception:  # a node that went away while walking
        pass
    return found


def check(program, dialog):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", TAVISTO_AUDIO="simulated",
               QT_QPA_PLATFORM="xcb")
    pyatspi.Registry.getDesktop(0)
    proc = None
    app = None
    for _ in range(3):
        proc = subprocess.Popen([program, dialog], env=env)
        app = find_app(os.path.basename(program), 10)
        if app is not None:
            break
        proc.terminate()
        proc.wait(10)
    try:
        if app is None:
            return ["%s: the dialog never showed up on the accessibility bus" % dialog]
        nodes = []
        for _ in range(50):
            nodes = []
            walk(app, nodes)
            if any(name == EXPECTED[dialog][0] for _, name, _ in nodes):
                break
            time.sleep(0.2)
        problems = []
        names = {name for _, name, _ in nodes}
        problems += ["%s: no control named %s" % (dialog, n) for n in EXPECTED[dialog] if n not in names]
        problems += ["%s: a %s without a name" % (dialog, role) for role, name, _ in nodes
                     if role in CONTROL_ROLES and not name.strip()]
        # A combo box is named by what it chooses; its choice is its text,
        # where Orca reads a combo's value.
        for name, choice in combo_choices(app):
            if choice is None or (choice and choice == name):
                problems.append("%s: the combo box %s does not give its choice as text (%r)" % (dialog, name, choice))
            elif name in CHOICES.get(dialog, {}) and choice != CHOICES[dialog][name]:
                problems.append("%s: the combo box %s reads %r, not %r" % (dialog, name, choice, CHOICES[dialog][name]))
        if problems:
            for role, name, desc in nodes:
                print(role, "|", name, "|", desc)
        else:
            print("%s: %d nodes, every control named" % (dialog, len(nodes)))
        return problems
    finally:
        proc.terminate()
        proc.wait(10)


def main():
    problems = []
    for dialog in EXPECTED:
        problems += check(sys.argv[1], dialog)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
