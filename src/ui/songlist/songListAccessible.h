#pragma once
// The song list as screen readers meet it: a list of rows, each one item
// whose name is the row as the program speaks it. Qt's tree interface gives
// a table of cells instead, and Orca reads a table's focused row twice, as
// the row and then cell by cell.

#include <QAccessibleWidget>

#include <map>

namespace tavisto {

class SongListView;

class SongListAccessible : public QAccessibleWidget {
public:
    explicit SongListAccessible(SongListView* view);
    ~SongListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessible::State state() const override;

    // The interface of row `row`, made once and kept until the list goes.
    QAccessibleInterface* rowInterface(int row) const;

private:
    SongListView* view() const;

    mutable std::map<int, QAccessible::Id> rows_;
};

}  // namespace tavisto
