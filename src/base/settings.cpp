#include "base/settings.h"

#include "base/iniFileLib.h"
#include "base/streamUrl.h"

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// One list of the keys, in the order they are read and written, shared by the
// loader and the saver so the two can never disagree. The device keys and the
// export folder have rules of their own and are handled beside it.
template <typename S, typename Visit>
void forEachGeneralKey(S& s, Visit visit)
{
    // Beside the device names: the server's own names, which stay when a
    // description changes with the locale or the hardware.
    visit("General", "RecDeviceServerName", s.recDeviceServerName);
    visit("General", "PlayDeviceServerName", s.playDeviceServerName);
    visit("General", "FastPlayRate", s.fastPlayRate);
    visit("General", "FastPlayRate2", s.fastPlayRate2);
    visit("General", "FastPlayCellTimeInMilliSecond", s.fastPlayCellTimeInMilliSecond);
    visit("General", "IsFastPlayMomental", s.isFastPlayMomental);
    visit("General", "FreeSpaceMarginInBeki", s.freeSpaceMarginInBeki);
    visit("General", "UseMonitorTime", s.useMonitorTime);
    visit("General", "WaveBufferSizeInTime", s.waveBufferSizeInTime);
    visit("General", "NumWaveOutBuffers", s.numWaveOutBuffers);
    visit("General", "TimeMachineOn", s.timeMachineOn);
    visit("General", "TimeMachineValueInSecond", s.timeMachineValueInSecond);
    visit("General", "BlankCountThreshold", s.blankCountThreshold);
    visit("General", "BlankCountRecStopThreshold", s.blankCountRecStopThreshold);
    visit("General", "BlankLevelThreshold", s.blankLevelThreshold);
    visit("General", "useAutoSongDelimiter", s.useAutoSongDelimiter);
    visit("General", "useAutoSongDelimiterWithInterval", s.useAutoSongDelimiterWithInterval);
    visit("General", "autoSongDelimiterInterval", s.autoSongDelimiterInterval);
    visit("General", "useBlankRecStop", s.useBlankRecStop);
    visit("General", "DoVoiceSongName", s.doVoiceSongName);
    visit("General", "DoVoiceMarkComment", s.doVoiceMarkComment);
    visit("General", "UsePlayList", s.usePlayList);
    visit("General", "UseRepeat", s.useRepeat);
    visit("General", "FastPlayAccel", s.fastPlayAccel);
    visit("General", "PlayAfterRewind", s.playAfterRewind);
    visit("General", "AdjustStep", s.adjustStep);
    visit("General", "AdjustStep2", s.adjustStep2);
    visit("General", nullptr, s.exportFolder);
    visit("General", "RecStopExport", s.recStopExport);
    visit("General", "RecStopShutdown", s.recStopShutdown);
    visit("General", "PlayStopShutdown", s.playStopShutdown);
    visit("General", "UseHibernate", s.useHibernate);
    visit("General", "UseSuspend", s.useSuspend);
    visit("General", "UseAutoNameDate", s.useAutoNameDate);
    visit("General", "EndlessEnabled", s.endlessEnabled);
    visit("General", "InputOverBeep", s.inputOverBeep);
    visit("General", "RecOverHold", s.recOverHold);
    visit("General", "PlayOverHold", s.playOverHold);
    visit("General", "RecPeakHold", s.recPeakHold);
    visit("General", "PlayPeakHold", s.playPeakHold);
    visit("General", "RecVolume", s.recVolume);
    visit("General", "PlayVolume", s.playVolume);
    visit("General", "UseRecVolume", s.useRecVolume);
    visit("General", "UsePlayVolume", s.usePlayVolume);
    visit("General", "UseAutoMute", s.useAutoMute);
    visit("General", "UseAutoLevel", s.useAutoLevel);
    visit("General", "ExportFormat", s.exportFormat);
    visit("General", "ExportOverWrite", s.exportOverWrite);
    visit("General", "ExportType", s.exportType);
    visit("General", "WMABitRate", s.wmaBitRate);
    visit("General", "FLACCompressionLevel", s.flacCompressionLevel);
    visit("General", "OpusBitRate", s.opusBitRate);
    visit("General", "AutoDeleteOnExport", s.autoDeleteOnExport);
    visit("General", "AddSongNoOnExport", s.addSongNoOnExport);
    visit("General", "UseKeyHook", s.useKeyHook);
    visit("General", "UseMediaControls", s.useMediaControls);
    visit("General", "MediaStopEndsRecording", s.mediaStopEndsRecording);

    visit("MP3", "MP3BitRate", s.mp3BitRate);
    visit("MP3", "MP3BitRateVBRMin", s.mp3BitRateVBRMin);
    visit("MP3", "MP3BitRateVBRMax", s.mp3BitRateVBRMax);
    visit("MP3", "MP3OutputMode", s.mp3OutputMode);
    visit("MP3", "MP3PreEmphasis", s.mp3PreEmphasis);
    visit("MP3", "MP3UsePsy", s.mp3UsePsy);
    visit("MP3", "MP3UseVBR", s.mp3UseVBR);
    visit("MP3", "MP3VBR", s.mp3VBR);
}

