#include "ui/timer/frmExtTimer.h"

#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "engine/timerSchedule.h"
#include "qtApp.h"
#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "ui/timer/frmExtTimerSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tavisto {
namespace {

double sunday10() { return makeDate({2026, 12, 13, 10, 0, 0}); }

class ExtTimerDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    test::TempDir dir;
    IniFile ini{dir.file("Tavisto.ini")};
    test::RecordingMessagePort messages;
    test::RecordingSpeechPort speech;
    QString chosenTape;
    frmExtTimerSetup editor{messages, speech, sunday10, [this](const QString&) { return chosenTape; }};
    frmExtTimer list{messages, speech, ini, editor, sunday10};

    // Runs act inside the open list dialog, then OK (or Cancel).
    bool inList(std::vector<ExtTimerEntry>& entries, const std::function<void()>& act, bool ok = true)
    {
        QTimer::singleShot(0, &list, [this, act, ok] {
            act();
            (ok ? list.cmdOK : list.cmdCancel)->click();
        });
        return list.editEntries(entries);
    }

    // The editor's next showing: change it, then OK (or Cancel when refused).
    void whenEditorOpens(const std::function<void()>& act)
    {
        QTimer::singleShot(0, &editor, [this, act] {
            act();
            editor.cmdOK->click();
            if (editor.isVisible()) {
                editor.cmdCancel->click();
            }
        });
    }
};

TEST_F(ExtTimerDialogs, AddingToAnEmptyListProposesAnHourFromNowAndAddingCopiesTheSelectedEntry)
{
    std::vector<ExtTimerEntry> entries;
    ASSERT_TRUE(inList(entries, [&] {
        whenEditorOpens([&] {
            EXPECT_EQ(editor.windowTitle(), "拡張タイマー追加");
            EXPECT_EQ(editor.txtRecStart[3]->text(), "10");
            EXPECT_EQ(editor.txtPeriodHour->text(), "1");
            EXPECT_EQ(editor.txtPeriodMinute->text(), "0");
            editor.txtName->setText("朝");
            editor.chkWeekly->setChecked(true);
            editor.chkDay[1]->setChecked(true);
            editor.chkDay[3]->setChecked(true);
            editor.chkDay[5]->setChecked(true);
        });
        list.cmdAdd->click();
        whenEditorOpens([&] { editor.txtName->setText("夜"); });
        list.cmdAdd->click();
        EXPECT_EQ(list.lvwTimer->currentItem()->text(0), "夜") << "the new row follows the selected one";
    }));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "朝");
    EXPECT_EQ(entries[1].name, "夜");
    EXPECT_EQ(entries[1].weekMask, entries[0].weekMask) << "a copy of the selected entry";
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_EQ(extTimerDateText(entries[0]), "毎週：月水金");
    EXPECT_EQ(frmExtTimer::rowText(entries[0]), "チェック　名称 朝 日付 毎週：月水金 開始 10時0分 長さ 1時間0分");
}

TEST_F(ExtTimerDialogs, UpDownDeleteKeepTheSelectionAndCancelKeepsTheStoredEntries)
{
    std::vector<ExtTimerEntry> entries(3);
    entries[0].name = "a";
    entries[1].name = "b";
    entries[2].name = "c";
    const std::vector<ExtTimerEntry> before = entries;
    EXPECT_FALSE(inList(
        entries,
        [&] {
            EXPECT_FALSE(list.cmdUp->isEnabled()) << "the first row is selected";
            list.cmdDown->click();
            EXPECT_EQ(list.lvwTimer->currentItem()->text(0), "a");
            EXPECT_EQ(list.lvwTimer->topLevelItem(0)->text(0), "b");
            list.lvwTimer->setCurrentItem(list.lvwTimer->topLevelItem(2));
            EXPECT_FALSE(list.cmdDown->isEnabled());
            list.cmdDelete->click();
            EXPECT_EQ(list.lvwTimer->currentItem()->text(0), "a") << "the new last row";
            list.lvwTimer->setColumnWidth(0, 123);
        },
        false));
    ASSERT_EQ(entries.size(), before.size());
    EXPECT_EQ(entries[0].name, "a");
    double width = 0;
    ini.readIniDouble("ExtTimer", "NameColWidth", width);
    EXPECT_EQ(width, 123) << "widths are kept even when cancelled";
}

