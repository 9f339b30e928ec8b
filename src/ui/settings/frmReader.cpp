/*
 * A dialog for choosing the screen reader or speech service setting kept by Voice. Each radio
 * button's id is a setting constant, so the checked id is the value to store. Every time the
 * dialog is shown, showEvent checks the stored setting and fills a read-only box with the reader
 * that Voice resolves to now; OK writes the checked id back through setReaderSetting. The Help
 * button forwards a fixed topic to the handler given by setHelpHandler, and does nothing when none
 * was given.
 */
#include "ui/settings/frmReader.h"

#include "ui/dialogs/dialogButtons.h"
#include "ui/speech/voice.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavisto {

frmReader::frmReader(Voice& voice, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), voice_(voice)
{
    setObjectName(QStringLiteral("frmReader"));
    setWindowTitle(QStringLiteral("読み上げソフトの指定"));
    auto* frame = new QGroupBox(QStringLiteral("読み上げソフト"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    group_ = new QButtonGroup(this);
    // Button ids are the setting values.
    const struct {
        const char* caption;
        int setting;
    } options[5] = {{"なし", readerNone},
                    {"自動", readerAutomatic},
                    {"Orca", readerOrca},
                    {"speech-dispatcher", readerSpeechDispatcher},
                    {"eSpeak NG", readerEspeak}};
    // Five entries, matching the size of optReader; the order fixes optReader[1] as the 自動 option.
    for (int i = 0; i < 5; ++i) {
        optReader[i] = new QRadioButton(QString::fromUtf8(options[i].caption), frame);
        optReader[i]->setAccessibleName(QStringLiteral("読み上げソフト ") + QString::fromUtf8(options[i].caption));
        group_->addButton(optReader[i], options[i].setting);
        frameLayout->addWidget(optReader[i]);
    }
    txtCurrent = new QLineEdit(this);
    txtCurrent->setReadOnly(true);
    txtCurrent->setAccessibleName(QStringLiteral("現在Tavistoが読み上げに使用しているソフト"));
    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    cmdHelp->setAccessibleName(QStringLiteral("ヘルプ"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(txtCurrent);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmReader::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (help_) {
            help_(QStringLiteral("screenReader.htm"));
        }
    });
}

void frmReader::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloaded on every show, so a choice left by an earlier Cancel is replaced; a stored value
    // with no button falls back to 自動.
    QAbstractButton* current = group_->button(voice_.readerSetting());
    (current ? current : optReader[1])->setChecked(true);
    const QString text = QStringLiteral("現在Tavistoが読み上げに使用しているソフト： ") +
                         QString::fromUtf8(readerName(voice_.resolveReader()));
    txtCurrent->setText(text);
    txtCurrent->setAccessibleName(text);
    // The focus goes to the read-only box so that the current reader is the first thing heard; its
    // text is selected, up to 200 characters.
    txtCurrent->setFocus(Qt::OtherFocusReason);
    txtCurrent->setSelection(0, std::min<int>(200, static_cast<int>(text.size())));
}

void frmReader::confirm()
{
    const int id = group_->checkedId();
    // With no option checked the automatic setting is stored.
    voice_.setReaderSetting(id < 0 ? readerAutomatic : id);
    accept();
}

}  // namespace tavisto
