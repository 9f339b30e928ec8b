#include "ui/controls/positionLine.h"

#include "ui/controls/plainLine.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// What shows through where a label paints nothing: the brush of the nearest
// widget that paints its background, placed as that widget places it.
struct Background {
    QBrush brush;
    QPoint origin;  // of the brush, in the line's coordinates
};

Background backgroundBehind(const QWidget& line)
{
    const QWidget* w = &line;
    while (!w->isWindow() && !w->autoFillBackground() && w->parentWidget()) {
        w = w->parentWidget();
    }
    return {w->palette().brush(w->backgroundRole()), -line.mapTo(w, QPoint(0, 0))};
}

void fillBackground(QPainter& p, const QRect& r, const Background& b)
{
    p.save();
    p.setBrushOrigin(b.origin);
    p.fillRect(r, b.brush);
    p.restore();
}

struct PlacedGlyph {
    QRawFont font;
    quint32 glyph;
    QPointF at;
    int run;
    int index;  // in its run
};

// The glyphs of a line from left to right; empty where two stand at one
// place. (Runs hold a font's glyphs from all over the line.)
std::vector<PlacedGlyph> placedGlyphs(const QList<QGlyphRun>& runs)
{
    std::vector<PlacedGlyph> placed;
    for (int r = 0; r < runs.size(); ++r) {
        const QList<quint32> glyphs = runs[r].glyphIndexes();
        const QList<QPointF> at = runs[r].positions();
        for (int i = 0; i < glyphs.size(); ++i) {
            placed.push_back({runs[r].rawFont(), glyphs[i], at[i], r, i});
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.at.x() < b.at.x(); });
    const auto together = [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.at.x() == b.at.x(); };
    if (std::adjacent_find(placed.begin(), placed.end(), together) != placed.end()) {
        return {};
    }
    return placed;
}

// Characters that can make a left-to-right line run in another order than
// the text's.
bool turnsDirection(QChar c)
{
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirFSI:
        return true;
    default:
        return false;
    }
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The glyphs of the line shaped with probe put in at i, those of probe
// only; empty unless every character became one glyph, in order.
std::vector<PlacedGlyph> shapedAt(const QString& line, const QFont& font, int width, qsizetype i, const QString& probe)
{
    const QString text = line.left(i) + probe + line.mid(i);
    std::vector<PlacedGlyph> placed = placedGlyphs(shapePlainLine(text, font, width).runs);
    if (placed.size() != static_cast<std::size_t>(text.size()) ||
        std::any_of(probe.begin(), probe.end(), turnsDirection)) {
        return {};
    }
    return {placed.begin() + i, placed.begin() + i + probe.size()};
}


}  // namespace

PositionLine::GlyphInk PositionLine::inkOf(const QRawFont& font, quint32 glyph, const QPointF& at)
{
    const QRectF ink = font.boundingRect(glyph).translated(at);
    // Antialiasing, hinting and synthetic bold reach a pixel or so past the
    // outline's box.
    return {static_cast<int>(std::floor(ink.left())) - 2, static_cast<int>(std::ceil(ink.right())) + 2};
}

QRect PositionLine::columns(GlyphInk ink) const
{
    const int originX = contentsRect().x();
    return QRect(ink.left + originX, 0, ink.right - ink.left, height());
}

PositionLine::PositionLine(QWidget* parent) : QLabel(parent)
{
    // The line paints its background itself, so that a new text can put
    // back the kept picture instead of the whole line drawn again.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PositionLine::drawsItself() const
{
    // Only the plain line the window shows; a selection, a disabled line,
    // rich text, frames and other placements are the label's to draw.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    const QFont f = font();
    return plain && isEnabled() && !hasSelectedText() && frameWidth() == 0 && margin() == 0 && indent() <= 0 &&
           !wordWrap() && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && layoutDirection() == Qt::LeftToRight &&
           pixmap().isNull() && !f.underline() && !f.overline() && !f.strikeOut();
}

void PositionLine::layOut()
{
    if (laidFont_ != font()) {
        digitForms_.clear();
        refusedDigits_.clear();
    }
    laidText_ = text();
    laidFont_ = font();
    laidWidth_ = contentsRect().width();
    const PlainLine shaped = shapePlainLine(laidText_, laidFont_, laidWidth_);
    laidRuns_ = shaped.runs;
    laidHeight_ = shaped.height;
    laidInk_.clear();
    for (const QGlyphRun& run : laidRuns_) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        std::vector<GlyphInk>& ink = laidInk_.emplace_back();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            ink.push_back(inkOf(run.rawFont(), glyphs[i], at[i]));
        }
    }
    glyphOfChar_.clear();
    const std::vector<PlacedGlyph> placed = placedGlyphs(laidRuns_);
    if (placed.size() == static_cast<std::size_t>(laidText_.size()) &&
        std::none_of(laidText_.begin(), laidText_.end(), turnsDirection)) {
        for (const PlacedGlyph& g : placed) {
            glyphOfChar_.emplace_back(g.run, g.index);
        }
    }
}

