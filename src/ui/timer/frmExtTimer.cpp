/*
 * Lets the user edit a list of extended timer entries in a six-column checkable list, working on a
 * private copy. editEntries copies the caller's vector into copy_, restores column widths and
 * dialog size from the ini file, fills the list and runs the dialog modally. The caller's vector
 * is overwritten only on OK, but the layout is saved either way. Add and edit pass one entry to
 * the frmExtTimerSetup editor, and every change to copy_ is followed by refill or fillRow so that
 * row i always shows copy_[i]. The filling_ flag keeps speech and check write-back quiet while
 * rows are being rebuilt.
 */
#include "ui/timer/frmExtTimer.h"

#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "base/speechPort.h"
#include "engine/timerSchedule.h"
#include "ui/timer/frmExtTimerSetup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tavisto {
namespace {

// Describes one list column: its header text, a sample string whose drawn width sets the default
// column width, and the key under the "ExtTimer" ini section that stores the width.
struct Column {
    const char* header;
    const char* sample;  // the default width fits this
    const char* widthKey;
};
// The order here is the column index used by fillRow and by the six-step loops in loadLayout and
// saveLayout.
const Column kColumns[6] = {
    {"名称", "□こんなもんで", "NameColWidth"},
    {"日付", "2000年10月10日", "DateColWidth"},
    {"開始", "20時10分", "TimeColWidth"},
    {"長さ", "23時間10分", "PeriodColWidth"},
    {"テープファイル", "d:\\長いテープ名.tap", "TapeFNameColWidth"},
    {"自動曲名文字", "こんなもんかな", "AutoNameLabelColWidth"},
};

// fillRow and rowText both use this, so the shown and spoken periods match.
QString periodText(const ExtTimerEntry& e)
{
    return QString::fromStdString(formatTimerPeriod(e.periodHour, e.periodMinute));
}

}  // namespace

frmExtTimer::frmExtTimer(MessagePort& messages, SpeechPort& speech, IniFile& ini, frmExtTimerSetup& editor,
                         std::function<double()> now, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      messages_(messages),
      speech_(speech),
      ini_(ini),
      editor_(editor),
      now_(now ? std::move(now) : std::function<double()>(nowDate))
{
    setObjectName(QStringLiteral("frmExtTimer"));
    setWindowTitle(QStringLiteral("拡張タイマー"));
    lvwTimer = new QTreeWidget(this);
    lvwTimer->setObjectName(QStringLiteral("lvwTimer"));
    lvwTimer->setAccessibleName(QStringLiteral("拡張タイマーの選択とチェック"));
    lvwTimer->setRootIsDecorated(false);
    lvwTimer->setColumnCount(6);
    QStringList headers;
    for (const Column& c : kColumns) {
        headers << QString::fromUtf8(c.header);
    }
    lvwTimer->setHeaderLabels(headers);
    // Routes the list's focus events to eventFilter, which speaks the selected row.
    lvwTimer->installEventFilter(this);
    auto button = [this](const QString& name, const QString& caption, const QString& accessible) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAccessibleName(accessible);
        return b;
    };
    cmdAdd = button(QStringLiteral("cmdAdd"), QStringLiteral("追加(&A)"), QStringLiteral("追加"));
    cmdEdit = button(QStringLiteral("cmdEdit"), QStringLiteral("編集(&E)"), QStringLiteral("編集"));
    cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("削除(&D)"), QStringLiteral("削除"));
    cmdUp = button(QStringLiteral("cmdUp"), QStringLiteral("↑"), QStringLiteral("上へ移動"));
    cmdDown = button(QStringLiteral("cmdDown"), QStringLiteral("↓"), QStringLiteral("下へ移動"));
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("キャンセル"), QStringLiteral("キャンセル"));
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ(&H)"), QStringLiteral("ヘルプ"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdUp, cmdDown}) {
        side->addWidget(b);
    }
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(lvwTimer, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addStretch();
    bottom->addWidget(cmdCancel);
    bottom->addStretch();
    bottom->addWidget(cmdHelp);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(720, 320);

    connect(cmdAdd, &QPushButton::clicked, this, &frmExtTimer::add);
    connect(cmdEdit, &QPushButton::clicked, this, &frmExtTimer::edit);
    connect(cmdDelete, &QPushButton::clicked, this, &frmExtTimer::remove);
    connect(cmdUp, &QPushButton::clicked, this, [this] { swapWith(-1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { swapWith(1); });
    connect(lvwTimer, &QTreeWidget::itemDoubleClicked, this, &frmExtTimer::edit);
    // Speech is skipped while filling_ is set, so refill's own setCurrentItem stays silent. The
    // item's row index is used directly as the copy_ index.
    connect(lvwTimer, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        updateEnabling();
        if (item && !filling_) {
            speech_.speakText(rowText(copy_[static_cast<std::size_t>(lvwTimer->indexOfTopLevelItem(item))])
                                  .toStdString());
        }
    });
    // itemChanged also fires for the setText and setCheckState calls in fillRow. Checking filling_
    // and column 0 means only a user's check toggle is written back to copy_.
    connect(lvwTimer, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const int row = lvwTimer->indexOfTopLevelItem(item);
        if (!filling_ && column == 0 && row >= 0) {
            copy_[static_cast<std::size_t>(row)].enabled = item->checkState(0) == Qt::Checked;
            speech_.speakText(copy_[static_cast<std::size_t>(row)].enabled ? "チェック" : "チェックなし");
        }
    });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Does nothing until setHelpHandler has supplied a handler.
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (help_) {
            help_(QStringLiteral("extendedTimerRecording.htm"));
        }
    });
}

