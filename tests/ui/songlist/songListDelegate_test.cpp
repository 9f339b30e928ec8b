// The song list's time columns look exactly as the style draws them, in
// every state a row can be in.

#include "ui/songlist/songListDelegate.h"

#include "qtApp.h"

#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tavisto {
namespace {

// Each test needs a QApplication before any widget is built; ensureApplication provides it.
class SongListDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }
};

// Both trees are filled by this one function, so the delegate is the only thing that can make
// their pictures differ.
void fill(QTreeWidget& list)
{
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setAllColumnsShowFocus(true);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setHeaderLabels({QStringLiteral("番号"), QStringLiteral("曲名"), QStringLiteral("時間"), QStringLiteral("位置"),
                          QStringLiteral("録音日時")});
    // The rows cover a plain time, a mark row with an empty length and a position, an hour-long
    // length, and text in the position column that is not a time.
    const QStringList rows[] = {
        {QStringLiteral("001"), QStringLiteral("無題001"), QStringLiteral("00:03:21.7"), QString(),
         QStringLiteral("2026/12/13 21:00:00")},
        {QString(), QStringLiteral("マーク"), QString(), QStringLiteral("00:00:10.0"), QString()},
        {QStringLiteral("002"), QStringLiteral("ラジオ深夜便"), QStringLiteral("01:00:00.0"), QString(),
         QStringLiteral("2026/12/13 21:03:21")},
        {QStringLiteral("003"), QStringLiteral("無題003"), QStringLiteral("00:00:09.8"), QStringLiteral("no time"),
         QString()},
    };
    for (const QStringList& r : rows) {
        list.addTopLevelItem(new QTreeWidgetItem(r));
    }
    // A fixed size keeps the two grabs the same size, which the image comparison needs.
    list.resize(560, 160);
}

// Converting to one pixel format compares pixels only, whatever format the grab returns.
QImage picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(SongListDelegateTest, TimesLookAsTheStyleDrawsThem)
{
    struct Case {
        const char* name;
        std::function<void(QTreeWidget&)> set;
    };
    const Case cases[] = {
        {"as filled", [](QTreeWidget&) {}},
        {"selected and current",
         [](QTreeWidget& l) {
             l.setCurrentItem(l.topLevelItem(2));
             l.topLevelItem(0)->setSelected(true);
         }},
        {"focused", [](QTreeWidget& l) {
             l.setCurrentItem(l.topLevelItem(0));
             l.setFocus();
         }},
        {"a growing time", [](QTreeWidget& l) { l.topLevelItem(2)->setText(2, QStringLiteral("01:00:00.2")); }},
        {"another font",
         [](QTreeWidget& l) {
             QFont f(QStringLiteral("DejaVu Sans Mono"));
             f.setPointSize(10);
             l.setFont(f);
         }},
        {"disabled", [](QTreeWidget& l) { l.setEnabled(false); }},
        {"low rows", [](QTreeWidget& l) { l.setStyleSheet(QStringLiteral("QTreeView::item { height: 8px; }")); }},
        // Each case keeps what the cases before it set.
        {"a narrow length column cuts the time", [](QTreeWidget& l) { l.header()->resizeSection(2, 40); }},
    };
    // stock keeps the style's own delegate in every column, so it is the reference that times is
    // checked against.
    QTreeWidget stock;
    QTreeWidget times;
    fill(stock);
    fill(times);
    // Parenting the delegate to times deletes it with that tree, and one instance serves both time
    // columns.
    auto* delegate = new SongListDelegate(&times);
    times.setItemDelegateForColumn(2, delegate);
    times.setItemDelegateForColumn(3, delegate);
    // Each change is made to both trees before they are grabbed, so the pictures still differ only
    // by the delegate.
    for (const Case& c : cases) {
        c.set(stock);
        c.set(times);
        // QImage equality compares size, format and every pixel.
        EXPECT_TRUE(picture(times) == picture(stock)) << c.name;
    }
}

}  // namespace
}  // namespace tavisto
