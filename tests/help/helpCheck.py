#!/usr/bin/env python3
"""The help a blind user learns the program from: every page reachable from
the contents by links that lead somewhere, every command of the command
table and every dialog explained on a page, and pages that speak of keys and
captions, not of clicks or of settings-file keys.

Usage: helpCheck.py SOURCE_DIR. Prints each fault and exits 1, else 0."""

import html.parser
import os
import re
import sys

CONTENTS = 'Abstruct.htm'

# Where each command is explained; its caption (without mnemonic, dots and
# the key names some captions carry) must appear on that page.
COMMAND_TOPICS = {
    'New': 'fileMenu.htm', 'Open': 'fileMenu.htm', 'NewWindow': 'fileMenu.htm', 'OpenWindow': 'fileMenu.htm',
    'Close': 'fileMenu.htm', 'Export': 'exportSongs.htm', 'Import': 'importWav.htm',
    'ClearHistory': 'fileMenu.htm', 'CopySongList': 'songListFiles.htm', 'WriteSongList': 'songListFiles.htm',
    'PasteSongList': 'songListFiles.htm', 'ReadSongList': 'songListFiles.htm', 'RecStopExport': 'autoStop.htm',
    'RecStopShutdown': 'autoStop.htm', 'PlayStopShutdown': 'autoStop.htm', 'Hibernate': 'autoStop.htm',
    'Suspend': 'autoStop.htm', 'Exit': 'fileMenu.htm',
    'Undo': 'editMenu.htm', 'AddMarkAtRecPos': 'editMenu.htm', 'AddSongDelimiterAtRecPos': 'editMenu.htm',
    'AddMarkAtPlayPos': 'editMenu.htm', 'AddSongDelimiterAtPlayPos': 'editMenu.htm',
    'EditSelectedComment': 'songNames.htm', 'RenumberSongs': 'songNames.htm',
    'DeleteSelectedMark': 'editMenu.htm', 'DeleteSelectedSongDelimiter': 'editMenu.htm',
    'DeleteNextOfSelectedSongDelimiter': 'editMenu.htm', 'JoinSelectedSongs': 'editMenu.htm',
    'JoinCheckedSongs': 'editMenu.htm', 'DeleteSelectedSong': 'editMenu.htm',
    'DeleteSongsInPlayList': 'editMenu.htm', 'DeleteSongsOutPlayList': 'editMenu.htm',
    'FadeInOutSelectedSong': 'fadeAndBlank.htm', 'InsertBlankToSelectedSong': 'fadeAndBlank.htm',
    'Cut': 'editMenu.htm', 'Copy': 'editMenu.htm', 'Paste': 'editMenu.htm', 'PasteToTapeEnd': 'editMenu.htm',
    'SelectAll': 'editMenu.htm', 'DeleteAll': 'editMenu.htm',
    'AdjustSelectedMarkerBackward': 'editMenu.htm', 'AdjustSelectedMarkerForward': 'editMenu.htm',
    'RecStart': 'recordMenu.htm', 'RecLevelCheck': 'recordMenu.htm', 'ArmRecStart': 'recordMenu.htm',
    'PingPongRecStart': 'recordMenu.htm', 'IntermittentRecStart': 'recordMenu.htm', 'RecStop': 'recordMenu.htm',
    'ArmRecStop': 'recordMenu.htm', 'RecOverHold': 'recordMenu.htm', 'RecPeakHold': 'recordMenu.htm',
    'SetRecordable': 'recordMenu.htm',
    'PlayStart': 'playMenu.htm', 'Forward': 'playMenu.htm', 'Rewind': 'playMenu.htm', 'PlayPrev': 'playMenu.htm',
    'PlayNext': 'playMenu.htm', 'Head': 'playMenu.htm', 'Tail': 'playMenu.htm', 'MonitorStart': 'playMenu.htm',
    'StopPlayOrMonitor': 'playMenu.htm', 'PlayList': 'playMenu.htm', 'CheckAll': 'playMenu.htm',
    'Check': 'playMenu.htm', 'Uncheck': 'playMenu.htm', 'PlayOverHold': 'playMenu.htm',
    'PlayPeakHold': 'playMenu.htm', 'Repeat': 'playMenu.htm', 'FastPlayAccel': 'playMenu.htm',
    'DoVoiceSongName': 'playMenu.htm', 'DoVoiceMarkComment': 'playMenu.htm',
    'Format': 'recordingFormat.htm', 'Timer': 'timerRecording.htm', 'ExtTimer': 'extendedTimerRecording.htm',
    'OtherSetting': 'otherSettings.htm', 'Reader': 'screenReader.htm', 'ExtendedSetting': 'extendedSettings.htm',
    'TavistoVolume': 'tavistoVolume.htm', 'PlayMixer': 'tavistoVolume.htm', 'RecMixer': 'tavistoVolume.htm',
    'ShowHelp': 'helpWindow.htm', 'About': 'helpWindow.htm',
    'RecStartButton': 'recordMenu.htm', 'RecStopButton': 'recordMenu.htm',
    'FastPlayMomental': 'otherSettings.htm', 'FastPlaySticky': 'otherSettings.htm',
    'TimerSetting': 'timerRecording.htm',
    'EditComment': 'songList.htm', 'MovePlayPos': 'songList.htm', 'JoinWithPrevSong': 'songList.htm',
    'JoinWithNextSong': 'songList.htm', 'JoinSongs': 'songList.htm', 'DeleteMark': 'songList.htm',
    'DeleteThisSong': 'songList.htm', 'ExportThisSong': 'songList.htm', 'AdjustMarkerBackward': 'songList.htm',
    'AdjustMarkerForward': 'songList.htm', 'FadeInOutThisSong': 'songList.htm',
    'InsertBlankToThisSong': 'songList.htm',
}

