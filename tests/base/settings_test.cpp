#include "base/settings.h"

#include "base/iniFileLib.h"
#include "base/programFolder.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    IniFile ini{dir.file("Tavisto.ini")};
    Settings s;

    void SetUp() override { setGeneralDefaults(s, "/home/u/Documents"); }

    static std::string deviceName(int n) { return "device " + std::to_string(n); }
};

TEST_F(SettingsTest, AnEmptyFileKeepsEveryDefault)
{
    loadGeneralSettings(ini, s, deviceName, deviceName);
    EXPECT_EQ(s.fastPlayRate, 4);
    EXPECT_EQ(s.fastPlayRate2, 8);
    EXPECT_TRUE(s.isFastPlayMomental);
    EXPECT_DOUBLE_EQ(s.waveBufferSizeInTime, 0.4);
    EXPECT_EQ(s.blankLevelThreshold, -50);
    EXPECT_TRUE(s.useAutoSongDelimiter);
    EXPECT_EQ(s.exportFolder, "/home/u/Documents");
    EXPECT_EQ(s.wmaBitRate, 64);
    EXPECT_EQ(s.flacCompressionLevel, 5);
    EXPECT_EQ(s.opusBitRate, 96);
    EXPECT_EQ(s.mp3OutputMode, 2);
    EXPECT_EQ(s.recDeviceName, "");
}

TEST_F(SettingsTest, SaveAndLoadRoundTripEveryKind)
{
    s.fastPlayRate = 6;
    s.waveBufferSizeInTime = 0.2;
    s.exportFolder = "";
    s.recDeviceName = "USB マイク";
    s.recDeviceServerName = "alsa_input.usb-mic.analog-stereo";
    s.useKeyHook = true;
    s.useMediaControls = false;
    s.useAutoSongDelimiter = false;
    s.mp3VBR = 7;
    s.blankLevelThreshold = -42;
    s.flacCompressionLevel = 8;
    s.opusBitRate = 128;
    ASSERT_TRUE(saveGeneralSettings(ini, s));

    const std::string text = test::readFile(ini.path());
    EXPECT_NE(text.find("WaveBufferSizeInTime= .2\n"), std::string::npos);
    EXPECT_NE(text.find("RecDevice=-1\n"), std::string::npos);
    EXPECT_NE(text.find("ExportFolder=\n"), std::string::npos);
    EXPECT_NE(text.find("ExportFolderIsBlank=True\n"), std::string::npos);
    EXPECT_NE(text.find("[MP3]\n"), std::string::npos);
    EXPECT_NE(text.find("FLACCompressionLevel= 8\n"), std::string::npos);
    EXPECT_NE(text.find("OpusBitRate= 128\n"), std::string::npos);

    Settings back;
    setGeneralDefaults(back, "/elsewhere");
    loadGeneralSettings(ini, back, deviceName, deviceName);
    EXPECT_EQ(back.fastPlayRate, 6);
    EXPECT_DOUBLE_EQ(back.waveBufferSizeInTime, 0.2);
    EXPECT_EQ(back.exportFolder, "");  // emptied on purpose survives a restart
    EXPECT_EQ(back.recDeviceName, "USB マイク");
    EXPECT_EQ(back.recDeviceServerName, "alsa_input.usb-mic.analog-stereo");
    EXPECT_EQ(back.playDeviceServerName, "");
    EXPECT_TRUE(back.useKeyHook);
    EXPECT_FALSE(back.useMediaControls) << "offered by default, switched off on purpose";
    EXPECT_FALSE(back.useAutoSongDelimiter);
    EXPECT_EQ(back.mp3VBR, 7);
    EXPECT_EQ(back.blankLevelThreshold, -42);
    EXPECT_EQ(back.flacCompressionLevel, 8);
    EXPECT_EQ(back.opusBitRate, 128);
}

TEST_F(SettingsTest, OlderNumericDeviceKeysBecomeNames)
{
    test::writeFile(ini.path(), "[General]\nRecDevice=2\nRecDeviceName=ignored\nPlayDevice=-1\nPlayDeviceName=Speakers\n");
    loadGeneralSettings(ini, s, deviceName, deviceName);
    EXPECT_EQ(s.recDeviceName, "device 2");
    EXPECT_EQ(s.playDeviceName, "Speakers");

    ASSERT_TRUE(saveGeneralSettings(ini, s));
    std::int32_t recDevice = 0;
    ini.readIniInt32("General", "RecDevice", recDevice);
    EXPECT_EQ(recDevice, -1);  // migrated: the name rules from now on
    std::string name;
    ini.readIniString("General", "RecDeviceName", name);
    EXPECT_EQ(name, "device 2");
}

