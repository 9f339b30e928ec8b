// Tab into a group of option buttons lands on the checked one, and what is
// heard there says it is checked, in every dialog with option groups.

#include "ui/accessibility/focusSpeaker.h"
#include "ui/export/frmExport.h"
#include "ui/editing/frmFadeInOut.h"
#include "ui/settings/frmFormat.h"
#include "ui/editing/frmInsertBlank.h"
#include "ui/settings/frmReader.h"
#include "ui/settings/frmSetting.h"
#include "ui/timer/frmTimer.h"
#include "ui/controls/radioTabStops.h"
#include "ui/program/tavistoApp.h"

#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace tavisto {
namespace {

// A named factory for one dialog with option groups, given the app and the recording speech and
// message ports.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(TavistoApp&, test::RecordingSpeechPort&, test::RecordingMessagePort&)>
        make;
};

// gtest prints a parameter through this, so failures name the dialog rather than dumping raw
// bytes.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

const DialogCase kDialogs[] = {
    {"format",
     [](TavistoApp&, test::RecordingSpeechPort& speech, test::RecordingMessagePort&) {
         return std::unique_ptr<QDialog>(std::make_unique<frmFormat>(speech));
     }},
    {"setting",
     [](TavistoApp& app, test::RecordingSpeechPort& speech, test::RecordingMessagePort& messages) {
         auto d = std::make_unique<frmSetting>(app.settingsServices(), speech, messages);
         // The setting dialog's controls are loaded here, before the test checks its buttons.
         d->loadControls();
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"export",
     [](TavistoApp& app, test::RecordingSpeechPort& speech, test::RecordingMessagePort&) {
         return std::unique_ptr<QDialog>(std::make_unique<frmExport>(app.settings, speech));
     }},
    {"timer",
     [](TavistoApp&, test::RecordingSpeechPort& speech, test::RecordingMessagePort& messages) {
         return std::unique_ptr<QDialog>(std::make_unique<frmTimer>(messages, speech, [] { return 46000.0; }));
     }},
    {"fade",
     [](TavistoApp&, test::RecordingSpeechPort& speech, test::RecordingMessagePort& messages) {
         return std::unique_ptr<QDialog>(std::make_unique<frmFadeInOut>(speech, messages, nullptr));
     }},
    {"blank",
     [](TavistoApp&, test::RecordingSpeechPort& speech, test::RecordingMessagePort& messages) {
         return std::unique_ptr<QDialog>(std::make_unique<frmInsertBlank>(speech, messages, nullptr));
     }},
    {"reader",
     [](TavistoApp& app, test::RecordingSpeechPort&, test::RecordingMessagePort&) {
         return std::unique_ptr<QDialog>(std::make_unique<frmReader>(app.voice));
     }},
};

class RadioTabStops : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
    }

    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    test::RecordingSpeechPort speech;
    test::RecordingMessagePort messages;
};

// The groups of the dialog's enabled option buttons.
std::vector<QList<QAbstractButton*>> groupsOf(QWidget* dialog)
{
    // Each exclusive group is collected once, and only groups of two or more among buttons visible
    // to the dialog are kept; marking every member as seen stops the same group being found again
    // through another member.
    std::vector<QList<QAbstractButton*>> groups;
    std::set<QAbstractButton*> seen;
    for (QRadioButton* b : dialog->findChildren<QRadioButton*>()) {
        if (seen.count(b) || !b->isVisibleTo(dialog)) {
            continue;
        }
        const QList<QAbstractButton*> group = exclusiveGroupOf(b);
        for (QAbstractButton* m : group) {
            seen.insert(m);
        }
        if (group.size() > 1) {
            groups.push_back(group);
        }
    }
    return groups;
}

TEST_P(RadioTabStops, TabLandsOnTheCheckedOptionOfEveryGroupAndHearsItChecked)
{
    std::unique_ptr<QDialog> dialog = GetParam().make(*app, speech, messages);
    std::vector<QList<QAbstractButton*>> groups = groupsOf(dialog.get());
    ASSERT_FALSE(groups.empty());
    // The last enabled button of each group is checked, as a stored choice
    // or a click would check it, after the dialog was made; the dialog may
    // still choose otherwise as it opens.
    for (const QList<QAbstractButton*>& group : groups) {
        // Walks each group from its end and checks its last enabled button, so Tab must find a
        // checked option that is not simply the first.
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
            if ((*it)->isEnabled()) {
                (*it)->setChecked(true);
                break;
            }
        }
    }
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // The checked buttons are collected after showing, since the dialog may have changed the
    // checks while opening.
    std::set<QAbstractButton*> checked;
    for (const QList<QAbstractButton*>& group : groups) {
        for (QAbstractButton* b : group) {
            if (b->isChecked() && b->isEnabled()) {
                checked.insert(b);
            }
        }
    }

    std::set<QAbstractButton*> reached;
    // One Tab for each child widget is enough to pass every stop in the chain at least once.
    const int stops = static_cast<int>(dialog->findChildren<QWidget*>().size());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    for (int i = 0; i < stops; ++i) {
        const std::size_t spokenBefore = speech.focusSpoken.size();
        // Tab goes to whatever has the focus now, as a user's key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* option = qobject_cast<QRadioButton*>(QApplication::focusWidget());
        if (!option) {
            continue;
        }
        EXPECT_TRUE(option->isChecked()) << GetParam().name << ": Tab landed on " << option->text().toStdString();
        // The dialog's own focus text, or the one said for it.
        const std::string heard = speech.focusSpoken.size() > spokenBefore ? speech.focusSpoken.back()
                                                                           : focusText(option).toStdString();
        const std::string checkedWord = " チェック";
        // heard must end with the checked word and hold more than it, so the word spoken alone
        // fails.
        EXPECT_TRUE(heard.size() > checkedWord.size() &&
                    heard.compare(heard.size() - checkedWord.size(), checkedWord.size(), checkedWord) == 0)
            << GetParam().name << ": " << heard;
        reached.insert(option);
    }
    // Every button that is checked after opening must have been reached by Tab.
    for (QAbstractButton* b : checked) {
        EXPECT_TRUE(reached.count(b)) << GetParam().name << ": Tab never reached " << b->text().toStdString();
    }
}

// Each dialog's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(EveryDialog, RadioTabStops, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& param) { return std::string(param.param.name); });

TEST(TabChain, AnOptionStandsForItsWholeGroupAtItsPlace)
{
    test::ensureApplication();
    installRadioTabStops();
    QWidget window;
    auto* before = new QRadioButton("before", &window);
    // With auto-exclusive off, before and after stay out of any group with each other, while the
    // three buttons in the frame form one group.
    before->setAutoExclusive(false);
    QWidget frame(&window);
    auto* first = new QRadioButton("first", &frame);
    auto* second = new QRadioButton("second", &frame);
    auto* third = new QRadioButton("third", &frame);
    auto* after = new QRadioButton("after", &window);
    after->setAutoExclusive(false);
    // Only the group's first option gets a place in the chain; second and third are given none of
    // their own.
    setTabChain({before, first, after});
    std::vector<QWidget*> options;
    // Walks the focus chain from before, keeping only option buttons, until five have been found.
    for (QWidget* w = before; options.size() < 5; w = w->nextInFocusChain()) {
        if (qobject_cast<QRadioButton*>(w)) {
            options.push_back(w);
        }
    }
    // The whole group follows first at its place, between before and after.
    EXPECT_EQ(options, (std::vector<QWidget*>{before, first, second, third, after}));
}

}  // namespace
}  // namespace tavisto
