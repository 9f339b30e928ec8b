// A position line draws its text itself, pixel for pixel as the selectable
// label it replaces, and is that label for screen readers and the mouse.

#include "ui/controls/positionLine.h"

#include "qtApp.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace tavisto {
namespace {

QFont boldLineFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
    f.setPointSizeF(11.25);
    f.setBold(true);
    return f;
}

// Both set up as the window sets up its position lines.
template <class Label>
void setUpLine(Label& l, const QFont* font, const QSize& size, const QString& text)
{
    l.setAccessibleName(QStringLiteral("録音位置"));
    l.setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    l.setFocusPolicy(Qt::NoFocus);
    if (font) {
        l.setFont(*font);
    }
    l.resize(size);
    l.setText(text);
    l.setAccessibleDescription(text);
}

QImage picture(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class PositionLineTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }
};

TEST_F(PositionLineTest, DrawsEveryTextAsTheLabelDoes)
{
    const QFont bold = boldLineFont();
    struct Case {
        const char* name;
        const QFont* font;
        QSize size;
        QString text;
    };
    const Case cases[] = {
        {"song and time", &bold, {500, 16}, QStringLiteral("002: 00:00:06.0  B")},
        {"totals", nullptr, {500, 16}, QStringLiteral("Total: 00:01:23.4 Remain: 12:34:56.7")},
        {"Japanese name", &bold, {500, 16}, QStringLiteral("001: 00:00:01.0 Remain: 00:00:05.0  ラジオ深夜便 第２部")},
        {"wider than the line", &bold, {120, 16}, QStringLiteral("003: 01:02:03.4 Remain: 00:00:05.0  a long name")},
        {"lower than the text", nullptr, {300, 7}, QStringLiteral("Total: 00:00:00.0")},
        {"taller than the text", nullptr, {300, 40}, QStringLiteral("Total: 00:00:00.0")},
        {"empty", &bold, {300, 16}, QString()},
        // A song name that looks like markup turns the label to rich text.
        {"markup in a name", nullptr, {300, 16}, QStringLiteral("001: 00:00:01.0  <b>Live</b>")},
    };
    for (const Case& c : cases) {
        QLabel label;
        PositionLine line;
        setUpLine(label, c.font, c.size, c.text);
        setUpLine(line, c.font, c.size, c.text);
        const QImage expected = picture(label);
        EXPECT_TRUE(picture(line) == expected) << c.name;
        if (!c.text.isEmpty()) {
            QLabel blank;
            blank.resize(c.size);
            EXPECT_FALSE(expected == picture(blank)) << c.name << ": the text is drawn";
        }
        // The next text is drawn, not the one laid out before.
        const QString next = c.text + QStringLiteral("1");
        label.setText(next);
        line.setText(next);
        EXPECT_TRUE(picture(line) == picture(label)) << c.name << " after a new text";
    }
}

