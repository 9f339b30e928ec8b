/*
 * Checks the text of the settings number boxes without any widget. parseNumber filters characters
 * before strtod, and validateNumberField adds an inclusive minimum and maximum.
 * validateOtherSettings walks a fixed table of eight boxes in order and stops at the first
 * message, then compares the two blank periods. Only after that does it round the numbers into
 * their stored widths, so out is left untouched on any failure.
 */
#include "ui/settings/settingFields.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tavisto {

namespace {

std::string trimmed(const std::string& s)
{
    // Only spaces and tabs are stripped: for "  12 " b is 2 and e is 3, giving "12".
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string numberText(double v)
{
    std::ostringstream o;
    // Uses default stream formatting, so a limit such as 3600 or -120 prints as written.
    o << v;
    return o.str();
}

// A limit of the boxes below; the message names the caption and the range.
struct Field {
    const std::string& text;
    const char* caption;
    double minimum;
    double maximum;
    const char* notNumber;  // the message for letters and empty boxes
};

std::string check(const Field& f, double& value)
{
    // Text that is not a number gets the box's own message instead of the generic one from
    // validateNumberField.
    if (!parseNumber(f.text, value)) {
        return f.notNumber;
    }
    return validateNumberField(f.text, f.caption, f.minimum, f.maximum, value);
}

}  // namespace

bool parseNumber(const std::string& text, double& value)
{
    const std::string t = trimmed(text);
    if (t.empty()) {
        return false;
    }
    for (const char c : t) {
        // The filter rejects forms that strtod would accept, such as "1e3", "0x10" or "inf".
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) {
            return false;
        }
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // A text like "1.2.3" or "1-2" leaves end short of the text's end and fails; ERANGE catches
    // values too large for a double.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

std::string validateNumberField(const std::string& text, const std::string& caption, double minimum,
                                double maximum, double& value)
{
    double v = 0;
    if (!parseNumber(text, v)) {
        return "「" + caption + "」が数字ではありません。";
    }
    if (v < minimum) {
        return "「" + caption + "」が小さすぎます。最小値は" + numberText(minimum) + "です。";
    }
    if (v > maximum) {
        return "「" + caption + "」が大きすぎます。最大値は" + numberText(maximum) + "です。";
    }
    value = v;
    return {};
}

int nearestIndex(const std::vector<double>& entries, double value)
{
    // Empty entries give 0; the strict comparison keeps the first of equals, so {1, 3} with value
    // 2 gives 0.
    int best = 0;
    for (int i = 1; i < static_cast<int>(entries.size()); ++i) {
        if (std::fabs(entries[i] - value) < std::fabs(entries[best] - value)) {
            best = i;
        }
    }
    return best;
}

std::string validateOtherSettings(const OtherSettingsInput& in, OtherSettingsNumbers& out)
{
    double numBuffers = 0, timeMachine = 0, blankLevel = 0, cell = 0, interval = 0, number = 0, step = 0,
           step2 = 0;
    // The ranges keep the counts in 16 bits and the buffers in memory; the
    // steps start at 0 so that a smaller one can be raised to 0.1.
    const struct {
        Field field;
        double* value;
    } fields[] = {
        {{in.numBuffers, "基本バッファ数", 3, 1000, "「基本バッファ数」が数字ではありません。"}, &numBuffers},
        {{in.timeMachineValue, "タイムマシン時間(秒)", 0, 600, "「タイムマシン時間(秒)」が数字ではありません。"},
         &timeMachine},
        {{in.blankLevel, "ブランクレベル", -120, 0, "「ブランクレベル」が数字ではありません。"}, &blankLevel},
        {{in.fastPlayCellTime, "早送りと巻き戻し単位", 50, 10000, "「早送りと巻き戻し単位」が数字ではありません。"},
         &cell},
        {{in.autoSongDelimiterInterval, "自動曲間挿入のインターバル(分)", 1, 1440,
          "自動曲間挿入のインターバルが数字ではありません。"},
         &interval},
        {{in.autoNameNumber, "自動曲名入力で使用する番号", 0, 32767, "自動曲名挿入の番号が数字ではありません。"},
         &number},
        {{in.adjustStep, "微調整の刻み(秒)", 0, 3600, "微調整の刻みが数字ではありません。"}, &step},
        {{in.adjustStep2, "加速時の微調整の刻み(秒)", 0, 3600, "加速時の微調整の刻みが数字ではありません。"}, &step2},
    };
    for (const auto& f : fields) {
        std::string message = check(f.field, *f.value);
        if (!message.empty()) {
            return message;
        }
    }
    // Checked only when stopping on blank is on; equal periods fail too.
    if (in.useBlankRecStop && in.blankCountRecStopThreshold <= in.blankCountThreshold) {
        return "録音自動停止用のブランク期間は通常のブランク期間より長く設定してください。";
    }
    // nearbyint rounds in the current mode, by default to the nearest value with halves going to
    // even: 3.5 becomes 4 and 4.5 becomes 4. The ranges above keep every result within its integer
    // type.
    out.numBuffers = static_cast<std::int16_t>(std::nearbyint(numBuffers));
    out.timeMachineValue = timeMachine;
    out.blankLevel = static_cast<std::int16_t>(std::nearbyint(blankLevel));
    out.fastPlayCellTime = static_cast<std::int32_t>(std::nearbyint(cell));
    out.autoSongDelimiterInterval = static_cast<std::int16_t>(std::nearbyint(interval));
    out.autoNameNumber = static_cast<std::int16_t>(std::nearbyint(number));
    // A step of 0 or 0.05 is stored as 0.1.
    out.adjustStep = std::max(step, 0.1);
    out.adjustStep2 = std::max(step2, 0.1);
    return {};
}

}  // namespace tavisto
