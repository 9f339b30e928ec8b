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
    EXPECT_EQ(s.mp3OutputMode, 2);
    EXPECT_EQ(s.recDeviceName, "");
}

TEST_F(SettingsTest, SaveAndLoadRoundTripEveryKind)
{
    s.fastPlayRate = 6;
    s.waveBufferSizeInTime = 0.2;
    s.exportFolder = "";
    s.recDeviceName = "USB マイク";
    s.useKeyHook = true;
    s.useAutoSongDelimiter = false;
    s.mp3VBR = 7;
    s.blankLevelThreshold = -42;
    ASSERT_TRUE(saveGeneralSettings(ini, s));

    const std::string text = test::readFile(ini.path());
    EXPECT_NE(text.find("WaveBufferSizeInTime= .2\n"), std::string::npos);
    EXPECT_NE(text.find("RecDevice=-1\n"), std::string::npos);
    EXPECT_NE(text.find("ExportFolder=\n"), std::string::npos);
    EXPECT_NE(text.find("ExportFolderIsBlank=True\n"), std::string::npos);
    EXPECT_NE(text.find("[MP3]\n"), std::string::npos);

    Settings back;
    setGeneralDefaults(back, "/elsewhere");
    loadGeneralSettings(ini, back, deviceName, deviceName);
    EXPECT_EQ(back.fastPlayRate, 6);
    EXPECT_DOUBLE_EQ(back.waveBufferSizeInTime, 0.2);
    EXPECT_EQ(back.exportFolder, "");  // emptied on purpose survives a restart
    EXPECT_EQ(back.recDeviceName, "USB マイク");
    EXPECT_TRUE(back.useKeyHook);
    EXPECT_FALSE(back.useAutoSongDelimiter);
    EXPECT_EQ(back.mp3VBR, 7);
    EXPECT_EQ(back.blankLevelThreshold, -42);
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

TEST_F(SettingsTest, ProgramFolderPrefersAWritableFileBesideTheExecutable)
{
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    EXPECT_EQ(resolveProgramFolder(dir.path()), dir.file("config/tavisto"));
    test::writeFile(settingsPathIn(dir.path()), "");
    EXPECT_EQ(resolveProgramFolder(dir.path()), dir.path());
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace tavisto
