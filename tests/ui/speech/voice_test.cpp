#include "ui/speech/speechQueue.h"
#include "ui/speech/voice.h"

#include "base/iniFileLib.h"
#include "base/progressSpeech.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tavisto {
namespace {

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
    for (const Case& c : cases) {
        EXPECT_EQ(resolveReaderFor(c.setting, c.orca, c.dispatcher, c.espeak), c.active)
            << c.setting << c.orca << c.dispatcher << c.espeak;
    }
    EXPECT_STREQ(readerName(readerNone), "なし");
}

// What a reader without priorities of its own (eSpeak NG) says of a run of
// texts: each step queues a text while the one before may still be spoken.
TEST(SpeechQueueTest, EventsAreSaidWholeAndInOrderAndFocusTextsCutOnlyEachOther)
{
    using P = SpeechPriority;
    struct Step {
        const char* text;
        P priority;
        bool cuts;  // the text being said is cut off for it
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> heard;  // said to the end; every step comes while the one before is said
    } const cases[] = {
        {"a focus text waits for the event before it",
         {{"録音停止", P::event, false}, {"キャンセル ボタン", P::focus, false}},
         {"録音停止", "キャンセル ボタン"}},
        {"events never cut each other",
         {{"録音停止", P::event, false}, {"60秒後にシャットダウンします", P::event, false}},
         {"録音停止", "60秒後にシャットダウンします"}},
        {"a focus move cuts the focus text before it",
         {{"001 朝", P::focus, false}, {"002 昼", P::focus, true}, {"003 夜", P::focus, true}},
         {"003 夜"}},
        {"a title stays whole under the focus texts after it",
         {{"その他の設定", P::event, false}, {"OK ボタン", P::focus, false}, {"OK ボタン", P::focus, false}},
         {"その他の設定", "OK ボタン"}},
        {"an event cuts a focus text and goes before a waiting one",
         {{"曲リスト", P::focus, false}, {"再生中", P::event, true}},
         {"再生中"}},
        {"progress texts replace each other, the last one is said",
         {{" 10%　終了", P::progress, false}, {" 20%　終了", P::progress, false}, {" 30%　終了", P::progress, false},
          {"全て終了しました", P::event, false}},
         {" 10%　終了", "全て終了しました", " 30%　終了"}},
    };
    for (const Case& c : cases) {
        SpeechQueue q;
        std::vector<std::string> heard;
        std::string current;
        for (const Step& s : c.steps) {
            const bool cut = q.push(s.text, s.priority);
            EXPECT_EQ(cut, s.cuts) << c.name << ": " << s.text;
            if (cut) {
                q.ended();
                current.clear();
            }
            if (!q.speaking()) {
                q.next(current);
            }
        }
        while (!current.empty()) {
            heard.push_back(current);
            q.ended();
            current.clear();
            q.next(current);
        }
        EXPECT_EQ(heard, c.heard) << c.name;
    }
}

TEST(ReaderSetting, DefaultsToAutomaticAndRoundTrips)
{
    test::TempDir dir;
    IniFile ini(dir.file("Tavisto.ini"));
    Voice voice;
    voice.loadReaderSetting(ini);
    EXPECT_EQ(voice.readerSetting(), readerAutomatic);
    voice.setReaderSetting(readerEspeak);
    ASSERT_TRUE(voice.saveReaderSetting(ini));
    Voice again;
    again.loadReaderSetting(ini);
    EXPECT_EQ(again.readerSetting(), readerEspeak);
}

TEST(ProgressSpeechTest, FirstFigureComesOnlyAfterFiveWholeSecondsAndNeverOverSpeech)
{
    double now = 100.2;
    ProgressSpeech progress([&] { return now; });
    test::RecordingSpeechPort port;
    progress.resetProgressSpeech();

    now = 105.9;  // five boundaries crossed: not yet
    progress.speakProgress(port, 10, 100);
    EXPECT_TRUE(port.spoken.empty());

    now = 106.0;
    port.speaking = true;
    progress.speakProgress(port, 12, 100);
    EXPECT_TRUE(port.spoken.empty());

    port.speaking = false;
    progress.speakProgress(port, 12.5, 100);  // halves to the even neighbour
    EXPECT_EQ(port.spoken, std::vector<std::string>{" 12%　終了"});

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
    speakDateField(port, "開始", 0, "2026");
    speakDateField(port, "開始", 4, "05");
    EXPECT_EQ(port.focusSpoken, (std::vector<std::string>{"曲名の読み上げ チェック", "曲名の読み上げ チェックなし",
                                                           "開始の　ねんの文字入力 2026", "開始の　ふんの文字入力 05"}));
    EXPECT_TRUE(port.spoken.empty());
}

TEST(VoiceTest, NoReaderSpeaksNothingAndNeverWaits)
{
    Voice voice;
    voice.setReaderSetting(readerNone);
    voice.setOrcaProbe([] { return true; });
    voice.initSpeech();
    EXPECT_EQ(voice.resolveReader(), readerNone);
    voice.speakTextAndWait("テスト");
    EXPECT_FALSE(voice.isSpeaking());
}

// What the code under test writes to stderr.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& path) : path_(path)
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    std::string text()
    {
        std::fflush(stderr);
        return test::readFile(path_);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    std::string path_;
    int saved_;
};

TEST(EspeakTest, NoSoundServerIsSaidOnceInTheProgramsWordsAndOnlyWhenSpeaking)
{
    test::TempDir dir;
    const char* old = std::getenv("PULSE_SERVER");
    const std::string kept = old ? old : "";
    ::setenv("PULSE_SERVER", ("unix:" + dir.file("no-server")).c_str(), 1);
    {
        StderrCapture err(dir.file("stderr.txt"));
        Voice voice;
        voice.setReaderSetting(readerEspeak);
        voice.setOrcaProbe([] { return false; });
        voice.initSpeech();
        ASSERT_EQ(voice.resolveReader(), readerEspeak);
        EXPECT_EQ(err.text(), "") << "the sound output was opened before anything was said";
        voice.speakText("テープが空です");
        voice.speakText("再生中");
        EXPECT_FALSE(voice.isSpeaking());
        const std::string said = err.text();
        EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
        EXPECT_EQ(said,
                  "Tavisto: サウンドサーバー(PulseAudio/PipeWire)が見つかりません。eSpeak NGの読み上げは聞こえません。\n");
    }
    if (old) {
        ::setenv("PULSE_SERVER", kept.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
}

}  // namespace
}  // namespace tavisto