// The line keeps what it drew and draws again only where a new text
// differs: after every change, as the ticks bring them, it still looks as the
// label does, on the background of the window it stands in.
TEST_F(PositionLineTest, EachNewTextLooksAsTheLabelAfterTheOneBefore)
{
    const QFont bold = boldLineFont();
    const QString texts[] = {
        QStringLiteral("002: 00:00:06.0  B"),
        QStringLiteral("002: 00:00:06.2  B"),  // one digit
        QStringLiteral("002: 00:00:09.8  B"),  // two apart
        QStringLiteral("002: 00:00:10.0  B"),
        QStringLiteral("002: 00:00:10.0  W B"),
        QStringLiteral("002: 00:00:10.0  i B"),  // none of the wider glyph left, what follows moved
        QStringLiteral("003: 00:00:00.0  ラジオ深夜便"),  // another length and font
        QStringLiteral("003: 00:00:00.2  ラジオ深夜便"),
        QStringLiteral("003: 00:00:00.2  ラジオ深夜便 第２部"),
        QStringLiteral("003: 00:00:00.4"),
        QString(),
        QStringLiteral("000: 00:00:00.0"),
    };
    struct Shown {
        QWidget window;
        QLabel* line;
    };
    Shown label;
    Shown line;
    label.line = new QLabel(&label.window);
    line.line = new PositionLine(&line.window);
    for (Shown* s : {&label, &line}) {
        QPalette pal = s->window.palette();
        pal.setColor(QPalette::Window, QColor(200, 220, 240));
        s->window.setPalette(pal);
        s->window.resize(560, 40);
        s->line->move(10, 12);
        setUpLine(*s->line, &bold, {500, 16}, texts[0]);
    }
    const auto same = [&](const char* what) {
        EXPECT_TRUE(picture(line.window) == picture(label.window)) << what;
    };
    same("first text");
    for (const QString& text : texts) {
        label.line->setText(text);
        line.line->setText(text);
        same(qPrintable(text));
    }
    // A new background, colour, font or size draws it all again, also for
    // a text that differs in a digit or two.
    const auto change = [&](const char* what, const std::function<void(Shown&)>& how) {
        label.line->setText(texts[1]);
        line.line->setText(texts[1]);
        (void)picture(line.window);
        how(label);
        how(line);
        for (const QString& text : {texts[2], texts[1]}) {
            label.line->setText(text);
            line.line->setText(text);
            same(what);
        }
    };
    change("background", [](Shown& s) {
        QPalette pal = s.window.palette();
        pal.setColor(QPalette::Window, QColor(255, 255, 200));
        s.window.setPalette(pal);
    });
    change("text colour", [](Shown& s) {
        QPalette pal = s.line->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 160));
        s.line->setPalette(pal);
    });
    change("font", [](Shown& s) { s.line->setFont(QFont()); });
    change("size", [](Shown& s) { s.line->resize(540, 20); });
}

TEST_F(PositionLineTest, SelectedOrDisabledTextIsTheLabelsToDraw)
{
    const QFont bold = boldLineFont();
    const QString text = QStringLiteral("002: 00:00:06.0  B");
    QLabel label;
    PositionLine line;
    setUpLine(label, &bold, {300, 16}, text);
    setUpLine(line, &bold, {300, 16}, text);
    ASSERT_TRUE(line.drawsItself());

    label.setSelection(5, 8);
    line.setSelection(5, 8);
    EXPECT_FALSE(line.drawsItself());
    EXPECT_EQ(line.selectedText(), QStringLiteral("00:00:06"));
    EXPECT_TRUE(picture(line) == picture(label)) << "the selection is shown";

    // A new text ends the selection, as in a label.
    label.setText(text + QStringLiteral("1"));
    line.setText(text + QStringLiteral("1"));
    EXPECT_TRUE(picture(line) == picture(label));
    EXPECT_FALSE(line.hasSelectedText());
    EXPECT_TRUE(line.drawsItself());

    label.setEnabled(false);
    line.setEnabled(false);
    EXPECT_FALSE(line.drawsItself());
    EXPECT_TRUE(picture(line) == picture(label));
}

// Screen readers meet the label they met before: same role, states, name,
// description and text, each current when asked.
TEST_F(PositionLineTest, ScreenReadersReadTheCurrentTextAsFromTheLabel)
{
    QLabel label;
    PositionLine line;
    setUpLine(label, nullptr, {300, 16}, QStringLiteral("000: 00:00:00.0"));
    setUpLine(line, nullptr, {300, 16}, QStringLiteral("000: 00:00:00.0"));
    (void)picture(line);
    const QString now = QStringLiteral("001: 00:00:12.4  A");
    for (QLabel* l : {&label, static_cast<QLabel*>(&line)}) {
        l->setText(now);
        l->setAccessibleDescription(now);
    }
    QAccessibleInterface* expected = QAccessible::queryAccessibleInterface(&label);
    QAccessibleInterface* got = QAccessible::queryAccessibleInterface(&line);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->role(), expected->role());
    EXPECT_TRUE(got->state() == expected->state());
    for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        EXPECT_EQ(got->text(t), expected->text(t)) << t;
    }
    EXPECT_EQ(got->text(QAccessible::Description), now);
    ASSERT_EQ(got->textInterface() != nullptr, expected->textInterface() != nullptr);
    if (got->textInterface()) {
        EXPECT_EQ(got->textInterface()->text(0, now.size()), now);
    }
}

}  // namespace
}  // namespace tavisto
