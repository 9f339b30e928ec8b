/*
 * Presents the song list to screen readers as a flat list with one child interface per top-level
 * row. rowInterface creates each row interface on first request, registers it with QAccessible and
 * keeps its id in rows_ by row number. The destructor deletes all of these interfaces. A row
 * interface holds only the view and its row number, and it looks up the item again on every call.
 * So it follows whatever item now sits at that row, and it becomes invalid once that row or the
 * view is gone.
 */
#include "ui/songlist/songListAccessible.h"

#include "ui/songlist/songListView.h"

#include <QHeaderView>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QWindow>

#include <algorithm>

namespace tavisto {
namespace {

class SongRowAccessible : public QAccessibleInterface {
public:
    SongRowAccessible(SongListView* view, int row) : view_(view), row_(row) {}

    bool isValid() const override { return item() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        QTreeWidgetItem* row = item();
        if (!row || t != QAccessible::Name) {
            return {};
        }
        // The item's AccessibleTextRole on column 0 comes first. Otherwise the non-empty cells are
        // joined by spaces, so cells "Intro", "" and "3:12" give "Intro 3:12".
        const QString spoken = row->data(0, Qt::AccessibleTextRole).toString();
        if (!spoken.isEmpty()) {
            return spoken;
        }
        QStringList cells;
        for (int c = 0; c < row->columnCount(); ++c) {
            if (!row->text(c).isEmpty()) {
                cells << row->text(c);
            }
        }
        return cells.join(QLatin1Char(' '));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QTreeWidgetItem* row = item();
        if (!row) {
            return {};
        }
        // The rectangle spans the whole width of the viewport, whatever the columns, and is
        // returned in global screen coordinates.
        QRect r = view_->visualItemRect(row);
        r.setLeft(0);
        r.setRight(view_->viewport()->width() - 1);
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        QTreeWidgetItem* row = item();
        if (!row) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = row->isSelected();
        s.focused = view_->hasFocus() && view_->currentItem() == row;
        s.active = s.focused;
        // A row scrolled out of the viewport is reported as offscreen.
        if (!view_->viewport()->rect().intersects(view_->visualItemRect(row))) {
            s.offscreen = true;
        }
        return s;
    }

    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override
    {
        return {};
    }

private:
    QTreeWidgetItem* item() const { return view_ ? view_->topLevelItem(row_) : nullptr; }

    QPointer<SongListView> view_;
    const int row_;
};

}  // namespace

SongListAccessible::SongListAccessible(SongListView* view) : QAccessibleWidget(view, QAccessible::List) {}

SongListAccessible::~SongListAccessible()
{
    for (const auto& [row, id] : rows_) {
        (void)row;
        QAccessible::deleteAccessibleInterface(id);
    }
}

SongListView* SongListAccessible::view() const
{
    return static_cast<SongListView*>(widget());
}

int SongListAccessible::childCount() const
{
    return view()->topLevelItemCount();
}

QAccessibleInterface* SongListAccessible::rowInterface(int row) const
{
    if (row < 0 || row >= view()->topLevelItemCount()) {
        return nullptr;
    }
    const auto found = rows_.find(row);
    if (found != rows_.end()) {
        // A cached id is reused, so repeated queries for one row return the same interface.
        return QAccessible::accessibleInterface(found->second);
    }
    auto* iface = new SongRowAccessible(view(), row);
    rows_[row] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

QAccessibleInterface* SongListAccessible::child(int index) const
{
    // Qt's tree view numbers the children of its own events as a table's
    // cells, header row first; only those events come while it says so.
    if (view()->numbersChildrenAsCells()) {
        const int columns = std::max(1, view()->columnCount());
        // With 3 columns and the header shown, cell 7 becomes 7/3 - 1 = row 1; with the header
        // hidden it becomes row 2. A header cell gives -1, which rowInterface turns into null.
        index = index / columns - (view()->header()->isHidden() ? 0 : 1);
    }
    return rowInterface(index);
}

int SongListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (const auto& [row, id] : rows_) {
        if (QAccessible::accessibleInterface(id) == child) {
            // Cached interfaces outlive rows removed from the list, so an id found for a row past
            // the current count reports -1.
            return row < childCount() ? row : -1;
        }
    }
    return -1;
}

QAccessibleInterface* SongListAccessible::focusChild() const
{
    QTreeWidgetItem* current = view()->currentItem();
    if (!view()->hasFocus() || !current) {
        return nullptr;
    }
    return rowInterface(view()->indexOfTopLevelItem(current));
}

QAccessibleInterface* SongListAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    // A point off every row gives row -1 and therefore no child.
    return rowInterface(view()->rowAt(local));
}

QAccessible::State SongListAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // Both selection modes that allow several rows at once are reported as multi-selectable.
    s.multiSelectable = view()->selectionMode() == QAbstractItemView::ExtendedSelection ||
                        view()->selectionMode() == QAbstractItemView::MultiSelection;
    return s;
}

}  // namespace tavisto