// How the digit at i is drawn, learnt from every pair of digits, once each
// ("0001020304...9899"), put in at i: where it stands they take the same
// script, font and features as it does. -1 where the digits there are not
// evenly spaced or one takes more than one form.
int PositionLine::digitFormsAt(qsizetype i)
{
    const auto [r, g] = glyphOfChar_[static_cast<std::size_t>(i)];
    const QRawFont font = laidRuns_[r].rawFont();
    const quint32 glyph = laidRuns_[r].glyphIndexes()[g];
    const int digit = laidText_[i].unicode() - u'0';
    for (std::size_t k = 0; k < digitForms_.size(); ++k) {
        if (digitForms_[k].font == font && digitForms_[k].glyph[digit] == glyph) {
            return static_cast<int>(k);
        }
    }
    for (const auto& [refusedFont, refusedGlyph] : refusedDigits_) {
        if (refusedFont == font && refusedGlyph == glyph) {
            return -1;
        }
    }
    const QString pairs = everyPairOf(QStringLiteral("0123456789"));
    const std::vector<PlacedGlyph> placed = shapedAt(laidText_, laidFont_, laidWidth_, i, pairs);
    DigitForms forms;
    forms.font = font;
    std::array<bool, 10> seen{};
    bool even = !placed.empty();
    for (std::size_t k = 0; even && k < placed.size(); ++k) {
        const int d = pairs[static_cast<qsizetype>(k)].unicode() - u'0';
        if (!seen[d]) {
            forms.glyph[d] = placed[k].glyph;
            seen[d] = true;
        }
        even = placed[k].font == font && placed[k].glyph == forms.glyph[d] && placed[k].at.y() == placed[0].at.y() &&
               (k == 0 || placed[k].at.x() - placed[k - 1].at.x() == placed[1].at.x() - placed[0].at.x());
    }
    if (!even || forms.glyph[digit] != glyph) {
        // Not learnt again on every tick.
        refusedDigits_.emplace_back(font, glyph);
        return -1;
    }
    digitForms_.push_back(forms);
    return static_cast<int>(digitForms_.size()) - 1;
}

// Whether c, as at j, stands at the same distance before and after every
// digit, and is the same glyph beside each: "c0c1c2...c9c" put in at j.
bool PositionLine::evenBeside(DigitForms& forms, qsizetype j, QChar c)
{
    if (isDigit(c)) {
        return true;  // the pairs of digits were even
    }
    const auto known = forms.evenBeside.constFind(c);
    if (known != forms.evenBeside.constEnd()) {
        return *known;
    }
    QString around(c);
    for (char d = '0'; d <= '9'; ++d) {
        around += QChar(d);
        around += c;
    }
    const std::vector<PlacedGlyph> placed = shapedAt(laidText_, laidFont_, laidWidth_, j, around);
    bool even = !placed.empty();
    for (std::size_t k = 1; even && k < placed.size(); k += 2) {
        const PlacedGlyph& before = placed[k - 1];
        const PlacedGlyph& digit = placed[k];
        const PlacedGlyph& after = placed[k + 1];
        even = digit.font == forms.font && digit.glyph == forms.glyph[(k - 1) / 2] &&
               digit.at.y() == placed[1].at.y() && before.glyph == placed[0].glyph && after.glyph == placed[0].glyph &&
               digit.at.x() - before.at.x() == placed[1].at.x() - placed[0].at.x() &&
               after.at.x() - digit.at.x() == placed[2].at.x() - placed[1].at.x();
    }
    forms.evenBeside.insert(c, even);
    return even;
}

bool PositionLine::swapDigits(const QString& text)
{
    if (glyphOfChar_.empty() || text.size() != laidText_.size() || laidFont_ != font() ||
        laidWidth_ != contentsRect().width()) {
        return false;
    }
    QList<QGlyphRun> runs = laidRuns_;
    std::vector<std::vector<GlyphInk>> ink = laidInk_;
    std::vector<QList<quint32>> glyphs;
    for (const QGlyphRun& run : runs) {
        glyphs.push_back(run.glyphIndexes());
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar was = laidText_[i];
        const QChar now = text[i];
        if (was == now) {
            continue;
        }
        if (!isDigit(was) || !isDigit(now)) {
            return false;
        }
        const int found = digitFormsAt(i);
        if (found < 0) {
            return false;
        }
        DigitForms& forms = digitForms_[static_cast<std::size_t>(found)];
        for (const qsizetype j : {i - 1, i + 1}) {
            if (j >= 0 && j < text.size() &&
                !(evenBeside(forms, j, laidText_[j]) && evenBeside(forms, j, text[j]))) {
                return false;
            }
        }
        const auto [r, g] = glyphOfChar_[static_cast<std::size_t>(i)];
        glyphs[r][g] = forms.glyph[now.unicode() - u'0'];
        ink[r][g] = inkOf(forms.font, glyphs[r][g], runs[r].positions()[g]);
    }
    for (int r = 0; r < runs.size(); ++r) {
        runs[r].setGlyphIndexes(glyphs[r]);
    }
    laidText_ = text;
    laidRuns_ = runs;
    laidInk_ = std::move(ink);
    return true;
}

