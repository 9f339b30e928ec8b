#pragma once
// Every command of a main window, one name each. The object name of its
// menu item (or button) is the command's name with its prefix, so a command
// can be traced from what a screen reader or a test finds.

namespace tavisto {

enum class CommandId : int {
    // File
    New, Open, NewWindow, OpenWindow, Close, Export, Import, ClearHistory,
    CopySongList, WriteSongList, PasteSongList, ReadSongList,
    RecStopExport, RecStopShutdown, PlayStopShutdown, Hibernate, Suspend, Exit,
    // Edit
    Undo, AddMarkAtRecPos, AddSongDelimiterAtRecPos, AddMarkAtPlayPos, AddSongDelimiterAtPlayPos,
    EditSelectedComment, RenumberSongs, DeleteSelectedMark, DeleteSelectedSongDelimiter,
    DeleteNextOfSelectedSongDelimiter, JoinSelectedSongs, JoinCheckedSongs, DeleteSelectedSong,
    DeleteSongsInPlayList, DeleteSongsOutPlayList, FadeInOutSelectedSong, InsertBlankToSelectedSong,
    Cut, Copy, Paste, PasteToTapeEnd, SelectAll, DeleteAll,
    AdjustSelectedMarkerBackward, AdjustSelectedMarkerForward,
    // Record
    RecStart, RecLevelCheck, ArmRecStart, PingPongRecStart, IntermittentRecStart, RecStop, ArmRecStop,
    RecOverHold, RecPeakHold, SetRecordable,
    // Play
    PlayStart, Forward, Rewind, PlayPrev, PlayNext, Head, Tail, MonitorStart, StopPlayOrMonitor,
    PlayList, CheckAll, Check, Uncheck, PlayOverHold, PlayPeakHold, Repeat, FastPlayAccel,
    DoVoiceSongName, DoVoiceMarkComment,
    // Settings
    Format, Timer, ExtTimer, OtherSetting, Reader, ExtendedSetting, TavistoVolume, PlayMixer, RecMixer,
    // Help
    ShowHelp, About,
    // Buttons and labels of the window without a menu item of their own
    RecStartButton, RecStopButton, FastPlayMomental, FastPlaySticky, TimerSetting,
    // The song list's popup menu, for the row it was opened on
    EditComment, MovePlayPos, JoinWithPrevSong, JoinWithNextSong, JoinSongs, DeleteMark, DeleteThisSong,
    ExportThisSong, AdjustMarkerBackward, AdjustMarkerForward, FadeInOutThisSong, InsertBlankToThisSong,
    Count
};

constexpr int kCommandCount = static_cast<int>(CommandId::Count);

}  // namespace tavisto
