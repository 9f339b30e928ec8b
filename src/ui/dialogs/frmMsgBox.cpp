/*
 * A message box for speech users, driven by a VB-style style word. Its icon bits choose a stop or
 * warning picture, and its button bits choose one of four button sets and a default. exec lays the
 * box out, presets answer_, runs the box modally and returns answer_, which each button sets
 * through answer. An event filter on the box and its buttons maps O, Y and N to their buttons,
 * Enter to the focused or default button, and Escape to Cancel.
 */
#include "ui/dialogs/frmMsgBox.h"

#include "base/messagePort.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace tavisto {
namespace {

// Design size and places, in pixels.
constexpr int kDesignWidth = 360;
constexpr int kDesignHeight = 150;
constexpr int kLabelLeft = 72;
constexpr int kLabelTop = 24;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
constexpr int kWidestLabel = 760;  // longer texts wrap instead of leaving the screen

const char* const kFullSpace = "\u3000";

}  // namespace

frmMsgBox::frmMsgBox(SpeechPort& speech, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), speech_(speech)
{
    setObjectName(QStringLiteral("frmMsgBox"));
    setModal(true);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    imgCritical = new QLabel(this);
    imgCritical->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    imgCritical->setAccessibleName(QStringLiteral("停止"));
    imgExclamation = new QLabel(this);
    imgExclamation->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    imgExclamation->setAccessibleName(QStringLiteral("注意"));

    auto makeButton = [this](const char* name, const QString& caption, const QString& accessible) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(accessible);
        // Not auto-default; Enter is decided by handleKey, which chooses between the focused
        // button and the default one.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        return b;
    };
    cmdOK = makeButton("cmdOK", QStringLiteral("&OK"), QStringLiteral("OK"));
    cmdYes = makeButton("cmdYes", QStringLiteral("はい(&Y)"), QStringLiteral("はい"));
    cmdNo = makeButton("cmdNo", QStringLiteral("いいえ(&N)"), QStringLiteral("いいえ"));
    cmdCancel = makeButton("cmdCancel", QStringLiteral("キャンセル"), QStringLiteral("キャンセル"));
    connect(cmdOK, &QPushButton::clicked, this, [this] { answer(vbOK); });
    connect(cmdYes, &QPushButton::clicked, this, [this] { answer(vbYes); });
    connect(cmdNo, &QPushButton::clicked, this, [this] { answer(vbNo); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { answer(vbCancel); });
    installEventFilter(this);
}

int frmMsgBox::exec(const QString& text, int style, const QString& caption)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Tavisto") : caption);
    Label1->setText(text);
    Label1->setAccessibleName(text);
    arrange(style);
    // answer_ keeps the value declinedAnswer gives until a button answers.
    answer_ = declinedAnswer(style);
    // The return value of exec is ignored; answer_ carries the answer, set by answer before done.
    QDialog::exec();
    return answer_;
}

void frmMsgBox::arrange(int style)
{
    placeIconAndText(style);
    // E.g. a label 400 pixels wide gives 72 + 400 + 40 = 512; a short label keeps the 360-pixel
    // design width. The height likewise leaves room under the text for the 30-pixel button row.
    const int w = std::max(kDesignWidth, kLabelLeft + Label1->width() + 40);
    const int h = std::max(kDesignHeight, kLabelTop + Label1->height() + 16 + kButtonHeight + 10);
    setFixedSize(w, h);
    placeButtons(style, w, h);
    // Runs after placeButtons, because the spoken keys depend on which buttons it showed and on
    // default_.
    spoken_ = spokenKeys();
    setAccessibleName(windowTitle());
    setAccessibleDescription(spoken_);
}

void frmMsgBox::placeIconAndText(int style)
{
    imgCritical->hide();
    imgExclamation->hide();
    QFont font = QApplication::font(Label1);
    // These are the icon bits of style; any value other than vbExclamation or vbCritical shows no
    // picture. A critical message also gets its text at twice the point size.
    const int icon = style & 112;
    if (icon == vbExclamation) {
        imgExclamation->setGeometry(16, 16, 32, 32);
        imgExclamation->show();
    } else if (icon == vbCritical) {
        imgCritical->setGeometry(16, 16, 32, 32);
        imgCritical->show();
        font.setPointSizeF(font.pointSizeF() * 2);
    }
    Label1->setFont(font);
    Label1->setWordWrap(false);
    // Clears a fixed width left by an earlier wide text, so adjustSize measures the text on one
    // line.
    Label1->setMinimumWidth(0);
    Label1->setMaximumWidth(QWIDGETSIZE_MAX);
    Label1->adjustSize();
    // Text wider than 760 pixels is wrapped to that width and given the height the wrapped text
    // needs.
    if (Label1->width() > kWidestLabel) {
        Label1->setWordWrap(true);
        Label1->setFixedWidth(kWidestLabel);
        Label1->setFixedHeight(Label1->heightForWidth(kWidestLabel));
    }
    Label1->move(kLabelLeft, kLabelTop);
}

