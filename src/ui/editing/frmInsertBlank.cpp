/*
 * Specialises the time dialog for blanks: texts for the InsertBlank section, whose AtEnd key
 * records the end choice, a default of 4 seconds, and the base's rule that takes any finite
 * number.
 */
#include "ui/editing/frmInsertBlank.h"

#include <QRadioButton>

namespace tavisto {

namespace {

const EditTimeDialog::Texts kTexts = {
    "frmInsertBlank", "ブランク挿入", "挿入位置", "選択されている曲の先頭", "選択されている曲の末尾", "InsertBlank",
    "AtEnd", "4", "ブランクの時間 ", "ブランクの時間が数字ではありません。",
};

}  // namespace

frmInsertBlank::frmInsertBlank(SpeechPort& speech, MessagePort& messages, IniFile* settings, QWidget* parent)
    : EditTimeDialog(kTexts, speech, messages, settings, parent), optBegin(optFirst), optEnd(optSecond)
{
    optBegin->setObjectName(QStringLiteral("optBegin"));
    optEnd->setObjectName(QStringLiteral("optEnd"));
}

}  // namespace tavisto