TEST_F(SettingsTest, ExportFolderIsOneKeyWhateverItsCase)
{
    test::writeFile(ini.path(), "[General]\nexportFolder=/old\n");
    loadGeneralSettings(ini, s, deviceName, deviceName);
    EXPECT_EQ(s.exportFolder, "/old");
    s.exportFolder = "/new";
    ASSERT_TRUE(saveGeneralSettings(ini, s));
    const std::string text = test::readFile(ini.path());
    EXPECT_EQ(text.find("ExportFolder="), std::string::npos) << "a second key was added";
    EXPECT_NE(text.find("exportFolder=/new\n"), std::string::npos);
}

TEST_F(SettingsTest, FormatRoundTripsAndStartsFromTheBuiltInFormat)
{
    WaveFormat f = builtInFormat();
    EXPECT_EQ(f.nSamplesPerSec, 44100);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400);
    loadFormatSetting(ini, f);
    EXPECT_EQ(f, builtInFormat());

    WaveFormat adpcm;
    adpcm.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    adpcm.nChannels = 1;
    adpcm.nSamplesPerSec = 22050;
    adpcm.nAvgBytesPerSec = 11100;
    adpcm.nBlockAlign = 512;
    adpcm.wBitsPerSample = 4;
    adpcm.cbSize = 2;
    adpcm.wSamplesPerBlock = 1017;
    ASSERT_TRUE(saveFormatSetting(ini, adpcm));
    WaveFormat back = builtInFormat();
    loadFormatSetting(ini, back);
    EXPECT_EQ(back, adpcm);
}

// A hand-edited file cannot push a value past what the dialogs offer: a
// margin of 2^200 bytes would stop every recording at once.
TEST_F(SettingsTest, ValuesAreBroughtIntoTheirRangesAsTheyAreRead)
{
    struct Case {
        const char* stored;
        std::int16_t margin;
        double bufferSeconds;
    } cases[] = {
        {"FreeSpaceMarginInBeki=200\nWaveBufferSizeInTime=0.7\n", 29, 0.7},
        {"FreeSpaceMarginInBeki=3\nWaveBufferSizeInTime=-1\n", 20, 0.2},
        {"FreeSpaceMarginInBeki=-5\nWaveBufferSizeInTime=1e300\n", 20, 3.0},
        {"FreeSpaceMarginInBeki=25\nWaveBufferSizeInTime=3\n", 25, 3.0},
    };
    for (const Case& c : cases) {
        test::writeFile(ini.path(), std::string("[General]\n") + c.stored);
        ini.reload();
        loadGeneralSettings(ini, s, deviceName, deviceName);
        EXPECT_EQ(s.freeSpaceMarginInBeki, c.margin) << c.stored;
        EXPECT_DOUBLE_EQ(s.waveBufferSizeInTime, c.bufferSeconds) << c.stored;
    }
}

TEST_F(SettingsTest, AFormatSectionThatMakesNoSenseLeavesTheBuiltInFormat)
{
    for (const char* stored : {"nChannels=0\n", "nAvgBytesPerSec=-1\n", "nBlockAlign=0\n", "wFormatTag=85\n",
                               "nSamplesPerSec=8000\n"}) {
        test::writeFile(ini.path(), std::string("[Format]\n") + stored);
        ini.reload();
        WaveFormat f = builtInFormat();
        f.nSamplesPerSec = 22050;  // what the window had before
        f.nAvgBytesPerSec = 88200;
        loadFormatSetting(ini, f);
        EXPECT_EQ(f, builtInFormat()) << stored;
    }
}

WaveFormat waveFormat(std::int16_t tag, std::int16_t channels, std::int32_t rate, std::int32_t avg, std::int16_t align,
                      std::int16_t bits, std::int16_t samplesPerBlock = 0)
{
    WaveFormat f;
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = avg;
    f.nBlockAlign = align;
    f.wBitsPerSample = bits;
    f.cbSize = tag == WAVE_FORMAT_IMA_ADPCM ? 2 : 0;
    f.wSamplesPerBlock = samplesPerBlock;
    return f;
}

