// A position line draws its text itself, pixel for pixel as the selectable
// label it replaces, and is that label for screen readers and the mouse.

#include "ui/controls/positionLine.h"

#include "qtApp.h"

#include <QAccessible>
#include <QByteArray>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tavisto {
namespace {

// The font is bold 11.25 point in the first of these families that is installed, so both widgets
// in a comparison draw with the same face.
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
    // Both widgets get selectable text and no focus, as the window's lines have, so any pixel
    // difference comes from drawing alone.
    l.setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    l.setFocusPolicy(Qt::NoFocus);
    if (font) {
        l.setFont(*font);
    }
    l.resize(size);
    l.setText(text);
    // The description carries the text as well, which the accessibility test compares.
    l.setAccessibleDescription(text);
}

QImage picture(QWidget& w)
{
    // grab renders the widget off screen; converting both pictures to one format lets them be
    // compared with ==.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A small TrueType font of block glyphs for ' ', '.', ':' and the digits,
// each as wide as given, with the given kerning pairs: to show fonts the
// installed ones are not (digits of several widths, kerning beside digits).
class BlockFont {
public:
    // Advance widths are keyed by character; characters not listed keep 500 units.
    std::map<char, int> advance;  // font units of 1000 to the em
    // Kerning values in font units for each pair of characters, with the second character stored
    // as an int.
    std::map<std::pair<char, int>, int> kerning;

    QString install(const QString& family) const
    {
        // On failure addApplicationFontFromData returns -1, for which no families are listed, so
        // install returns an empty string, which the tests assert against.
        const int id = QFontDatabase::addApplicationFontFromData(bytes(family));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }

private:
    // Glyph 1 is ' ', 2 is '.', 3 is ':', and '0' to '9' are 4 to 13; because the digits are
    // consecutive, one cmap segment can cover them all.
    static constexpr char chars[] = " .:0123456789";

    static void put16(QByteArray& b, int v) { b.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }
    static void put32(QByteArray& b, quint32 v)
    {
        put16(b, int(v >> 16));
        put16(b, int(v & 0xffff));
    }
    // The glyph is the index in chars plus one: glyphOf('0') is 4 and glyphOf('9') is 13.
    static int glyphOf(char c) { return int(std::string(chars).find(c)) + 1; }  // 0 is .notdef

    QByteArray bytes(const QString& family) const
    {
        // sizeof counts the terminating null, so 13 characters give 14: one slot for each
        // character plus .notdef.
        const int glyphs = int(sizeof chars);  // the characters and .notdef
        std::vector<int> widths(glyphs, 500);
        for (const auto& [c, w] : advance) {
            widths[std::size_t(glyphOf(c))] = w;
        }
        QByteArray glyf, loca, hmtx;
        for (int g = 0; g < glyphs; ++g) {
            // Each loca entry is the 32-bit offset where its glyph starts in glyf. The space
            // writes no outline, so its entry equals the next one, and the entry written after the
            // loop closes the last glyph.
            put32(loca, quint32(glyf.size()));
            // Every glyph gets an advance and a left side bearing of 50, the x0 where its block
            // starts.
            put16(hmtx, widths[std::size_t(g)]);
            put16(hmtx, 50);
            if (g == glyphOf(' ')) {
                continue;  // no outline
            }
            // A block from 50 units in to 50 short of the advance; a dot is low.
            const int x0 = 50, x1 = std::max(widths[std::size_t(g)] - 50, 60);
            // x1 is at least 60, so a narrow advance still leaves a block 10 units wide. Heights
            // step with the glyph index, from 700 for glyphs 0 and 7 down to 580, so neighbouring
            // digits differ in shape as well as place; the dot is only 150 high.
            const int y0 = 0, y1 = g == glyphOf('.') ? 150 : 700 - 20 * (g % 7);
            // One contour with its bounding box, last point index 3 for four points, and no
            // instructions.
            for (int v : {1, x0, y0, x1, y1, 3, 0}) {
                put16(glyf, v);
            }
            // Four flag bytes, one for each point: on the curve, with two-byte coordinates.
            glyf.append(QByteArray(4, '\x01'));
            // Coordinates are deltas: x runs x0, x0, x1, x1 and y runs y0, y1, y1, y0, which
            // traces a closed rectangle.
            for (int v : {x0, 0, x1 - x0, 0, y0, y1 - y0, 0, y0 - y1}) {
                put16(glyf, v);
            }
            // Each glyph is padded to four bytes, which keeps every loca offset a multiple of
            // four.
            glyf.append(QByteArray((4 - glyf.size() % 4) % 4, '\0'));
        }
        put32(loca, quint32(glyf.size()));

        QByteArray head;
        for (quint32 v : {0x10000u, 0x10000u, 0u, 0x5F0F3CF5u}) {
            put32(head, v);
        }
        put16(head, 3);
        // There are 1000 units to the em, which the hmtx advances are measured against: at a 20
        // pixel size an advance of 660 draws 13.2 pixels wide.
        put16(head, 1000);
        head.append(QByteArray(16, '\0'));  // created, modified
        // The field before the last selects the long loca format, which matches the 32-bit offsets
        // written to loca.
        for (int v : {0, -200, 1000, 800, 0, 8, 2, 1, 0}) {
            put16(head, v);
        }
        QByteArray hhea;
        put32(hhea, 0x10000);
        // The last field gives all 14 glyphs their own hmtx entry, as written above.
        for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, glyphs}) {
            put16(hhea, v);
        }
        QByteArray maxp;
        put32(maxp, 0x10000);
        // maxp gives the glyph count first, then the largest outline: four points in one contour.
        for (int v : {glyphs, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) {
            put16(maxp, v);
        }
        QByteArray cmap;
        // One cmap subtable, for the Windows Unicode encoding, starting 12 bytes into the table.
        for (int v : {0, 1, 3, 1}) {
            put16(cmap, v);
        }
        put32(cmap, 12);
        // Format 4 segments sorted by first code: ' ', '.', '0' to '9', ':' and the closing 0xffff
        // segment. Each delta is the glyph minus the code, so '0' maps through 4 - 48 = -44.
        const std::vector<std::pair<int, int>> segments = {
            {' ', glyphOf(' ')}, {'.', glyphOf('.')}, {'0', glyphOf('0')}, {':', glyphOf(':')}, {0xffff, 0}};
        const int ends[] = {' ', '.', '9', ':', 0xffff};
        const int segCount = int(segments.size());
        // The format 4 header for five segments: length 16 + 8 * 5 = 56 bytes and segCountX2 10.
        // The search range 8 and selector 2 come from 4, the largest power of two not above 5, and
        // the range shift is 10 - 8 = 2.
        for (int v : {4, 16 + 8 * segCount, 0, 2 * segCount, 8, 2, 2 * segCount - 8}) {
            put16(cmap, v);
        }
        for (int e : ends) {
            put16(cmap, e);
        }
        // The reserved pad that sits between the end codes and the start codes.
        put16(cmap, 0);
        for (const auto& seg : segments) {
            put16(cmap, seg.first);
        }
        for (const auto& seg : segments) {
            // The last segment's delta of 1 takes 0xffff round to glyph 0, because the 16-bit sum
            // wraps.
            put16(cmap, seg.first == 0xffff ? 1 : seg.second - seg.first);
        }
        // There are no range offsets: every segment maps by its delta alone.
        for (int k = 0; k < segCount; ++k) {
            put16(cmap, 0);
        }
        QByteArray kern;
        if (!kerning.empty()) {
            std::vector<std::pair<std::pair<int, int>, int>> pairs;
            for (const auto& [p, v] : kerning) {
                pairs.push_back({{glyphOf(p.first), glyphOf(char(p.second))}, v});
            }
            // The pair table is searched, so pairs must be ordered by left glyph, then right
            // glyph; sorting the int pairs gives that order.
            std::sort(pairs.begin(), pairs.end());
            const int n = int(pairs.size());
            int power = 1;
            int log = 0;
            // This finds the largest power of two not above n. For the three pairs of kernedBeside
            // that is power 2 and log 1, giving a search range of 12 and a range shift of 18 - 12
            // = 6.
            while (power * 2 <= n) {
                power *= 2;
                ++log;
            }
            // Version 0 with one subtable, of format 0 with horizontal coverage, 14 + 6n bytes
            // long, followed by the search fields.
            for (int v : {0, 1, 0, 14 + 6 * n, 1, n, power * 6, log, n * 6 - power * 6}) {
                put16(kern, v);
            }
            for (const auto& [p, v] : pairs) {
                put16(kern, p.first);
                put16(kern, p.second);
                put16(kern, v);
            }
        }
        QByteArray name;
        QByteArray big(family.size() * 2, '\0');
        // Strings in the name table are UTF-16 big endian, so the family is converted one code
        // unit at a time.
        qToBigEndian<quint16>(family.utf16(), family.size(), big.data());
        const int ids[] = {1, 2, 4, 6};
        // The subfamily "Regular" written out in UTF-16 big endian, 14 bytes.
        const QByteArray regular = QByteArray("\0R\0e\0g\0u\0l\0a\0r", 14);
        put16(name, 0);
        put16(name, 4);
        // The strings start after the 6-byte header and four 12-byte records, at byte 54.
        put16(name, 6 + 12 * 4);
        int offset = 0;
        QByteArray strings;
        for (int id : ids) {
            const QByteArray& text = id == 2 ? regular : big;
            // Windows Unicode records in US English. Each points at its string by an offset into
            // the string area; IDs 1, 4 and 6 reuse the family text.
            for (int v : {3, 1, 0x409, id, int(text.size()), offset}) {
                put16(name, v);
            }
            strings += text;
            offset += int(text.size());
        }
        name += strings;
        QByteArray post;
        // post version 3.0 lists no glyph names.
        for (quint32 v : {0x30000u, 0u}) {
            put32(post, v);
        }
        put16(post, -100);
        put16(post, 50);
        post.append(QByteArray(20, '\0'));

        std::vector<std::pair<QByteArray, QByteArray>> tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head},
                                                                 {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca},
                                                                 {"maxp", maxp}, {"name", name}, {"post", post}};
        if (!kern.isEmpty()) {
            tables.push_back({"kern", kern});
            // Table records must be sorted by tag. The list above already is, so sorting is needed
            // only when kern has been added.
            std::sort(tables.begin(), tables.end());
        }
        const int n = int(tables.size());
        QByteArray font;
        put32(font, 0x10000);
        // For 9 or 10 tables the largest power of two is 8, giving search range 128, selector 3,
        // and range shift 16 or 32.
        for (int v : {n, 128, 3, n * 16 - 128}) {
            put16(font, v);
        }
        // Table data starts after the 12-byte header and 16 bytes for each table record.
        quint32 at = quint32(12 + 16 * n);
        QByteArray data;
        for (const auto& [tag, table] : tables) {
            QByteArray padded = table + QByteArray((4 - table.size() % 4) % 4, '\0');
            quint32 sum = 0;
            // Each checksum sums the padded table as big-endian 32-bit words, wrapping as quint32
            // does.
            for (int k = 0; k < padded.size(); k += 4) {
                sum += qFromBigEndian<quint32>(padded.constData() + k);
            }
            font += tag;
            put32(font, sum);
            put32(font, at + quint32(data.size()));
            // The record keeps the unpadded length, while the data offset moves on by the padded
            // size.
            put32(font, quint32(table.size()));
            data += padded;
        }
        return font + data;
    }
};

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
    // The cases cover either font, a line narrower than its text, lines lower and taller than the
    // text, and no text at all.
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
        // The label's picture is the reference that the PositionLine must match pixel for pixel.
        const QImage expected = picture(label);
        EXPECT_TRUE(picture(line) == expected) << c.name;
        if (!c.text.isEmpty()) {
            QLabel blank;
            blank.resize(c.size);
            // This guards against both widgets drawing nothing: a non-empty text must change the
            // picture from a blank label's.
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
    // Each widget stands in its own window, so the window's background shows around it and behind
    // it.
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
        // Both lines are placed at the same point inside their windows.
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
        // Setting texts[1] and grabbing once makes the line draw that text and keep it, so the
        // change below meets a kept drawing.
        label.line->setText(texts[1]);
        line.line->setText(texts[1]);
        (void)picture(line.window);
        how(label);
        how(line);
        // texts[2] and texts[1] differ only in digits, the case where only part of the line would
        // otherwise be drawn again.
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

// A digit swapped for another keeps the line as shaping it whole would,
// also in fonts whose digits differ in width or kern with what stands
// beside them.
TEST_F(PositionLineTest, DigitsOfSeveralWidthsOrKernedDrawAsTheLabelDoes)
{
    BlockFont widths;
    for (char d = '0'; d <= '9'; ++d) {
        // Advances run from 300 units for '0' to 660 for '9'.
        widths.advance[d] = 300 + 40 * (d - '0');
    }
    BlockFont kernedDigits;
    kernedDigits.kerning = {{{'1', '1'}, -120}};
    BlockFont kernedBeside;
    // Each pair puts a digit beside ':', '.' or a space.
    kernedBeside.kerning = {{{':', '7'}, -200}, {{'7', '.'}, -150}, {{' ', '4'}, -100}};
    const QString texts[] = {
        QStringLiteral("001: 00:17.0"),
        QStringLiteral("091: 00:17.0"),  // between digits
        QStringLiteral("011: 00:17.0"),
        QStringLiteral("111: 00:17.0"),  // a kerned pair of digits
        QStringLiteral("111: 00:77.7"),  // kerned beside other characters
        QStringLiteral("111: 40:71.9"),
        QStringLiteral("111: 40:11.1"),
    };
    for (const auto& [font, family] :
         {std::pair{&widths, "Tavisto Test Widths"}, std::pair{&kernedDigits, "Tavisto Test Kerned Digits"},
          std::pair{&kernedBeside, "Tavisto Test Kerned Beside"}}) {
        const QString installed = font->install(QString::fromLatin1(family));
        ASSERT_FALSE(installed.isEmpty()) << family;
        // A pixel size keeps the scale exact: at 20 pixels, 1000 units make 20 pixels, so a -120
        // kern is 2.4 pixels.
        QFont f(installed);
        f.setPixelSize(20);
        QLabel label;
        PositionLine line;
        setUpLine(label, &f, {300, 24}, texts[0]);
        setUpLine(line, &f, {300, 24}, texts[0]);
        EXPECT_TRUE(picture(line) == picture(label)) << family;
        for (const QString& text : texts) {
            label.setText(text);
            line.setText(text);
            EXPECT_TRUE(picture(line) == picture(label)) << family << ": " << qPrintable(text);
        }
    }
}

TEST_F(PositionLineTest, SelectedOrDisabledTextIsTheLabelsToDraw)
{
    const QFont bold = boldLineFont();
    const QString text = QStringLiteral("002: 00:00:06.0  B");
    QLabel label;
    PositionLine line;
    setUpLine(label, &bold, {300, 16}, text);
    setUpLine(line, &bold, {300, 16}, text);
    // Drawing itself is the plain case; the checks below show when the line leaves the drawing to
    // QLabel.
    ASSERT_TRUE(line.drawsItself());

    label.setSelection(5, 8);
    line.setSelection(5, 8);
    EXPECT_FALSE(line.drawsItself());
    // Positions 5 to 12 of "002: 00:00:06.0  B" are the eight characters 00:00:06.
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
    // The line already drew the first text when grabbed just above, so the text set below replaces
    // one it has shown.
    const QString now = QStringLiteral("001: 00:00:12.4  A");
    // QLabel::setText is not virtual, so through these pointers both widgets get QLabel's own
    // setText, just as code holding a QLabel pointer would call it.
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
    // Either both offer a text interface or neither does; where they do, its whole text must be
    // the current one.
    ASSERT_EQ(got->textInterface() != nullptr, expected->textInterface() != nullptr);
    if (got->textInterface()) {
        EXPECT_EQ(got->textInterface()->text(0, now.size()), now);
    }
}

}  // namespace
}  // namespace tavisto