template <typename F, typename Visit>
void forEachFormatKey(F& f, Visit visit)
{
    visit("Format", "wFormatTag", f.wFormatTag);
    visit("Format", "nChannels", f.nChannels);
    visit("Format", "nSamplesPerSec", f.nSamplesPerSec);
    visit("Format", "nAvgBytesPerSec", f.nAvgBytesPerSec);
    visit("Format", "nBlockAlign", f.nBlockAlign);
    visit("Format", "wBitsPerSample", f.wBitsPerSample);
    visit("Format", "cbSize", f.cbSize);
    visit("Format", "wSamplesPerBlock", f.wSamplesPerBlock);
}

// The export folder is read from "exportFolder" and written as "ExportFolder";
// keys ignore case, so both name one entry.
const char* const kExportFolderReadKey = "exportFolder";
const char* const kExportFolderWriteKey = "ExportFolder";

struct Reader {
    const IniFile& ini;
    void operator()(const char* section, const char* key, bool& v) const { ini.readIniBoolean(section, key, v); }
    void operator()(const char* section, const char* key, std::int16_t& v) const { ini.readIniInt16(section, key, v); }
    void operator()(const char* section, const char* key, std::int32_t& v) const { ini.readIniInt32(section, key, v); }
    void operator()(const char* section, const char* key, double& v) const { ini.readIniDouble(section, key, v); }
    void operator()(const char* section, const char* key, std::string& v) const
    {
        ini.readIniString(section, key ? key : kExportFolderReadKey, v);
    }
};

struct Writer {
    IniFile& ini;
    void operator()(const char* section, const char* key, bool v) const { ini.writeIniBoolean(section, key, v); }
    void operator()(const char* section, const char* key, std::int16_t v) const { ini.writeIniNumber(section, key, v); }
    void operator()(const char* section, const char* key, std::int32_t v) const { ini.writeIniNumber(section, key, v); }
    void operator()(const char* section, const char* key, double v) const { ini.writeIniNumber(section, key, v); }
    void operator()(const char* section, const char* key, const std::string& v) const
    {
        ini.writeIniString(section, key ? key : kExportFolderWriteKey, v);
    }
};

// A numeric device choice of an older file wins over the name and is turned
// into the name; a negative one means the name key is in charge.
void loadDevice(const IniFile& ini, const char* numberKey, const char* nameKey, std::int32_t& number,
                std::string& name, const DeviceNameByNumber& nameOf)
{
    number = -1;
    ini.readIniInt32("General", numberKey, number);
    if (number >= 0) {
        name = nameOf ? nameOf(number) : std::string();
    } else {
        ini.readIniString("General", nameKey, name);
    }
}

