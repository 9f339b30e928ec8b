#pragma once
// lblRecPos, lblPlayPos and their second lines: a label whose text changes
// on every engine tick. A QLabel whose text can be selected lays a whole
// text document out again for each new text; this one draws the line
// itself, looking exactly as the label would, and leaves the document to
// the label only while the user selects text in it. The text, the
// selection by mouse, the context menu and what screen readers read are
// the label's own.

#include <QLabel>
#include <QTextLayout>

namespace tavisto {

class PositionLine : public QLabel {
    Q_OBJECT
public:
    explicit PositionLine(QWidget* parent = nullptr);

    // Whether the next paint draws the line itself (false: the label paints).
    bool drawsItself() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void layOut();

    QTextLayout layout_;
    QString laidText_;
    QFont laidFont_;
    int laidWidth_ = -1;
};

}  // namespace tavisto