void frmMsgBox::placeButtons(int style, int w, int h)
{
    int buttons = style & 15;
    // Any other button bits fall back to OK and Cancel.
    if (buttons != vbOKOnly && buttons != vbYesNoCancel && buttons != vbYesNo) {
        buttons = vbOKCancel;
    }
    const int top = h - 10 - kButtonHeight;
    auto place = [&](QPushButton* b, int centre) {
        b->setGeometry(centre - kButtonWidth / 2, top, kButtonWidth, kButtonHeight);
        b->show();
    };
    for (QPushButton* b : {cmdOK, cmdYes, cmdNo, cmdCancel}) {
        b->hide();
    }
    const bool second = (style & vbDefaultButton2) != 0;
    const bool third = (style & vbDefaultButton3) != 0;
    // Buttons are centred at quarters of the width. With w = 360 and three buttons the centres are
    // 90, 180 and 270, so the 100-pixel buttons start at 40, 130 and 220, with their top at h -
    // 40.
    switch (buttons) {
    case vbOKOnly:
        place(cmdOK, w / 2);
        default_ = cmdOK;
        break;
    case vbYesNoCancel:
        place(cmdYes, w / 4);
        place(cmdNo, 2 * w / 4);
        place(cmdCancel, 3 * w / 4);
        // vbDefaultButton2 picks the second button and vbDefaultButton3 the third where one
        // exists; otherwise the first is the default.
        default_ = second ? cmdNo : third ? cmdCancel : cmdYes;
        break;
    case vbYesNo:
        place(cmdYes, w / 4);
        place(cmdNo, 3 * w / 4);
        default_ = second ? cmdNo : cmdYes;
        break;
    default:
        place(cmdOK, w / 4);
        place(cmdCancel, 3 * w / 4);
        default_ = second ? cmdCancel : cmdOK;
        break;
    }
}

QString frmMsgBox::spokenKeys() const
{
    QString spoken = Label1->text() + QString::fromUtf8(kFullSpace);
    const QString space = QString::fromUtf8(kFullSpace);
    // Checks isHidden, not isVisible, because this runs before the box is shown, when no button is
    // visible yet.
    if (!cmdOK->isHidden()) {
        spoken += space + (default_ == cmdOK ? QStringLiteral("エンターはOK") : QStringLiteral("O はOK"));
    }
    if (!cmdYes->isHidden()) {
        spoken += space + (default_ == cmdYes ? QStringLiteral("エンターは　はい") : QStringLiteral("Y は　はい"));
    }
    if (!cmdNo->isHidden()) {
        spoken += space + (default_ == cmdNo ? QStringLiteral("エンターは　いいえ") : QStringLiteral("N は　いいえ"));
    }
    if (!cmdCancel->isHidden()) {
        spoken += QStringLiteral("　エスケープは　キャンセル");
    }
    return spoken;
}

void frmMsgBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    if (default_) {
        default_->setFocus(Qt::OtherFocusReason);
    }
    speech_.speakText(spoken_.toStdString());
}

bool frmMsgBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Alt or Meta are not handled here and go on to Qt's normal handling.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return QDialog::eventFilter(watched, event);
        }
        if (handleKey(key->key())) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmMsgBox::handleKey(int key)
{
    switch (key) {
    case Qt::Key_O:
        if (!cmdOK->isHidden()) {
            cmdOK->click();
        }
        // The letter is used up even when its button is hidden, so it never reaches the focused
        // button.
        return true;
    case Qt::Key_Y:
        if (!cmdYes->isHidden()) {
            cmdYes->click();
        }
        return true;
    case Qt::Key_N:
        if (!cmdNo->isHidden()) {
            cmdNo->click();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the focused button, so moving with Tab changes what Enter does; with no
        // button focused, it presses the default.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && !focused->isHidden()) {
            focused->click();
        } else if (default_) {
            default_->click();
        }
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

void frmMsgBox::reject()
{
    // Escape and the window manager's close only count where Cancel exists.
    if (!cmdCancel->isHidden()) {
        // Without a Cancel button the box stays open.
        answer(vbCancel);
    }
}

void frmMsgBox::answer(int value)
{
    answer_ = value;
    done(value);
}

int showMsgBox(SpeechPort& speech, const std::string& text, int style, const std::string& caption, QWidget* parent)
{
    // A new box is made for each message and is gone when the call returns.
    frmMsgBox box(speech, parent);
    return box.exec(QString::fromStdString(text), style, QString::fromStdString(caption));
}

}  // namespace tavisto
