#pragma once
// lvwSongList: the report list of the tape's markers. The window decides
// what a button, a double click or the focus does; the list only reports.

#include <QTreeWidget>

#include <functional>

namespace tavisto {

class SongListDrag;

class SongListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit SongListView(QWidget* parent = nullptr);

    // Row (0-based) under a point of the viewport, -1 for none.
    int rowAt(const QPoint& viewportPos) const;

    std::function<void(QMouseEvent*)> pressed;   // before the list's own handling
    std::function<void(QMouseEvent*)> released;  // after it
    std::function<void()> doubleClicked;
    std::function<void()> focused;
    // Rows dragged as songs (null: the rows do not drag).
    SongListDrag* songDrag = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

}  // namespace tavisto
