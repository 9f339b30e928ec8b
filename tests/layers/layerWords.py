#!/usr/bin/env python3
"""The layers below the window speak of what the deck does, never of how the
window shows or takes it: no file under src/engine, src/tape or src/edit names
a widget, a picture, a key or a modifier, or builds a status bar text.

layerWords.py SOURCE_DIR: prints each offending line, exits 1 if any."""

import os
import re
import sys

LAYERS = ('src/engine', 'src/tape', 'src/edit')

# Each word with why it belongs to the window.
WORDS = [
    (r'\bQ(Widget|Label|PushButton|Action|Menu|Dialog|KeyEvent|Painter|Pixmap|Image)\b', 'a Qt widget or picture'),
    (r'\b(widget|button|picture|click(ed)?|tool ?bar|status ?bar|menu item)s?\b', 'a control of the window'),
    (r'(?<![A-Za-z])(pic|lbl|cmd|mnu|lvw|shp|img|tb)[A-Z]\w*', 'a control\'s name'),
    (r'\bTimer1\b', 'the window\'s timer'),
    (r'\b(Shift|Ctrl|Control|Alt|Enter|Esc|Del|Ins|F\d{1,2}|keypad|keyboard|arrow keys?)\b', 'a key or a modifier'),
    (r'(キー|ボタン|エンター|クリック|ステータスバー)', 'a key or a control, said to the user'),
    (r'\b\w*Status(Display|Bar)\b|\bset(Rec|Play)Status\s*\(\s*(const\s+)?std::string', 'a status bar text'),
]

# A message box's default button is the message's own style, not a control.
ALLOWED = re.compile(r'\bvbDefaultButton\d\b')


def offences(root):
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        text = ALLOWED.sub('', line)
                        for pattern, what in WORDS:
                            m = re.search(pattern, text)
                            if m:
                                yield f'{os.path.relpath(path, root)}:{number}: {what}: {m.group(0)!r}: {line.strip()}'
                                break


def main():
    found = list(offences(sys.argv[1] if len(sys.argv) > 1 else '.'))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
