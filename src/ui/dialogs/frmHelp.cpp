/*
 * Shows the help folder's HTML topics in a HelpText browser and speaks as the user moves: each
 * link that gets focus and the title of each page opened. showTopic loads a topic and brings the
 * window to the front. say passes text to the speaker only when one is set.
 */
#include "ui/dialogs/frmHelp.h"

#include "ui/dialogs/helpText.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tavisto {

frmHelp::frmHelp(QWidget* parent) : QDialog(parent), browser_(new HelpText(this))
{
    setWindowTitle(QStringLiteral("Tavisto ヘルプ"));
    setAccessibleName(QStringLiteral("Tavisto ヘルプ"));
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setAccessibleName(QStringLiteral("ヘルプの本文"));
    browser_->setOpenExternalLinks(false);
    // The browser follows links inside the help itself and hands none to an outside program.
    browser_->setOpenLinks(true);
    // Caret browsing lets a screen reader read the text line by line.
    browser_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    auto* back = new QShortcut(QKeySequence::Back, this);
    connect(back, &QShortcut::activated, browser_, &QTextBrowser::backward);
    connect(browser_, &tavisto::HelpText::linkFocused, this,
            [this](const QString& text) { say(text + QStringLiteral(" リンク")); });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        if (!title.isEmpty()) {
            say(title);
        }
    });
    resize(720, 560);
}

void frmHelp::say(const QString& text)
{
    if (speak_) {
        speak_(text);
    }
}

void frmHelp::showTopic(const QString& folder, const QString& topic)
{
    const QString path = QDir(folder).filePath(topic);
    if (QFileInfo::exists(path)) {
        // The folder becomes the search path, so the topic's relative links and pictures resolve.
        browser_->setSearchPaths({folder});
        browser_->setSource(QUrl::fromLocalFile(path));
    } else {
        browser_->setPlainText(QStringLiteral("ヘルプの項目 %1 が見つかりません。").arg(topic));
    }
    show();
    raise();
    activateWindow();
    // Focus goes to the browser so that Tab and the arrow keys walk the text at once.
    browser_->setFocus();
}

}  // namespace tavisto
