#pragma once
// lvwSongList: the report list of the tape's markers. The window decides
// what a button, a double click or the focus does; the list only reports.

#include <QTreeWidget>

#include <functional>

namespace tavisto {

class SongListDrag;
class SongListFileDrop;

class SongListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit SongListView(QWidget* parent = nullptr);

    // Row (0-based) under a point of the viewport, -1 for none.
    int rowAt(const QPoint& viewportPos) const;

    // True while Qt's own view code reports a change to screen readers,
    // numbering the rows' children as table cells.
    bool numbersChildrenAsCells() const { return numbersChildrenAsCells_; }

    std::function<void(QMouseEvent*)> pressed;   // before the list's own handling
    std::function<void(QMouseEvent*)> released;  // after it
    std::function<void()> doubleClicked;
    std::function<void()> focused;
    // Rows dragged as songs (null: the rows do not drag).
    SongListDrag* songDrag = nullptr;
    // Takes files dragged from outside; null: they are refused.
    SongListFileDrop* fileDrop = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool numbersChildrenAsCells_ = false;
};

}  // namespace tavisto
