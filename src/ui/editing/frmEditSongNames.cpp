/*
 * Builds the bulk rename dialog: two combo boxes, one for the operation and one for what is
 * written, and a text box that is enabled only when the chosen contents include text. The caller
 * loads the last choices from the EditSongNames section, runs the dialog, checks result, and then
 * stores the choices and reads the three controls itself. Focus on either combo box speaks its
 * role and its current item through the speech port.
 */
#include "ui/editing/frmEditSongNames.h"

#include "ui/dialogs/dialogButtons.h"
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavisto {

namespace {

// Settings section shared by loadSettings and storeSettings.
const char* const section = "EditSongNames";

QString operationSpoken()
{
    // Spoken before the operation box's current item; the trailing space separates the two.
    return QStringLiteral("操作の切り替え ");
}

QString itemsSpoken()
{
    return QStringLiteral("置き換え/挿入/追加する内容の切り替え ");
}

}  // namespace

frmEditSongNames::frmEditSongNames(SpeechPort& speech, QWidget* parent) : QDialog(parent), speech_(speech)
{
    setObjectName(QStringLiteral("frmEditSongNames"));
    setWindowTitle(QStringLiteral("曲名の一括編集"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("操作"), this);
    cboOperation = new QComboBox(this);
    // The item order is the index stored as Operation and passed on by the caller: 0 replace, 1
    // insert before the name, 2 append after it.
    cboOperation->addItems({QStringLiteral("置き換え"), QStringLiteral("曲名の先頭に挿入"), QStringLiteral("曲名の末尾に追加")});
    cboOperation->setAccessibleName(QStringLiteral("操作"));
    Label1->setBuddy(cboOperation);
    Label2 = new QLabel(QStringLiteral("置き換え/挿入/追加する内容"), this);
    cboItems = new QComboBox(this);
    // Index 0, number only, is the one choice without text; itemsChanged relies on that.
    cboItems->addItems(
        {QStringLiteral("連番のみ"), QStringLiteral("文字のみ"), QStringLiteral("文字+連番"), QStringLiteral("連番+文字")});
    cboItems->setAccessibleName(QStringLiteral("置き換え/挿入/追加する内容"));
    Label2->setBuddy(cboItems);
    lblText = new QLabel(QStringLiteral("文字"), this);
    txtText = new QLineEdit(this);
    txtText->setAccessibleName(QStringLiteral("文字"));
    lblText->setBuddy(txtText);
    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cboOperation, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cboItems, 1, 1);
    grid->addWidget(lblText, 2, 0);
    grid->addWidget(txtText, 2, 1);
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Fixed size: the dialog keeps the size its layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    cboOperation->installEventFilter(this);
    cboItems->installEventFilter(this);
    // Keeps the text box's enabled state in step with the contents choice.
    connect(cboItems, &QComboBox::currentIndexChanged, this, [this] { itemsChanged(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        result = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        result = false;
        reject();
    });
    // Sets the text box's state for the starting index 0, which disables it.
    itemsChanged();
}

void frmEditSongNames::loadSettings(const IniFile& ini)
{
    std::int16_t operation = 0;
    std::int16_t items = 0;
    std::string label;
    ini.readIniInt16(section, "Operation", operation);
    ini.readIniInt16(section, "Items", items);
    ini.readIniString(section, "Label", label);
    // An index out of range, such as Operation=5 or a negative value in the file, falls back to
    // the first item.
    cboOperation->setCurrentIndex(operation >= 0 && operation < cboOperation->count() ? operation : 0);
    cboItems->setCurrentIndex(items >= 0 && items < cboItems->count() ? items : 0);
    txtText->setText(QString::fromStdString(label));
    // Called again because setCurrentIndex emits no change when the index stays the same, such as
    // 0 to 0.
    itemsChanged();
}

void frmEditSongNames::storeSettings(IniFile& ini) const
{
    ini.writeIniNumber(section, "Operation", cboOperation->currentIndex());
    ini.writeIniNumber(section, "Items", cboItems->currentIndex());
    ini.writeIniString(section, "Label", txtText->text().toStdString());
}

void frmEditSongNames::itemsChanged()
{
    // Example: index 2 (文字+連番) enables the box and its label; index 0 (連番のみ) disables both, and
    // the typed text is kept.
    const bool text = cboItems->currentIndex() != 0;
    txtText->setEnabled(text);
    lblText->setEnabled(text);
}

void frmEditSongNames::showEvent(QShowEvent* event)
{
    // Reset on each showing, so closing with Escape or the title bar leaves result false even
    // after an earlier OK.
    result = false;
    itemsChanged();
    QDialog::showEvent(event);
    // Focus is set after the base show so it lands on the operation box, which then speaks it.
    cboOperation->setFocus(Qt::OtherFocusReason);
}

bool frmEditSongNames::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == cboOperation) {
            speech_.speakFocusText((operationSpoken() + cboOperation->currentText()).toStdString());
        } else if (watched == cboItems) {
            speech_.speakFocusText((itemsSpoken() + cboItems->currentText()).toStdString());
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavisto
