#pragma once
// The program-wide switches the menus and the tool bar check: each setter
// stores the value and every open window shows it at once.

namespace tavisto {

class TavistoApp;

struct ProgramSwitches {
    static void setRecStopExport(TavistoApp& app, bool on);
    static void setRecStopShutdownAll(TavistoApp& app, bool on);
    static void setPlayStopShutdownAll(TavistoApp& app, bool on);
    // Hibernate and standby exclude each other: setting one clears the other.
    static void setHibernateAll(TavistoApp& app, bool on);
    static void setSuspendAll(TavistoApp& app, bool on);
    // Speaking of song names and mark comments during playback.
    static void setVoiceSongNameAll(TavistoApp& app, bool on);
    static void setVoiceMarkCommentAll(TavistoApp& app, bool on);
    // Every window shows the switches as they are now.
    static void refreshAllWindows(TavistoApp& app);
};

}  // namespace tavisto