// Builds the spoken line in column order, starting with the check state. The tape file and label
// are appended only when they are non-empty, so empty columns are not read out.
QString frmExtTimer::rowText(const ExtTimerEntry& e)
{
    QString text = e.enabled ? QStringLiteral("チェック") : QStringLiteral("チェックなし");
    text += QStringLiteral("　名称 ") + QString::fromStdString(e.name);
    text += QStringLiteral(" 日付 ") + QString::fromStdString(extTimerDateText(e));
    text += QStringLiteral(" 開始 ") + QString::fromStdString(extTimerTimeText(e));
    text += QStringLiteral(" 長さ ") + periodText(e);
    if (!e.tapeFName.empty()) {
        text += QStringLiteral(" テープファイル ") + QString::fromStdString(e.tapeFName);
    }
    if (!e.autoNameLabel.empty()) {
        text += QStringLiteral(" 自動曲名文字 ") + QString::fromStdString(e.autoNameLabel);
    }
    return text;
}

bool frmExtTimer::editEntries(std::vector<ExtTimerEntry>& entries)
{
    copy_ = entries;
    loadLayout();
    // An empty list passes -1, so no row is made current.
    refill(copy_.empty() ? -1 : 0);
    lvwTimer->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    // Runs after exec whatever the result, so widths and size the user changed are kept even on
    // Cancel.
    saveLayout();
    if (ok) {
        entries = copy_;
    }
    return ok;
}

// setCheckState and setText emit itemChanged, so every caller sets filling_ around this. The full
// rowText is stored as column 0's accessible text.
void frmExtTimer::fillRow(QTreeWidgetItem* item, const ExtTimerEntry& e)
{
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, e.enabled ? Qt::Checked : Qt::Unchecked);
    item->setText(0, QString::fromStdString(e.name));
    item->setText(1, QString::fromStdString(extTimerDateText(e)));
    item->setText(2, QString::fromStdString(extTimerTimeText(e)));
    item->setText(3, periodText(e));
    item->setText(4, QString::fromStdString(e.tapeFName));
    item->setText(5, QString::fromStdString(e.autoNameLabel));
    item->setData(0, Qt::AccessibleTextRole, rowText(e));
}

// Rebuilds every row from copy_ and then selects a clamped row. For example, deleting the last of
// 3 rows calls refill(2); the count is now 2, so row 1 is selected. With an empty list, select
// ends at -1 and nothing is selected.
void frmExtTimer::refill(int select)
{
    filling_ = true;
    lvwTimer->clear();
    for (const ExtTimerEntry& e : copy_) {
        fillRow(new QTreeWidgetItem(lvwTimer), e);
    }
    if (select >= lvwTimer->topLevelItemCount()) {
        select = lvwTimer->topLevelItemCount() - 1;
    }
    if (select >= 0) {
        lvwTimer->setCurrentItem(lvwTimer->topLevelItem(select));
    }
    // Cleared before updateEnabling, so a first-row selection made there is spoken.
    filling_ = false;
    updateEnabling();
}

// Returns -1 when there is no current item. Otherwise it returns the top-level index, which
// matches the copy_ index.
int frmExtTimer::selectedRow() const
{
    return lvwTimer->currentItem() ? lvwTimer->indexOfTopLevelItem(lvwTimer->currentItem()) : -1;
}

// When there are rows, one is always made current, so Edit and Delete always have a target. Up is
// enabled only below row 0, Down only above the last row, and Add only while the count is under
// maxExtTimers.
void frmExtTimer::updateEnabling()
{
    const int rows = lvwTimer->topLevelItemCount();
    if (rows > 0 && selectedRow() < 0) {
        lvwTimer->setCurrentItem(lvwTimer->topLevelItem(0));
    }
    const int row = selectedRow();
    cmdEdit->setEnabled(rows > 0);
    cmdDelete->setEnabled(rows > 0);
    cmdUp->setEnabled(row > 0);
    cmdDown->setEnabled(row >= 0 && row < rows - 1);
    cmdAdd->setEnabled(rows < maxExtTimers);
}