TEST_F(ExtTimerDialogs, AddIsDisabledAtAHundredEntries)
{
    std::vector<ExtTimerEntry> entries(100);
    inList(entries, [&] {
        EXPECT_FALSE(list.cmdAdd->isEnabled());
        list.cmdAdd->click();
    });
    EXPECT_EQ(entries.size(), 100u);
}

TEST_F(ExtTimerDialogs, TheEditorRefusesBadInputAndRelativeTapeNames)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* message;
    } cases[] = {
        {"weekly without a day", [&] { editor.chkWeekly->setChecked(true); }, "曜日を一つ以上チェックしてください"},
        {"an impossible date", [&] { editor.txtRecStart[1]->setText("13"); }, "録音開始日時が正しく入力されていません"},
        {"letters in the period", [&] { editor.txtPeriodHour->setText("x"); }, "録音時間が正しく入力されていません"},
        {"a bare file name", [&] { editor.txtTapeFname->setText("radio.tap"); },
         "テープファイル名を指定する場合は「/」で始まるフルパスを指定してください"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        ExtTimerEntry entry;
        entry.startDate = sunday10();
        whenEditorOpens(c.spoil);
        EXPECT_FALSE(editor.editEntry("拡張タイマー編集", entry)) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_FALSE(entry.enabled);
    }
    ExtTimerEntry entry;
    entry.startDate = sunday10();
    chosenTape = "/home/a/radio.tap";
    whenEditorOpens([&] { editor.cmdBrowse->click(); });
    EXPECT_TRUE(editor.editEntry("拡張タイマー編集", entry));
    EXPECT_EQ(entry.tapeFName, "/home/a/radio.tap");
    EXPECT_TRUE(entry.enabled) << "editing enables the entry";
}

TEST_F(ExtTimerDialogs, AnEntryRecordsFromTheChosenDeviceOrASavedStreamAndKeepsAStreamNoLongerSaved)
{
    editor.setRecordingSources({{"マイク", "マイク", "alsa_input.mic"},
                                {"ストリーム：朝のニュース", "https://radio.example/news.m3u8", ""}});
    ExtTimerEntry entry;
    entry.startDate = sunday10();
    whenEditorOpens([&] {
        ASSERT_EQ(editor.cboRecSource->count(), 3);
        EXPECT_EQ(editor.cboRecSource->currentText(), "その他の設定の録音デバイス");
        EXPECT_EQ(editor.cboRecSource->accessibleName(), "録音元");
        speech.focusSpoken.clear();
        // Offscreen windows are never active: the focus arrives by hand.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(editor.cboRecSource, &focusIn);
        for (QWidget* w : editor.findChildren<QWidget*>()) {
            if (w->focusPolicy() != Qt::NoFocus && !w->isHidden()) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            }
        }
        editor.cboRecSource->setCurrentIndex(2);
    });
    ASSERT_TRUE(editor.editEntry("拡張タイマー編集", entry));
    EXPECT_EQ(entry.recSource, "https://radio.example/news.m3u8");
    ASSERT_FALSE(speech.focusSpoken.empty());
    EXPECT_EQ(speech.focusSpoken[0], "録音元の選択 その他の設定の録音デバイス");

    // The stream was deleted from the saved list since: the entry keeps it,
    // shown without its password, until another source is chosen.
    editor.setRecordingSources({});
    entry.recSource = "http://me:secret@radio.example/live";
    whenEditorOpens([&] {
        EXPECT_EQ(editor.cboRecSource->currentText(), "ストリーム：http://***@radio.example/live");
    });
    ASSERT_TRUE(editor.editEntry("拡張タイマー編集", entry));
    EXPECT_EQ(entry.recSource, "http://me:secret@radio.example/live");
    whenEditorOpens([&] { editor.cboRecSource->setCurrentIndex(0); });
    ASSERT_TRUE(editor.editEntry("拡張タイマー編集", entry));
    EXPECT_EQ(entry.recSource, "");
}

}  // namespace
}  // namespace tavisto