# Dialog classes that need no page of their own.
NOT_DIALOGS_OF_THEIR_OWN = {
    'frmHelp': 'the help window itself',
    'EditTimeDialog': 'the common base of the fade and blank dialogs',
}

FORBIDDEN_WORDS = ['クリック']


class PageText(html.parser.HTMLParser):
    """The text a screen reader reads (code excepted) and the links."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.links = []
        self.code_depth = 0

    def handle_starttag(self, tag, attrs):
        if tag in ('code', 'pre'):
            self.code_depth += 1
        if tag == 'a':
            href = dict(attrs).get('href')
            if href:
                self.links.append(href)

    def handle_endtag(self, tag):
        if tag in ('code', 'pre') and self.code_depth > 0:
            self.code_depth -= 1

    def handle_data(self, data):
        if self.code_depth == 0:
            self.text.append(data)


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def plain_caption(caption):
    c = re.sub(r'\(&.\)', '', caption).replace('&', '').replace('...', '')
    c = re.split(r' {2,}|\u3000| Alt\+', c)[0]
    return c.strip()


def main(source):
    faults = []
    help_dir = os.path.join(source, 'help')
    pages = {}
    for name in sorted(os.listdir(help_dir)):
        if name.endswith('.htm'):
            parser = PageText()
            parser.feed(read(os.path.join(help_dir, name)))
            pages[name] = parser

    # Links lead to pages; every page is linked from another and reachable
    # from the contents.
    linked_from = {name: set() for name in pages}
    for name, page in pages.items():
        for href in page.links:
            target = href.split('#')[0]
            if not target or ':' in target:
                continue
            if target not in pages:
                faults.append(f'{name}: link to {target}, which does not exist')
            else:
                linked_from[target].add(name)
    if CONTENTS not in pages:
        faults.append(f'the contents page {CONTENTS} is missing')
    else:
        reached, todo = {CONTENTS}, [CONTENTS]
        while todo:
            for href in pages[todo.pop()].links:
                target = href.split('#')[0]
                if target in pages and target not in reached:
                    reached.add(target)
                    todo.append(target)
        for name in pages:
            if name not in reached:
                faults.append(f'{name}: not reached from the contents by links')
    for name, sources in linked_from.items():
        if name != CONTENTS and not (sources - {name}):
            faults.append(f'{name}: no other page links to it')

    texts = {name: ''.join(page.text).replace('\n', '') for name, page in pages.items()}

    # Every command of the command table, on its page by its caption.
    ids_text = read(os.path.join(source, 'src/ui/commands/commandId.h'))
    enum = re.search(r'enum class CommandId[^{]*\{(.*?)\bCount\b', ids_text, re.S).group(1)
    enum = re.sub(r'//[^\n]*', '', enum)
    ids = [i.strip() for i in enum.split(',') if i.strip()]
    captions = dict(re.findall(r'\{C::(\w+), "\w+",\s*"([^"]*)"', read(os.path.join(source, 'src/ui/commands/commandRules.cpp'))))
    for cid in ids:
        topic = COMMAND_TOPICS.get(cid)
        if topic is None:
            faults.append(f'command {cid}: no topic in the table of this check')
            continue
        if topic not in pages:
            faults.append(f'command {cid}: its topic {topic} does not exist')
            continue
        caption = plain_caption(captions.get(cid, ''))
        if not caption:
            faults.append(f'command {cid}: no caption found in commandRules.cpp')
        elif caption not in texts[topic]:
            faults.append(f'command {cid}: "{caption}" is not on {topic}')
    for cid in COMMAND_TOPICS:
        if cid not in ids:
            faults.append(f'command {cid} of this check is no command of commandId.h')

    # Every dialog, in the F1 table of the program, with a page that exists.
    table = dict(re.findall(r'\{"(\w+)", "(\w+\.htm)"\}', read(os.path.join(source, 'src/ui/dialogs/dialogHelp.cpp'))))
    ui = os.path.join(source, 'src/ui')
    dialogs = set()
    for room, _, names in os.walk(ui):
        for name in names:
            path = os.path.join(room, name)
            if name.endswith('.h'):
                dialogs.update(re.findall(r'class (\w+) : public (?:QDialog|QFileDialog|EditTimeDialog)\b', read(path)))
            if name.endswith('.cpp'):
                dialogs.update(re.findall(r'setObjectName\(QStringLiteral\("(CommonDialog\w+)"\)\)', read(path)))
    for dialog in sorted(dialogs):
        if dialog in NOT_DIALOGS_OF_THEIR_OWN:
            continue
        topic = table.get(dialog)
        if topic is None:
            faults.append(f'dialog {dialog}: no topic in the F1 table of dialogHelp.cpp')
        elif topic not in pages:
            faults.append(f'dialog {dialog}: its topic {topic} does not exist')
    for topic in set(table.values()):
        if topic not in pages:
            faults.append(f'dialogHelp.cpp names {topic}, which does not exist')

    # Words for a mouse, and settings-file keys where a caption belongs.
    keys = set()
    for dirpath, _, files in os.walk(os.path.join(source, 'src')):
        for name in files:
            if name.endswith('.cpp'):
                for line in read(os.path.join(dirpath, name)).splitlines():
                    if re.search(r'\bvisit\(|Ini(?:String|Boolean|Int16|Int32|Number|Double)\w*\(', line):
                        keys.update(k for k in re.findall(r'"([A-Z][A-Za-z0-9]+)"', line) if re.search(r'[a-z][A-Z]', k))
    for name, text in texts.items():
        for word in FORBIDDEN_WORDS:
            if word in text:
                faults.append(f'{name}: uses "{word}"; say the key and what is heard')
        for key in sorted(keys):
            if re.search(r'(?<![A-Za-z0-9])' + key + r'(?![A-Za-z0-9])', text):
                faults.append(f'{name}: names the settings key {key}; name the caption of its control')

    for f in faults:
        print(f)
    print(f'{len(pages)} pages, {len(ids)} commands, {len(dialogs)} dialogs checked; {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
