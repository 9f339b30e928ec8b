/*
 * Specialises the time dialog for fades. It supplies texts for the FadeInOut section, with
 * fade-out as the second choice, and right-aligns the time box. It also checks that only one song
 * is selected and narrows the time rule to whole seconds in the signed 16-bit range.
 */
#include "ui/editing/frmFadeInOut.h"

#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace tavisto {

namespace {

const EditTimeDialog::Texts kTexts = {
    "frmFadeInOut", "フェードイン・アウト", "操作", "フェードイン", "フェードアウト", "FadeInOut", "IsFadeOut", "10",
    "フェードイン・アウトの時間 ", "フェードイン・アウトの時間が数字ではありません。",
};

}  // namespace

frmFadeInOut::frmFadeInOut(SpeechPort& speech, MessagePort& messages, IniFile* settings, QWidget* parent)
    : EditTimeDialog(kTexts, speech, messages, settings, parent), optFadeIn(optFirst), optFadeOut(optSecond)
{
    // optFadeIn and optFadeOut are the base's first and second buttons under new object names.
    optFadeIn->setObjectName(QStringLiteral("optFadeIn"));
    optFadeOut->setObjectName(QStringLiteral("optFadeOut"));
    txtTime->setAlignment(Qt::AlignRight);
}

bool frmFadeInOut::mayOpen(int selectedSongs, MessagePort& messages)
{
    if (selectedSongs > 1) {
        messages.myMsgBox("複数の曲が選択されています。一つだけ選択してください。", vbOKOnly, "");
        return false;
    }
    return true;
}

bool frmFadeInOut::readTime(const QString& text, double& seconds) const
{
    // Whole seconds in 16 bits: a fraction rounds (halves to even), a number
    // beyond the range is not a time.
    if (!EditTimeDialog::readTime(text, seconds)) {
        return false;
    }
    // Example: "2.5" becomes 2 and "3.5" becomes 4; "-32768.4" becomes -32768 and passes, while
    // "40000" fails.
    seconds = std::nearbyint(seconds);
    return seconds >= -32768 && seconds <= 32767;
}

}  // namespace tavisto