void frmExtTimer::add()
{
    // Repeats the limit check that updateEnabling applies to the button.
    if (static_cast<int>(copy_.size()) >= maxExtTimers) {
        return;
    }
    const int row = selectedRow();
    ExtTimerEntry entry;
    // The selected entry serves as the template for the new one. With no selection, a blank entry
    // gets a one-hour period.
    if (row >= 0) {
        entry = copy_[static_cast<std::size_t>(row)];
    } else {
        // Treats the clock as days, so ×1440 counts minutes and the floor drops the seconds. For
        // example, 0.50043 days ×1440 is 720.62, which floors to 720 and gives 0.5. The 1e-6 keeps
        // a value a hair under a whole minute from dropping a minute.
        entry.startDate = std::floor(now_() * 1440.0 + 1e-6) / 1440.0;
        entry.periodHour = 1;
        entry.periodMinute = 0;
    }
    // If the editor is cancelled, copy_ and the list are left untouched.
    if (!editor_.editEntry(QStringLiteral("拡張タイマー追加"), entry)) {
        return;
    }
    entry.enabled = true;
    // The new entry goes just below the selected row, or at the top when nothing is selected, and
    // becomes the selection.
    const int at = row < 0 ? 0 : row + 1;
    copy_.insert(copy_.begin() + at, entry);
    refill(at);
}

// Edits a copy of the selected entry. On OK only that row is rewritten, so the selection and
// scroll position stay put.
void frmExtTimer::edit()
{
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    ExtTimerEntry entry = copy_[static_cast<std::size_t>(row)];
    if (editor_.editEntry(QStringLiteral("拡張タイマー編集"), entry)) {
        copy_[static_cast<std::size_t>(row)] = entry;
        filling_ = true;
        fillRow(lvwTimer->topLevelItem(row), entry);
        filling_ = false;
    }
}

void frmExtTimer::remove()
{
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    copy_.erase(copy_.begin() + row);
    // Selects whatever now sits at the deleted index; refill clamps this to the last row when the
    // tail was deleted.
    refill(row);
}

// offset is -1 for Up and +1 for Down. A move past either end does nothing. refill(other) makes
// the selection follow the moved entry, so moving row 2 down selects row 3.
void frmExtTimer::swapWith(int offset)
{
    const int row = selectedRow();
    const int other = row + offset;
    if (row < 0 || other < 0 || other >= static_cast<int>(copy_.size())) {
        return;
    }
    std::swap(copy_[static_cast<std::size_t>(row)], copy_[static_cast<std::size_t>(other)]);
    refill(other);
}

void frmExtTimer::loadLayout()
{
    const QFontMetrics metrics(lvwTimer->font());
    for (int i = 0; i < 6; ++i) {
        // The default width is the wider of the header and the sample text, plus 20 pixels.
        double width = std::max(metrics.horizontalAdvance(QString::fromUtf8(kColumns[i].header)),
                                metrics.horizontalAdvance(QString::fromUtf8(kColumns[i].sample))) +
                       20;
        // readIniDouble receives the computed default by reference, and whatever value it leaves
        // there is applied.
        ini_.readIniDouble("ExtTimer", kColumns[i].widthKey, width);
        lvwTimer->setColumnWidth(i, static_cast<int>(width));
    }
    // The current dialog size is the default passed for the saved size.
    double w = width();
    double h = height();
    ini_.readIniDouble("ExtTimer", "ExtTimerWidth", w);
    ini_.readIniDouble("ExtTimer", "ExtTimerHeight", h);
    resize(static_cast<int>(w), static_cast<int>(h));
}

void frmExtTimer::saveLayout()
{
    // All eight writes go through one batch, which is committed at the end.
    IniFile::Batch batch(ini_);
    for (int i = 0; i < 6; ++i) {
        ini_.writeIniNumber("ExtTimer", kColumns[i].widthKey, lvwTimer->columnWidth(i));
    }
    ini_.writeIniNumber("ExtTimer", "ExtTimerWidth", width());
    ini_.writeIniNumber("ExtTimer", "ExtTimerHeight", height());
    batch.commit();
}

bool frmExtTimer::eventFilter(QObject* watched, QEvent* event)
{
    // When the list gains focus with a row selected, speaks the list's name followed by that row's
    // text.
    if (watched == lvwTimer && event->type() == QEvent::FocusIn && selectedRow() >= 0) {
        speech_.speakFocusText("拡張タイマーの選択とチェック " +
                               rowText(copy_[static_cast<std::size_t>(selectedRow())]).toStdString());
    }
    // The event is always passed on, so focus handling is not consumed.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavisto
