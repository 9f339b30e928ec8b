// A combo box is read as its label, its role and its choice: the label as
// the accessible name, the choice as the value and as the text Orca reads.

#include "ui/accessibility/comboBoxAccessible.h"
#include "ui/settings/frmSetting.h"
#include "ui/program/tavistoApp.h"

#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavisto {
namespace {

// What an assistive client can read from a widget through Qt's accessibility interface.
struct Reading {
    QString name;
    QString value;
    QString text;
    QAccessible::Role role;
};

// Returns a value-initialized Reading, with empty strings, when Qt gives no interface for the
// combo. The text field is filled only when the interface offers a text interface, taking every
// character from 0 to characterCount.
Reading readingOf(QComboBox* combo)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
    if (!iface) {
        return {};
    }
    Reading r{iface->text(QAccessible::Name), iface->text(QAccessible::Value), QString(), iface->role()};
    if (QAccessibleTextInterface* text = iface->textInterface()) {
        r.text = text->text(0, text->characterCount());
    }
    return r;
}

TEST(ComboBoxAccessible, TheLabelIsTheNameAndTheChoiceIsValueAndText)
{
    test::ensureApplication();
    // Called before any interface of the combos below is queried.
    installComboBoxAccessible();
    QWidget form;
    auto* layout = new QFormLayout(&form);
    auto* named = new QComboBox(&form);
    // This combo's own accessible name differs from its row label, so the expected name shows that
    // the accessible name wins over the label.
    named->setAccessibleName(QStringLiteral("録音デバイスの選択"));
    named->addItems({QStringLiteral("標準デバイス"), QStringLiteral("マイク")});
    layout->addRow(QStringLiteral("録音デバイス"), named);
    // This combo has no accessible name, so the expected name comes from the form row's label.
    auto* labelled = new QComboBox(&form);
    labelled->addItems({QStringLiteral("0.2"), QStringLiteral("0.4")});
    layout->addRow(QStringLiteral("バッファサイズ"), labelled);
    // Index 1 is "0.4"; the named combo stays on its first item.
    labelled->setCurrentIndex(1);

    const struct {
        QComboBox* combo;
        const char* name;
        const char* choice;
    } cases[] = {{named, "録音デバイスの選択", "標準デバイス"}, {labelled, "バッファサイズ", "0.4"}};
    for (const auto& c : cases) {
        const Reading r = readingOf(c.combo);
        EXPECT_EQ(r.role, QAccessible::ComboBox);
        EXPECT_EQ(r.name.toStdString(), c.name);
        EXPECT_EQ(r.value.toStdString(), c.choice);
        EXPECT_EQ(r.text.toStdString(), c.choice);
    }
    // A new choice is what is read from then on.
    named->setCurrentIndex(1);
    // The name is unchanged after the choice changes.
    EXPECT_EQ(readingOf(named).text.toStdString(), "マイク");
    EXPECT_EQ(readingOf(named).name.toStdString(), "録音デバイスの選択");
}

TEST(ComboBoxAccessible, TheOtherSettingsCombosAreNamedByWhatTheyChoose)
{
    test::ensureApplication();
    test::TempDir dir;
    // The settings file lives in the temporary directory.
    TavistoApp app(dir.file("Tavisto.ini"));
    app.voice.setReaderSetting(readerNone);
    test::RecordingSpeechPort speech;
    test::RecordingMessagePort messages;
    frmSetting dialog(app.settingsServices(), speech, messages);
    // Fills the dialog's controls before the combo is read.
    dialog.loadControls();
    const Reading r = readingOf(dialog.cboRecDevice);
    EXPECT_EQ(r.name.toStdString(), "録音デバイスの選択");
    EXPECT_EQ(r.text.toStdString(), "標準デバイス");
    EXPECT_TRUE(dialog.cboRecDevice->accessibleDescription().isEmpty()) << "the name no longer hides in the description";
}

}  // namespace
}  // namespace tavisto