void PositionLine::drawText(QPainter& p, const QRect* only) const
{
    if (laidRuns_.isEmpty()) {
        return;
    }
    // Centred vertically as the label centres its document, on whole pixels.
    const QRect cr = contentsRect();
    const QRect area =
        QRectF(cr.x(), cr.y() + std::max((cr.height() - laidHeight_) / 2, qreal(0)), cr.width(), cr.height())
            .toAlignedRect();
    p.setClipRect(area, Qt::IntersectClip);
    p.setPen(palette().color(foregroundRole()));
    for (int r = 0; r < laidRuns_.size(); ++r) {
        const QGlyphRun& run = laidRuns_[r];
        if (!only) {
            p.drawGlyphRun(area.topLeft(), run);
            continue;
        }
        // Only the glyphs whose ink reaches the part drawn again.
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        QList<quint32> someGlyphs;
        QList<QPointF> someAt;
        const std::vector<GlyphInk>& ink = laidInk_[std::size_t(r)];
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const GlyphInk& g = ink[std::size_t(i)];
            if (g.right + cr.x() > only->left() && g.left + cr.x() <= only->right()) {
                someGlyphs.append(glyphs[i]);
                someAt.append(at[i]);
            }
        }
        if (!someGlyphs.isEmpty()) {
            QGlyphRun some = run;
            some.setGlyphIndexes(someGlyphs);
            some.setPositions(someAt);
            p.drawGlyphRun(area.topLeft(), some);
        }
    }
}

QRegion PositionLine::changedPart(const QColor& background, const QColor& pen) const
{
    const QRect all = rect();
    if (background != drawnBackground_ || pen != drawnPen_ || laidRuns_.size() != drawnRuns_.size()) {
        return all;
    }
    QRegion part;
    for (qsizetype r = 0; r < laidRuns_.size(); ++r) {
        const QGlyphRun& was = drawnRuns_[r];
        const QGlyphRun& now = laidRuns_[r];
        const std::vector<GlyphInk>& wasInk = drawnInk_[std::size_t(r)];
        const std::vector<GlyphInk>& nowInk = laidInk_[std::size_t(r)];
        const QList<quint32> wasGlyphs = was.glyphIndexes();
        const QList<quint32> nowGlyphs = now.glyphIndexes();
        if (was.rawFont() != now.rawFont() || was.flags() != now.flags() || wasGlyphs.size() != nowGlyphs.size()) {
            return all;
        }
        const QList<QPointF> wasAt = was.positions();
        const QList<QPointF> nowAt = now.positions();
        for (qsizetype i = 0; i < nowGlyphs.size(); ++i) {
            if (wasGlyphs[i] != nowGlyphs[i] || wasAt[i] != nowAt[i]) {
                part += columns(wasInk[std::size_t(i)]);
                part += columns(nowInk[std::size_t(i)]);
            }
        }
    }
    return part & all;
}

void PositionLine::paintEvent(QPaintEvent* e)
{
    // Nothing is painted beneath the line: what would show through is
    // painted here.
    const Background background = backgroundBehind(*this);
    if (!drawsItself()) {
        {
            QPainter p(this);
            fillBackground(p, e->rect(), background);
        }
        QLabel::paintEvent(e);
        return;
    }
    if ((laidText_ != text() || laidFont_ != font() || laidWidth_ != contentsRect().width()) && !swapDigits(text())) {
        layOut();
    }
    if (background.brush.style() != Qt::SolidPattern || !background.brush.isOpaque()) {
        // A pattern or a see-through colour is drawn as it comes, not kept.
        pictureValid_ = false;
        QPainter p(this);
        fillBackground(p, e->rect(), background);
        drawText(p);
        return;
    }
    const QColor bg = background.brush.color();
    const QColor pen = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const bool fresh = !pictureValid_ || picture_.size() != pixels || picture_.devicePixelRatio() != ratio;
    if (fresh) {
        picture_ = QImage(pixels, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
    }
    const QRegion part = fresh ? QRegion(rect()) : changedPart(bg, pen);
    if (!part.isEmpty()) {
        QPainter p(&picture_);
        for (const QRect& r : part) {
            p.setClipRect(r);
            p.fillRect(r, bg);
            drawText(p, fresh ? nullptr : &r);
        }
        drawnRuns_ = laidRuns_;
        drawnInk_ = laidInk_;
        drawnBackground_ = bg;
        drawnPen_ = pen;
        pictureValid_ = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

}  // namespace tavisto
