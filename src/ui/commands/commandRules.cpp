/*
 * Holds one fixed table entry per command: its object name, its caption with the "&" mnemonic
 * marker, its shortcut text and a final flag set on entries such as the shutdown and repeat
 * options. commandInfo reads an entry by using the CommandId value as the array index, so the
 * table's order must match the enum, and a compile-time check enforces that. commandEnabled
 * decides from one DeckStatus snapshot whether a command can run now. commandChecked reads the
 * toggle commands' states from Settings. Both are pure functions, so callers can ask again after
 * each status change.
 */
#include "ui/commands/commandRules.h"

#include "base/settings.h"

#include <array>

namespace tavisto {
namespace {

using C = CommandId;

// In the order of CommandId.
constexpr std::array<CommandInfo, kCommandCount> kCommands = {{
    {C::New, "mnuNew", "新規(&N)...", "", false},
    {C::Open, "mnuOpen", "開く(&O)...", "", false},
    {C::NewWindow, "mnuNewWindow", "別ウインドウで新規(&S)...", "", false},
    {C::OpenWindow, "mnuOpenWindow", "別ウインドウで開く(&H)...", "", false},
    {C::Close, "mnuClose", "閉じる(&C)", "", false},
    {C::Export, "mnuExport", "&WAV/MP3/WMAファイルの作成...", "", false},
    {C::Import, "mnuImport", "W&AVファイルの読み込み...", "", false},
    {C::ClearHistory, "mnuClearHistory", "ファイルヒストリをクリアする", "", false},
    {C::CopySongList, "mnuCopySongList", "曲名リストをクリップボードにコピー(&B)", "", false},
    {C::WriteSongList, "mnuWriteSongList", "曲名リストのファイルを作成(&F)...", "", false},
    {C::PasteSongList, "mnuPasteSongList", "曲名リストをクリップボードから読みこむ(&R)", "", false},
    {C::ReadSongList, "mnuReadSongList", "曲名リストをファイルから読みこむ(&Y)...", "", false},
    {C::RecStopExport, "mnuRecStopExport", "録音が自動停止したらWAV/MP3/WMAに変換する(&J)", "", true},
    {C::RecStopShutdown, "mnuRecStopShutdown", "録音が自動停止したら電源を落とす(&D)", "", true},
    {C::PlayStopShutdown, "mnuPlayStopShutdown", "再生が自動停止したら電源を落とす(&T)", "", true},
    {C::Hibernate, "mnuHibernate", "シャットダウンの代わりに休止状態にする", "", true},
    {C::Suspend, "mnuSuspend", "シャットダウンの代わりにスタンバイにする", "", true},
    {C::Exit, "mnuExit", "終了(&X)", "", false},

    {C::Undo, "mnuUndo", "元に戻す", "Ctrl+Z", false},
    {C::AddMarkAtRecPos, "mnuAddMarkAtRecPos", "現在の録音位置にマークを追加", "Shift+Ins", false},
    {C::AddSongDelimiterAtRecPos, "mnuAddSongDelimiterAtRecPos", "現在の録音位置で曲を分割(&B)", "Ctrl+B", false},
    {C::AddMarkAtPlayPos, "mnuAddMarkAtPlayPos", "現在の再生位置にマークを追加", "Ctrl+Ins", false},
    {C::AddSongDelimiterAtPlayPos, "mnuAddSongDelimiterAtPlayPos", "現在の再生位置で曲を分割", "Ctrl+S", false},
    {C::EditSelectedComment, "mnuEditSelectedComment", "曲名 / コメントの編集", "F2", false},
    {C::RenumberSongs, "mnuRenumberSongs", "曲名の一括編集(&R)...", "", false},
    {C::DeleteSelectedMark, "mnuDeleteSelectedMark", "選択されているマークを削除", "Del", false},
    {C::DeleteSelectedSongDelimiter, "mnuDeleteSelectedSongDelimiter", "選択されている曲を1つ前の曲とつなげる(&P)", "",
     false},
    {C::DeleteNextOfSelectedSongDelimiter, "mnuDeleteNextOfSelectedSongDelimiter",
     "選択されている曲を次の曲とつなげる(&N)", "", false},
    {C::JoinSelectedSongs, "mnuJoinSelectedSongs", "選択されている複数曲をつなげる(&J)", "", false},
    {C::JoinCheckedSongs, "mnuJoinCheckedSongs", "プレイリスト中の曲を繋げる(&I)", "", false},
    {C::DeleteSelectedSong, "mnuDeleteSelectedSong", "選択されている曲を削除", "Shift+Del", false},
    {C::DeleteSongsInPlayList, "mnuDeleteSongsInPlayList", "プレイリスト中の曲を全て削除(&D)", "", false},
    {C::DeleteSongsOutPlayList, "mnuDeleteSongsOutPlayList", "プレイリスト中の曲以外を全て削除(&O)", "", false},
    {C::FadeInOutSelectedSong, "mnuFadeInOutSelectedSong", "フェードイン・アウト(&F)", "", false},
    {C::InsertBlankToSelectedSong, "mnuInsertBlankToSelectedSong", "ブランク挿入(&L)", "", false},
    {C::Cut, "mnuCut", "切り取り(&T)", "Ctrl+X", false},
    {C::Copy, "mnuCopy", "コピー(&C)", "Ctrl+C", false},
    {C::Paste, "mnuPaste", "貼り付け(&V)", "Ctrl+V", false},
    {C::PasteToTapeEnd, "mnuPasteToTapeEnd", "テープの最後に貼り付け(&E)", "", false},
    {C::SelectAll, "mnuSelectAll", "すべて選択(&S)", "Ctrl+A", false},
    {C::DeleteAll, "mnuDeleteAll", "全曲削除(&A)", "", false},
    // Alt+Up / Alt+Down are the window's keys; the captions name them.
    {C::AdjustSelectedMarkerBackward, "mnuAdjustSelectedMarkerBackward",
     "選択されている曲頭あるいはマークの位置を少し前に Alt+↑", "", false},
    {C::AdjustSelectedMarkerForward, "mnuAdjustSelectedMarkerForward",
     "選択されている曲頭あるいはマークの位置を少し後に Alt+↓", "", false},

    {C::RecStart, "mnuRecStart", "録音開始(&S)", "F5", false},
    {C::RecLevelCheck, "mnuRecLevelCheck", "録音レベルチェック(&L)", "Shift+F5", false},
    {C::ArmRecStart, "mnuArmRecStart", "（次の）曲が始まったら録音開始", "F7", false},
    {C::PingPongRecStart, "mnuPingPongRecStart", "ピンポン録音開始(&P)", "Ctrl+F5", false},
    {C::IntermittentRecStart, "mnuIntermittentRecStart", "間欠録音開始", "Ctrl+Shift+F5", false},
    {C::RecStop, "mnuRecStop", "録音停止(&T)", "F6", false},
    {C::ArmRecStop, "mnuArmRecStop", "今の曲が終わったら録音停止", "F8", false},
    {C::RecOverHold, "mnuRecOverHold", "&Over点灯ホールド", "", true},
    {C::RecPeakHold, "mnuRecPeakHold", "ピークホールド(&H)", "", true},
    {C::SetRecordable, "mnuSetRecordable", "このウインドウを録音可能にする(&R)", "", false},

    {C::PlayStart, "mnuPlayStart", "再生開始(&S)            テンキー 2 (NumLock On)", "", false},
    {C::Forward, "mnuForward", "早送り(&F)                テンキー 3 (NumLock On)", "", false},
    {C::Rewind, "mnuRewind", "巻き戻し(&R)             テンキー 1 (NumLock On)", "", false},
    {C::PlayPrev, "mnuPlayPrev", "前の曲(&P)               テンキー 7 (NumLock On)", "F11", false},
    {C::PlayNext, "mnuPlayNext", "次の曲(&N)               テンキー 9 (NumLock On)", "F12", false},
    {C::Head, "mnuHead", "テープの先頭(&H)                                  Home", "", false},
    {C::Tail, "mnuTail", "テープの終わり(&E)                                  End", "", false},
    {C::MonitorStart, "mnuMonitorStart", "モニタ開始(&M)", "F9", false},
    {C::StopPlayOrMonitor, "mnuStopPlayOrMonitor", "再生、モニタの停止(&T)　テンキー 0 (NumLock On)", "", false},
    {C::PlayList, "mnuPlayList", "プレイリスト再生(&L)", "", true},
    {C::CheckAll, "mnuCheckAll", "すべてプレイリストに追加/プレイリストからはずす(&A)", "", false},
    {C::Check, "mnuCheck", "選択されている曲をプレイリストに追加", "F3", false},
    {C::Uncheck, "mnuUncheck", "選択されている曲をプレイリストからはずす", "F4", false},
    {C::PlayOverHold, "mnuPlayOverHold", "&Over点灯ホールド", "", true},
    {C::PlayPeakHold, "mnuPlayPeakHold", "ピークホールド(&H)", "", true},
    {C::Repeat, "mnuRepeat", "リピート再生(&L)", "", true},
    {C::FastPlayAccel, "mnuFastPlayAccel", "早送り、巻き戻しの加速(&K)", "", true},
    {C::DoVoiceSongName, "mnuDoVoiceSongName", "曲名の読み上げ", "", true},
    {C::DoVoiceMarkComment, "mnuDoVoiceMarkComment", "マークコメントの読み上げ", "", true},

    {C::Format, "mnuFormat", "フォーマット(&F)...", "", false},
    {C::Timer, "mnuTimer", "簡単タイマー設定(&T)...", "", false},
    {C::ExtTimer, "mnuExtTimer", "拡張タイマー設定(&K)...", "", false},
    {C::OtherSetting, "mnuOtherSetting", "その他の設定(&S)...", "", false},
    {C::Reader, "mnuReader", "読み上げソフトの指定(&D)...", "", false},
    {C::ExtendedSetting, "mnuExtendedSetting", "高度な設定(&E)...", "", false},
    {C::TavistoVolume, "mnuTavistoVolume", "Tavistoボリューム(&V)...", "", false},
    {C::PlayMixer, "mnuPlayMixer", "システム標準再生ボリューム(&M)...", "", false},
    {C::RecMixer, "mnuRecMixer", "システム標準録音ボリューム(&R)...", "", false},

    {C::ShowHelp, "mnuShowHelp", "目次(&I)", "F1", false},
    {C::About, "mnuAbout", "バージョン情報(&A)...", "", false},

    {C::RecStartButton, "cmdRecStart", "録音開始", "", false},
    {C::RecStopButton, "cmdRecStop", "録音停止", "", false},
    {C::FastPlayMomental, "fastPlayMomental", "押している間だけ（早送り/巻き戻し）", "", true},
    {C::FastPlaySticky, "fastPlaySticky", "一度押したらそのまま（早送り/巻き戻し）", "", true},
    {C::TimerSetting, "lblTimerSetting", "タイマー設定", "", false},

    {C::EditComment, "mnuEditComment", "曲名 / コメントの編集(&E)", "", false},
    {C::MovePlayPos, "mnuMovePlayPos", "この位置に再生ポジションを移動(&M)", "", false},
    {C::JoinWithPrevSong, "mnuJoinWithPrevSong", "前の曲とつなげる(&P)", "", false},
    {C::JoinWithNextSong, "mnuJoinWithNextSong", "次の曲とつなげる(&N)", "", false},
    {C::JoinSongs, "mnuJoinSongs", "曲同士をつなげる(&J)", "", false},
    {C::DeleteMark, "mnuDeleteMark", "マークの削除(&M)", "", false},
    {C::DeleteThisSong, "mnuDeleteThisSong", "この曲を削除(&D)", "", false},
    {C::ExportThisSong, "mnuExportThisSong", "&WAV/MP3/WMAファイルの作成...", "", false},
    {C::AdjustMarkerBackward, "mnuAdjustMarkerBackward", "曲頭あるいはマークの位置を少し前に Alt+↑", "", false},
    {C::AdjustMarkerForward, "mnuAdjustMarkerForward", "曲頭あるいはマークの位置を少し後に Alt+↓", "", false},
    {C::FadeInOutThisSong, "mnuFadeInOutThisSong", "フェードイン・アウト(&F)", "", false},
    {C::InsertBlankToThisSong, "mnuInsertBlankToThisSong", "ブランク挿入(&L)", "", false},
}};

// Walks the table once and checks that every slot holds the command whose enum value equals its
// index. If New and Open were swapped, slot 0 would hold Open (1), and the check would return
// false.
constexpr bool tableInOrder()
{
    for (int i = 0; i < kCommandCount; ++i) {
        // A table with too few entries also fails here: the slots left unfilled get id 0 (New),
        // which differs from their index from slot 1 on.
        if (static_cast<int>(kCommands[static_cast<std::size_t>(i)].id) != i) {
            return false;
        }
    }
    return true;
}
// Evaluated while compiling, so a misordered or short table stops the build instead of giving the
// wrong caption or name at run time.
static_assert(tableInOrder(), "kCommands must list every command in the order of CommandId");

}  // namespace

const CommandInfo& commandInfo(CommandId id)
{
    // Valid only for ids below CommandId::Count, because the enum value is the array index with no
    // range check.
    return kCommands[static_cast<std::size_t>(id)];
}

// Any command not named in the switch below, such as New, Open, Exit, the settings dialogs and
// help, falls to the default and is always enabled.
bool commandEnabled(CommandId id, const DeckStatus& s)
{
    const bool open = s.tapeOpen;
    // Recording needs an open, writable tape in the window that may record.
    const bool rec = open && s.recordable && !s.readOnly;
    // Three views of the selected row: a song, a mark, or anything at all. They let the song
    // list's popup commands and the Edit menu share the same rules.
    const bool song = s.selectedRow == RowKind::song;
    const bool mark = s.selectedRow == RowKind::mark;
    const bool row = s.selectedRow != RowKind::none;
    // A recording whose stop is already pending counts as not recording here, so RecStop and
    // ArmRecStop grey out as soon as the stop is requested.
    const bool recordingOn = s.recording && !s.stopPending;
    // An armed start waits for sound; a level check only shows the meter and
    // leaves the other ways of starting open.
    const bool waitingToStart = s.startArmed && !s.levelCheck;
    // Recording, an armed start (a level check included) and monitoring all hold the input, so any
    // of them locks the format.
    const bool busyInput = s.recording || s.startArmed || s.activity == DeckActivity::monitoring;
    switch (id) {
    case C::Close:
    case C::Export:
    case C::Import:
    case C::CopySongList:
    case C::WriteSongList:
    case C::PasteSongList:
    case C::ReadSongList:
    case C::AddMarkAtRecPos:
    case C::AddSongDelimiterAtRecPos:
    case C::AddMarkAtPlayPos:
    case C::AddSongDelimiterAtPlayPos:
    case C::RenumberSongs:
    case C::JoinCheckedSongs:
    case C::DeleteSongsInPlayList:
    case C::DeleteSongsOutPlayList:
    case C::SelectAll:
    case C::DeleteAll:
    case C::AdjustSelectedMarkerBackward:
    case C::AdjustSelectedMarkerForward:
    case C::Forward:
    case C::Rewind:
    case C::PlayPrev:
    case C::PlayNext:
    case C::Head:
    case C::Tail:
    case C::CheckAll:
    case C::Check:
    case C::Uncheck:
        // These only need a tape to work on; the selection and the deck's activity do not matter
        // to them.
        return open;

    case C::Undo:
        return s.undoAvailable;
    case C::EditSelectedComment:
        // The editing commands below depend on the kind of row selected and ignore whether the
        // tape is open. An open tape seems to be needed to have a selected row at all.
        return row;
    case C::DeleteSelectedMark:
        return mark;
    case C::DeleteSelectedSongDelimiter:
    case C::DeleteNextOfSelectedSongDelimiter:
    case C::JoinSelectedSongs:
    case C::DeleteSelectedSong:
    case C::Cut:
    case C::Copy:
        return song;
    case C::FadeInOutSelectedSong:
    case C::InsertBlankToSelectedSong:
    case C::FadeInOutThisSong:
    case C::InsertBlankToThisSong:
        // They rewrite audio through the append run the recording holds.
        return song && !s.recording;
    case C::Paste:
        // With nothing to paste the command would do nothing.
        return open && s.clipboardHasSongs && (song || !s.hasMarkers);
    case C::PasteToTapeEnd:
        return open && s.clipboardHasSongs;

    case C::RecStartButton:
    case C::TimerSetting:
        return rec;
    case C::RecStart:
        // While a stop is armed the same command disarms it.
        return rec && (!s.recording || (s.stopArmed && !s.intermittent && !s.pingPong));
    case C::PingPongRecStart:
        // Either a fresh start with nothing recording and no armed start waiting, or a running
        // ping-pong recording with its stop armed and no stop yet pending. An intermittent
        // recording setup excludes both cases.
        return rec && !s.intermittent &&
               ((!s.recording && !waitingToStart) || (recordingOn && s.stopArmed && s.pingPong));
    case C::ArmRecStart:
        // A level check sets startArmed but not waitingToStart, so arming a start stays possible
        // while the meter is shown.
        return rec && !s.recording && !waitingToStart;
    case C::IntermittentRecStart:
        return rec && !s.intermittent && !s.recording && !waitingToStart;
    case C::RecLevelCheck:
        // This one tests startArmed directly, so a second level check is blocked while one is
        // running.
        return rec && !s.recording && !s.startArmed;
    case C::RecStop:
    case C::RecStopButton:
        // This stays enabled while any start is armed, a level check included, even though nothing
        // is being recorded yet.
        return recordingOn || s.startArmed;
    case C::ArmRecStop:
        // Enabled only once per recording: after the stop is armed, the command greys out until
        // the recording ends.
        return recordingOn && !s.stopArmed;
    case C::SetRecordable:
        // Offered only to a window that cannot record yet.
        return !s.recordable;

    case C::PlayStart:
        // Monitoring does not block playback, but a closed tape does.
        return open && s.activity != DeckActivity::playing;
    case C::MonitorStart:
        // Monitoring uses the recording input, so it needs the same open, writable, recordable
        // window as recording does.
        return rec && s.activity != DeckActivity::monitoring;
    case C::StopPlayOrMonitor:
        return s.activity != DeckActivity::idle;

    case C::Format:
        // The format is the tape's while it holds audio, and the input's
        // while it is in use.
        return !busyInput && !s.tapeHasAudio;

    case C::EditComment:
    case C::MovePlayPos:
    case C::AdjustMarkerBackward:
    case C::AdjustMarkerForward:
        return row;
    case C::JoinWithPrevSong:
    case C::JoinWithNextSong:
    case C::JoinSongs:
    case C::DeleteThisSong:
    case C::ExportThisSong:
        return song;
    case C::DeleteMark:
        return mark;

    default:
        return true;
    }
}

bool commandChecked(CommandId id, const Settings& settings)
{
    // Only the options stored in Settings are read here. Any other id reports unchecked, including
    // entries whose final table flag is set.
    switch (id) {
    case C::RecStopExport:
        return settings.recStopExport;
    case C::RecStopShutdown:
        return settings.recStopShutdown;
    case C::PlayStopShutdown:
        return settings.playStopShutdown;
    case C::Hibernate:
        return settings.useHibernate;
    case C::Suspend:
        return settings.useSuspend;
    case C::PlayList:
        return settings.usePlayList;
    case C::Repeat:
        return settings.useRepeat;
    case C::FastPlayAccel:
        return settings.fastPlayAccel;
    case C::DoVoiceSongName:
        return settings.doVoiceSongName;
    case C::DoVoiceMarkComment:
        return settings.doVoiceMarkComment;
    // The two fast-play styles come from one bool, so exactly one of them is checked and they
    // behave as a radio pair.
    case C::FastPlayMomental:
        return settings.isFastPlayMomental;
    case C::FastPlaySticky:
        return !settings.isFastPlayMomental;
    default:
        return false;
    }
}

}  // namespace tavisto