TEST(WaveFormatDamage, OnlyFormatsTheEngineCanPlayPass)
{
    const std::int16_t pcm = WAVE_FORMAT_PCM;
    const std::int16_t ima = WAVE_FORMAT_IMA_ADPCM;
    struct Case {
        WaveFormat f;
        const char* damage;  // a word of the message, "" for a sound format
    } cases[] = {
        {waveFormat(pcm, 2, 44100, 176400, 4, 16), ""},
        {waveFormat(pcm, 1, 8000, 8000, 1, 8), ""},
        {waveFormat(pcm, 2, 48000, 192000, 4, 16), ""},
        {waveFormat(ima, 1, 22050, 11100, 512, 4, 1017), ""},
        {waveFormat(ima, 2, 44100, 44710, 512, 4, 505), ""},
        {waveFormat(ima, 1, 48000, 24041, 2048, 4, 4089), ""},
        {waveFormat(ima, 2, 44100, 44251, 2048, 4, 2041), ""},
        {waveFormat(85, 2, 44100, 176400, 4, 16), "録音形式"},
        {waveFormat(pcm, 0, 44100, 0, 0, 16), "チャンネル数"},
        {waveFormat(pcm, 3, 44100, 529200, 6, 16), "チャンネル数"},
        {waveFormat(pcm, 2, 7999, 31996, 4, 16), "サンプリング周波数"},
        {waveFormat(pcm, 2, 96000, 384000, 4, 16), "サンプリング周波数"},
        {waveFormat(pcm, 2, 44100, 264600, 6, 24), "量子化ビット数"},
        {waveFormat(pcm, 2, 44100, 176400, 0, 16), "nBlockAlign"},
        {waveFormat(pcm, 2, 44100, -1, 4, 16), "nAvgBytesPerSec"},
        {waveFormat(pcm, 2, 44100, INT32_MIN, 4, 16), "nAvgBytesPerSec"},
        {waveFormat(ima, 1, 22050, 11100, 512, 16, 1017), "量子化ビット数"},
        {waveFormat(ima, 1, 22050, 11100, 4, 4, 1), "nBlockAlign"},
        {waveFormat(ima, 1, 22050, 11100, 512, 4, 1000), "wSamplesPerBlock"},
        {waveFormat(ima, 1, 22050, 22050, 512, 4, 1017), "nAvgBytesPerSec"},
    };
    for (const Case& c : cases) {
        const std::string damage = findWaveFormatDamage(c.f);
        if (*c.damage == '\0') {
            EXPECT_EQ(damage, "") << c.f.wFormatTag << "/" << c.f.nChannels << "/" << c.f.nSamplesPerSec;
        } else {
            EXPECT_NE(damage.find(c.damage), std::string::npos) << c.damage << ": " << damage;
        }
    }
}

TEST_F(SettingsTest, ProgramFolderPrefersAWritableFileBesideTheExecutable)
{
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    EXPECT_EQ(resolveProgramFolder(dir.path()), dir.file("config/tavisto"));
    test::writeFile(settingsPathIn(dir.path()), "");
    EXPECT_EQ(resolveProgramFolder(dir.path()), dir.path());
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsTest, SavedStreamsRoundTripInOrderAndAHandEditedEntryWithoutAUrlIsDropped)
{
    s.savedStreams = {{"朝のニュース", "https://radio.example/news.m3u8"}, {"Jazz", "http://me:pw@jazz.example:8000/live"}};
    ASSERT_TRUE(saveGeneralSettings(ini, s));
    ini.writeIniString("Streams", "StreamUrl1", "/dev/dsp");
    Settings back;
    loadGeneralSettings(ini, back, deviceName, deviceName);
    ASSERT_EQ(back.savedStreams.size(), 1u);
    EXPECT_EQ(back.savedStreams[0].name, "朝のニュース");
    EXPECT_EQ(back.savedStreams[0].url, "https://radio.example/news.m3u8");
    EXPECT_EQ(findSavedStream(back, "https://radio.example/news.m3u8"), &back.savedStreams[0]);
    EXPECT_EQ(findSavedStream(back, "http://other/"), nullptr);
}

}  // namespace
}  // namespace tavisto
