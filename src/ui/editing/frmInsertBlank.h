#pragma once
// "ブランク挿入": silence at the start or the end of the selected songs
// (InsertBlank section).

#include "ui/editing/editTimeDialog.h"

namespace tavisto {

class frmInsertBlank : public EditTimeDialog {
    Q_OBJECT
public:
    frmInsertBlank(SpeechPort& speech, MessagePort& messages, IniFile* settings, QWidget* parent = nullptr);

    QRadioButton* optBegin;
    QRadioButton* optEnd;
};

}  // namespace tavisto
