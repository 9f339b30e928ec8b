#pragma once
// The number boxes of the settings dialogs as plain data: parsing, ranges and
// the messages for what cannot be stored, so the rules are checked without a
// window.

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

// A decimal number, blanks around it allowed: "12", "-50", "0.5". Letters,
// hexadecimal, infinities and an empty text are not numbers.
bool parseNumber(const std::string& text, double& value);

// "「caption」が数字ではありません。", "...が小さすぎます。最小値はminです。",
// "...が大きすぎます。最大値はmaxです。", or "" with value set when text passes.
std::string validateNumberField(const std::string& text, const std::string& caption, double minimum,
                                double maximum, double& value);

// The entry nearest to value; the first of equals.
int nearestIndex(const std::vector<double>& entries, double value);

// What the other settings dialog's boxes and combos hold when OK is pressed.
struct OtherSettingsInput {
    std::string numBuffers;
    std::string timeMachineValue;
    std::string blankLevel;
    std::string fastPlayCellTime;
    std::string autoSongDelimiterInterval;
    std::string autoNameNumber;
    std::string adjustStep;
    std::string adjustStep2;
    bool useBlankRecStop = false;
    int blankCountThreshold = 4;
    int blankCountRecStopThreshold = 20;
};

// The numbers that passed, in the units stored.
struct OtherSettingsNumbers {
    std::int16_t numBuffers = 3;
    double timeMachineValue = 3;
    std::int16_t blankLevel = -50;
    std::int32_t fastPlayCellTime = 100;
    std::int16_t autoSongDelimiterInterval = 10;
    std::int16_t autoNameNumber = 1;
    double adjustStep = 0.1;
    double adjustStep2 = 0.5;
};

// The first failure's message, or "" with out filled. Steps below 0.1 (but
// not negative) are raised to 0.1.
std::string validateOtherSettings(const OtherSettingsInput& in, OtherSettingsNumbers& out);

}  // namespace tavisto
