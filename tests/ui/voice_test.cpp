/*
 * Checks how a screen reader is picked from the setting and the engines found, that the choice
 * survives a save and load through an ini file, when progress figures are spoken, what check boxes
 * and date fields say on focus, and that a Voice set to no reader stays silent. resolveReaderFor
 * is a pure function, so a table covers it. The other tests supply their surroundings: a temporary
 * ini, a clock held in a variable, or a recording port that keeps what would be spoken.
 */
#include "ui/voice.h"

#include "base/iniFileLib.h"
#include "base/progressSpeech.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

// The table's fourth row shows that automatic gives no reader when only Orca is found. A fixed
// choice gives its own reader only if that engine is present. The out-of-range setting 7 resolves
// to none.
TEST(ResolveReader, AutomaticPrefersOrcaAndAFixedChoiceSpeaksOnlyWhenOn)
{
    struct Case {
        int setting;
        bool orca, dispatcher, espeak;
        int active;
    } const cases[] = {
        {readerAutomatic, true, true, true, readerOrca},
        {readerAutomatic, false, true, true, readerSpeechDispatcher},
        {readerAutomatic, false, false, true, readerEspeak},
        {readerAutomatic, true, false, false, readerNone},  // Orca without its speech service
        {readerOrca, false, true, true, readerNone},
        {readerSpeechDispatcher, true, true, true, readerSpeechDispatcher},
        {readerEspeak, true, true, false, readerNone},
        {readerEspeak, false, false, true, readerEspeak},
        {readerNone, true, true, true, readerNone},
        {7, true, true, true, readerNone},
    };
    // A single loop runs every row, so the streamed values identify which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(resolveReaderFor(c.setting, c.orca, c.dispatcher, c.espeak), c.active)
            << c.setting << c.orca << c.dispatcher << c.espeak;
    }
    EXPECT_STREQ(readerName(readerNone), "なし");
}

TEST(ReaderSetting, DefaultsToAutomaticAndRoundTrips)
{
    // The temporary directory starts empty, so the load finds no key and keeps the automatic
    // default.
    test::TempDir dir;
    IniFile ini(dir.file("Tavisto.ini"));
    Voice voice;
    voice.loadReaderSetting(ini);
    EXPECT_EQ(voice.readerSetting(), readerAutomatic);
    voice.setReaderSetting(readerEspeak);
    ASSERT_TRUE(voice.saveReaderSetting(ini));
    // A second, fresh Voice proves the value came back from the file and not from the first
    // object.
    Voice again;
    again.loadReaderSetting(ini);
    EXPECT_EQ(again.readerSetting(), readerEspeak);
}

TEST(ProgressSpeechTest, FirstFigureComesOnlyAfterFiveWholeSecondsAndNeverOverSpeech)
{
    // The clock lambda captures now by reference, so assigning now moves time for ProgressSpeech.
    double now = 100.2;
    ProgressSpeech progress([&] { return now; });
    test::RecordingSpeechPort port;
    progress.resetProgressSpeech();

    // 5.7 seconds have passed but nothing is said; at 106.0 the figure becomes due.
    now = 105.9;  // five boundaries crossed: not yet
    progress.speakProgress(port, 10, 100);
    EXPECT_TRUE(port.spoken.empty());

    now = 106.0;
    // While the port reports speaking, the due figure is held back rather than dropped: the next
    // call at the same time, with speaking off, speaks it.
    port.speaking = true;
    progress.speakProgress(port, 12, 100);
    EXPECT_TRUE(port.spoken.empty());

    port.speaking = false;
    progress.speakProgress(port, 12.5, 100);  // halves to the even neighbour
    EXPECT_EQ(port.spoken, std::vector<std::string>{" 12%　終了"});

    // At 108, two seconds after the last figure, nothing new is spoken; at 112 the 50 of 200 comes
    // out as 25%.
    now = 108;
    progress.speakProgress(port, 50, 200);
    EXPECT_EQ(port.spoken.size(), 1u);
    now = 112;
    progress.speakProgress(port, 50, 200);
    EXPECT_EQ(port.spoken.back(), " 25%　終了");
}

TEST(FocusSpeech, CheckBoxesAndDateFieldsSayTheirState)
{
    test::RecordingSpeechPort port;
    speakCheckBox(port, "曲名の読み上げ", true);
    speakCheckBox(port, "曲名の読み上げ", false);
    // Field index 0 and index 4 give different unit words after the label.
    speakDateField(port, "開始", 0, "2026");
    speakDateField(port, "開始", 4, "05");
    EXPECT_EQ(port.focusSpoken, (std::vector<std::string>{"曲名の読み上げ チェック", "曲名の読み上げ チェックなし",
                                                           "開始の　ねんの文字入力 2026", "開始の　ふんの文字入力 05"}));
    // Focus speech goes to focusSpoken only, a separate channel from spoken.
    EXPECT_TRUE(port.spoken.empty());
}

TEST(VoiceTest, NoReaderSpeaksNothingAndNeverWaits)
{
    Voice voice;
    voice.setReaderSetting(readerNone);
    // The probe reports Orca present, yet the fixed choice of none still resolves to none.
    voice.setOrcaProbe([] { return true; });
    voice.initSpeech();
    EXPECT_EQ(voice.resolveReader(), readerNone);
    // With no reader this call returns, and afterwards isSpeaking is false.
    voice.speakTextAndWait("テスト");
    EXPECT_FALSE(voice.isSpeaking());
}

}  // namespace
}  // namespace tavisto