// Streams: NumStreams, then StreamName0/StreamUrl0 … in the order the list shows them.
void loadSavedStreams(const IniFile& ini, std::vector<SavedStream>& streams)
{
    std::int16_t count = -1;
    ini.readIniInt16("Streams", "NumStreams", count);
    if (count < 0) {
        return;  // none kept: what the caller holds stays
    }
    streams.clear();
    count = std::min<std::int16_t>(count, maxSavedStreams);
    for (int i = 0; i < count; ++i) {
        SavedStream st;
        ini.readIniString("Streams", "StreamName" + std::to_string(i), st.name);
        ini.readIniString("Streams", "StreamUrl" + std::to_string(i), st.url);
        // A hand-edited entry that names no stream would open a device by that name.
        if (isStreamUrl(st.url)) {
            streams.push_back(st);
        }
    }
}

void saveSavedStreams(IniFile& ini, const std::vector<SavedStream>& streams)
{
    const int count = static_cast<int>(std::min<std::size_t>(streams.size(), maxSavedStreams));
    ini.writeIniNumber("Streams", "NumStreams", count);
    for (int i = 0; i < count; ++i) {
        ini.writeIniString("Streams", "StreamName" + std::to_string(i), streams[static_cast<std::size_t>(i)].name);
        ini.writeIniString("Streams", "StreamUrl" + std::to_string(i), streams[static_cast<std::size_t>(i)].url);
    }
}

}  // namespace

const SavedStream* findSavedStream(const Settings& s, const std::string& url)
{
    for (const SavedStream& st : s.savedStreams) {
        if (st.url == url) {
            return &st;
        }
    }
    return nullptr;
}

void setGeneralDefaults(Settings& s, const std::string& documentsFolder)
{
    s = Settings{};
    s.exportFolder = documentsFolder;
}

void loadGeneralSettings(IniFile& ini, Settings& s, const DeviceNameByNumber& waveInName,
                         const DeviceNameByNumber& waveOutName)
{
    loadDevice(ini, "RecDevice", "RecDeviceName", s.recDevice, s.recDeviceName, waveInName);
    loadDevice(ini, "PlayDevice", "PlayDeviceName", s.playDevice, s.playDeviceName, waveOutName);
    forEachGeneralKey(s, Reader{ini});
    loadSavedStreams(ini, s.savedStreams);
    // Values outside what the dialogs offer are taken at the nearest end, so
    // a hand-edited file cannot, say, reserve the whole disk.
    s.freeSpaceMarginInBeki = std::clamp<std::int16_t>(s.freeSpaceMarginInBeki, 20, 29);
    if (!std::isfinite(s.waveBufferSizeInTime)) {
        s.waveBufferSizeInTime = Settings{}.waveBufferSizeInTime;
    }
    s.waveBufferSizeInTime = std::clamp(s.waveBufferSizeInTime, 0.2, 3.0);
    if (!std::isfinite(s.timeMachineValueInSecond)) {
        s.timeMachineValueInSecond = Settings{}.timeMachineValueInSecond;
    }
    s.timeMachineValueInSecond = std::clamp(s.timeMachineValueInSecond, 0.0, 3600.0);
    // The two exclude each other; a file with both asks for hibernation, as
    // it is what a power-off with both would do.
    if (s.useHibernate) {
        s.useSuspend = false;
    }
}

bool saveGeneralSettings(IniFile& ini, const Settings& s)
{
    IniFile::Batch batch(ini);
    ini.writeIniNumber("General", "RecDevice", -1);
    ini.writeIniString("General", "RecDeviceName", s.recDeviceName);
    ini.writeIniNumber("General", "PlayDevice", -1);
    ini.writeIniString("General", "PlayDeviceName", s.playDeviceName);
    forEachGeneralKey(s, Writer{ini});
    saveSavedStreams(ini, s.savedStreams);
    return batch.commit();
}

WaveFormat builtInFormat()
{
    return WaveFormat{};
}

void loadFormatSetting(IniFile& ini, WaveFormat& f)
{
    forEachFormatKey(f, Reader{ini});
    // A damaged section must not make tapes nothing can play.
    if (!findWaveFormatDamage(f).empty()) {
        f = builtInFormat();
    }
}

bool saveFormatSetting(IniFile& ini, const WaveFormat& f)
{
    IniFile::Batch batch(ini);
    forEachFormatKey(f, Writer{ini});
    return batch.commit();
}

}  // namespace tavisto
