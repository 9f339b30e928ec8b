#pragma once
// The program-wide settings of the sections General and MP3, and the
// recording format of section Format. Every member starts at its built-in
// default; loading only replaces what the file holds.

#include "base/waveFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavisto {

class IniFile;

// A radio stream the user saved under a name of their own (section Streams).
struct SavedStream {
    std::string name;
    std::string url;
};

constexpr int maxSavedStreams = 100;

struct Settings {
    // General
    std::int32_t recDevice = -1;
    std::int32_t playDevice = -1;
    std::string recDeviceName;
    std::string playDeviceName;
    std::string recDeviceServerName;  // "" when only the name is known (older files)
    std::string playDeviceServerName;
    std::int16_t fastPlayRate = 4;
    std::int16_t fastPlayRate2 = 8;
    std::int32_t fastPlayCellTimeInMilliSecond = 100;
    bool isFastPlayMomental = true;
    std::int16_t freeSpaceMarginInBeki = 20;
    bool useMonitorTime = false;
    double waveBufferSizeInTime = 0.4;
    std::int16_t numWaveOutBuffers = 3;
    bool timeMachineOn = false;
    double timeMachineValueInSecond = 3;
    std::int16_t blankCountThreshold = 4;
    std::int16_t blankCountRecStopThreshold = 20;
    std::int16_t blankLevelThreshold = -50;
    bool useAutoSongDelimiter = true;
    bool useAutoSongDelimiterWithInterval = false;
    std::int16_t autoSongDelimiterInterval = 10;
    bool useBlankRecStop = false;
    bool doVoiceSongName = false;
    bool doVoiceMarkComment = false;
    bool usePlayList = false;
    bool useRepeat = false;
    bool fastPlayAccel = false;
    bool playAfterRewind = false;
    double adjustStep = 0.1;
    double adjustStep2 = 0.5;
    std::string exportFolder;
    bool recStopExport = false;
    bool recStopShutdown = false;
    bool playStopShutdown = false;
    bool useHibernate = false;
    bool useSuspend = false;
    bool useAutoNameDate = false;
    bool endlessEnabled = false;
    bool inputOverBeep = false;
    bool recOverHold = false;
    bool playOverHold = false;
    bool recPeakHold = false;
    bool playPeakHold = false;
    std::int16_t recVolume = 0;
    std::int16_t playVolume = 0;
    bool useRecVolume = false;
    bool usePlayVolume = false;
    bool useAutoMute = false;
    bool useAutoLevel = false;
    std::int16_t exportFormat = 0;
    std::int16_t exportOverWrite = 0;
    std::int16_t exportType = 0;
    std::int32_t wmaBitRate = 64;
    std::int32_t flacCompressionLevel = 5;  // 0 fastest … 8 smallest, as the flac command counts
    std::int32_t opusBitRate = 96;          // kbps for stereo songs; mono ones take half
    bool autoDeleteOnExport = false;
    bool addSongNoOnExport = false;
    bool useKeyHook = false;
    // The deck is offered to the desktop's media keys and remotes (MPRIS);
    // their Stop ends a recording only with mediaStopEndsRecording.
    bool useMediaControls = true;
    bool mediaStopEndsRecording = false;
    // Streams offered beside the sound server's inputs; RecDeviceName holds
    // a stream's URL when one is the recording source.
    std::vector<SavedStream> savedStreams;

    // MP3
    std::int32_t mp3BitRate = 128;
    std::int32_t mp3BitRateVBRMin = 32;
    std::int32_t mp3BitRateVBRMax = 128;
    std::int32_t mp3OutputMode = 2;
    std::int32_t mp3PreEmphasis = 0;
    bool mp3UsePsy = false;
    bool mp3UseVBR = false;
    std::int32_t mp3VBR = 0;
};

// Device names by number, for the older numeric device keys; "" when the
// number names no device.
using DeviceNameByNumber = std::function<std::string(int)>;

// Every General and MP3 value back to its built-in default; the export folder
// becomes the documents folder given.
void setGeneralDefaults(Settings& s, const std::string& documentsFolder);

// Values are brought into their ranges as they are read.
void loadGeneralSettings(IniFile& ini, Settings& s, const DeviceNameByNumber& waveInName,
                         const DeviceNameByNumber& waveOutName);

// The saved stream of that URL, or nullptr.
const SavedStream* findSavedStream(const Settings& s, const std::string& url);

// Writes General, MP3 and Streams in one replacement of the file; false when the file
// could not be written (the caller carries on: settings are best effort).
bool saveGeneralSettings(IniFile& ini, const Settings& s);

// The format a new window starts from before the Format section is read.
WaveFormat builtInFormat();

// A section that gives an unusable format (findWaveFormatDamage) leaves the
// built-in format.
void loadFormatSetting(IniFile& ini, WaveFormat& format);
bool saveFormatSetting(IniFile& ini, const WaveFormat& format);

}  // namespace tavisto
