#pragma once
// "フェードイン・アウト": fade in or out over whole seconds (FadeInOut section).

#include "ui/editing/editTimeDialog.h"

namespace tavisto {

class frmFadeInOut : public EditTimeDialog {
    Q_OBJECT
public:
    frmFadeInOut(SpeechPort& speech, MessagePort& messages, IniFile* settings, QWidget* parent = nullptr);

    // The fade takes one song: false (told) when several are selected.
    static bool mayOpen(int selectedSongs, MessagePort& messages);

    QRadioButton* optFadeIn;
    QRadioButton* optFadeOut;

protected:
    bool readTime(const QString& text, double& seconds) const override;
};

}  // namespace tavisto
