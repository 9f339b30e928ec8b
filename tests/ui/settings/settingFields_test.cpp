#include "ui/settings/settingFields.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

OtherSettingsInput goodInput()
{
    OtherSettingsInput in;
    in.numBuffers = "3";
    in.timeMachineValue = "3";
    in.blankLevel = "-50";
    in.fastPlayCellTime = "100";
    in.autoSongDelimiterInterval = "10";
    in.autoNameNumber = "1";
    in.adjustStep = "0.1";
    in.adjustStep2 = "0.5";
    return in;
}

TEST(SettingFieldsTest, ANumberIsDecimalWithBlanksAroundAndNothingElse)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"12", true, 12},    {" -50 ", true, -50}, {"0.5", true, 0.5}, {"", false, 0},
                 {"  ", false, 0},    {"abc", false, 0},    {"12a", false, 0},  {"0x10", false, 0},
                 {"1e3", false, 0},   {"inf", false, 0},    {"nan", false, 0},  {"1.2.3", false, 0},
                 {"-", false, 0},     {"１２", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(parseNumber(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(SettingFieldsTest, ALimitedFieldNamesItsCaptionAndTheBoundItBroke)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"abc", "「新規テープファイルの最大曲数」が数字ではありません。"},
        {"", "「新規テープファイルの最大曲数」が数字ではありません。"},
        {"9", "「新規テープファイルの最大曲数」が小さすぎます。最小値は10です。"},
        {"-5", "「新規テープファイルの最大曲数」が小さすぎます。最小値は10です。"},
        {"32768", "「新規テープファイルの最大曲数」が大きすぎます。最大値は32767です。"},
        {"99999999999999999999", "「新規テープファイルの最大曲数」が大きすぎます。最大値は32767です。"},
        {"10", ""},
        {"32767", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(validateNumberField(c.text, "新規テープファイルの最大曲数", 10, 32767, v), c.message);
        if (!*c.message) {
            EXPECT_EQ(v, std::stod(c.text));
        }
    }
}

TEST(SettingFieldsTest, EveryBoxOfTheOtherSettingsRefusesWhatCannotBeStored)
{
    const struct {
        std::string OtherSettingsInput::*field;
        const char* text;
        const char* message;
    } cases[] = {
        {&OtherSettingsInput::numBuffers, "x", "「基本バッファ数」が数字ではありません。"},
        {&OtherSettingsInput::numBuffers, "", "「基本バッファ数」が数字ではありません。"},
        {&OtherSettingsInput::numBuffers, "-3", "「基本バッファ数」が小さすぎます。最小値は3です。"},
        {&OtherSettingsInput::numBuffers, "70000", "「基本バッファ数」が大きすぎます。最大値は1000です。"},
        {&OtherSettingsInput::timeMachineValue, "abc", "「タイムマシン時間(秒)」が数字ではありません。"},
        {&OtherSettingsInput::timeMachineValue, "-1", "「タイムマシン時間(秒)」が小さすぎます。最小値は0です。"},
        {&OtherSettingsInput::timeMachineValue, "100000", "「タイムマシン時間(秒)」が大きすぎます。最大値は600です。"},
        {&OtherSettingsInput::blankLevel, "", "「ブランクレベル」が数字ではありません。"},
        {&OtherSettingsInput::blankLevel, "5", "「ブランクレベル」が大きすぎます。最大値は0です。"},
        {&OtherSettingsInput::blankLevel, "-40000", "「ブランクレベル」が小さすぎます。最小値は-120です。"},
        {&OtherSettingsInput::fastPlayCellTime, "速い", "「早送りと巻き戻し単位」が数字ではありません。"},
        {&OtherSettingsInput::fastPlayCellTime, "49", "「早送りと巻き戻し単位」が小さすぎます。最小値は50です。"},
        {&OtherSettingsInput::fastPlayCellTime, "10001", "「早送りと巻き戻し単位」が大きすぎます。最大値は10000です。"},
        {&OtherSettingsInput::autoSongDelimiterInterval, "ten", "自動曲間挿入のインターバルが数字ではありません。"},
        {&OtherSettingsInput::autoSongDelimiterInterval, "0",
         "「自動曲間挿入のインターバル(分)」が小さすぎます。最小値は1です。"},
        {&OtherSettingsInput::autoSongDelimiterInterval, "99999",
         "「自動曲間挿入のインターバル(分)」が大きすぎます。最大値は1440です。"},
        {&OtherSettingsInput::autoNameNumber, "", "自動曲名挿入の番号が数字ではありません。"},
        {&OtherSettingsInput::autoNameNumber, "-1", "「自動曲名入力で使用する番号」が小さすぎます。最小値は0です。"},
        {&OtherSettingsInput::autoNameNumber, "40000", "「自動曲名入力で使用する番号」が大きすぎます。最大値は32767です。"},
        {&OtherSettingsInput::adjustStep, "a", "微調整の刻みが数字ではありません。"},
        {&OtherSettingsInput::adjustStep, "-0.5", "「微調整の刻み(秒)」が小さすぎます。最小値は0です。"},
        {&OtherSettingsInput::adjustStep2, "", "加速時の微調整の刻みが数字ではありません。"},
        {&OtherSettingsInput::adjustStep2, "1e9", "加速時の微調整の刻みが数字ではありません。"},
        {&OtherSettingsInput::adjustStep2, "5000", "「加速時の微調整の刻み(秒)」が大きすぎます。最大値は3600です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OtherSettingsInput in = goodInput();
        in.*c.field = c.text;
        OtherSettingsNumbers out;
        out.numBuffers = 77;
        EXPECT_EQ(validateOtherSettings(in, out), c.message);
        EXPECT_EQ(out.numBuffers, 77) << "nothing is handed out from a refused input";
    }
}

TEST(SettingFieldsTest, TheFirstFailureWinsAndTheStopPeriodMustBeLonger)
{
    OtherSettingsInput in = goodInput();
    in.blankLevel = "x";
    in.adjustStep = "y";
    OtherSettingsNumbers out;
    EXPECT_EQ(validateOtherSettings(in, out), "「ブランクレベル」が数字ではありません。");

    const struct {
        bool stopOn;
        int blank;
        int stop;
        bool ok;
    } cases[] = {{true, 4, 4, false}, {true, 5, 4, false}, {true, 4, 5, true}, {false, 4, 4, true}};
    for (const auto& c : cases) {
        in = goodInput();
        in.useBlankRecStop = c.stopOn;
        in.blankCountThreshold = c.blank;
        in.blankCountRecStopThreshold = c.stop;
        EXPECT_EQ(validateOtherSettings(in, out).empty(), c.ok) << c.blank << " " << c.stop;
        if (!c.ok) {
            EXPECT_EQ(validateOtherSettings(in, out),
                      "録音自動停止用のブランク期間は通常のブランク期間より長く設定してください。");
        }
    }
}

TEST(SettingFieldsTest, PassingValuesAreRoundedAndSmallStepsRaised)
{
    OtherSettingsInput in = goodInput();
    in.numBuffers = " 4.6 ";
    in.blankLevel = "-45.5";
    in.adjustStep = "0";
    in.adjustStep2 = "0.05";
    in.timeMachineValue = "2.5";
    OtherSettingsNumbers out;
    ASSERT_EQ(validateOtherSettings(in, out), "");
    EXPECT_EQ(out.numBuffers, 5);
    EXPECT_EQ(out.blankLevel, -46);  // halves to even
    EXPECT_EQ(out.adjustStep, 0.1);
    EXPECT_EQ(out.adjustStep2, 0.1);
    EXPECT_EQ(out.timeMachineValue, 2.5);
}

TEST(SettingFieldsTest, NearestEntryTakesTheFirstOfEquals)
{
    const std::vector<double> sizes{0.2, 0.4, 0.7, 1.5, 3.0};
    EXPECT_EQ(nearestIndex(sizes, 0.4), 1);
    EXPECT_EQ(nearestIndex(sizes, 1.1), 3);
    EXPECT_EQ(nearestIndex(sizes, 100), 4);
    EXPECT_EQ(nearestIndex({1, 2, 4, 8}, 3), 1);
    EXPECT_EQ(nearestIndex({1, 2, 4, 8}, -5), 0);
}

}  // namespace
}  // namespace tavisto
