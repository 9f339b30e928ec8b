#include "ui/speech/voice.h"

#include "base/iniFileLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace tavisto {
namespace {

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waiting for the end of speech is bounded by what the text could take even
// spoken slowly, so a lost end notice never keeps the program waiting.
qint64 longestWaitMs(const std::string& text)
{
    return std::min<qint64>(30000, 2000 + 300 * static_cast<qint64>(QString::fromStdString(text).size()));
}

// speech-dispatcher drops a client that sends it nothing to say, and there
// is nothing to hear anyway.
bool hasSomethingToSay(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    return std::any_of(t.begin(), t.end(), [](QChar c) { return !c.isSpace(); });
}

}  // namespace

int resolveReaderFor(int setting, bool orcaOn, bool speechDispatcherOn, bool espeakOn)
{
    switch (setting) {
    case readerAutomatic:
        if (orcaOn && speechDispatcherOn) {
            return readerOrca;
        }
        if (speechDispatcherOn) {
            return readerSpeechDispatcher;
        }
        return espeakOn ? readerEspeak : readerNone;
    case readerOrca:
        return orcaOn && speechDispatcherOn ? readerOrca : readerNone;
    case readerSpeechDispatcher:
        return speechDispatcherOn ? readerSpeechDispatcher : readerNone;
    case readerEspeak:
        return espeakOn ? readerEspeak : readerNone;
    default:
        return readerNone;
    }
}

const char* readerName(int activeReader)
{
    switch (activeReader) {
    case readerOrca:
        return "Orca";
    case readerSpeechDispatcher:
        return "speech-dispatcher";
    case readerEspeak:
        return "eSpeak NG";
    default:
        return "なし";
    }
}

bool isOrcaRunning()
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        QFile comm(QStringLiteral("/proc/") + entry + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "orca") {
            return true;
        }
    }
    return false;
}

Voice::Voice() : orcaProbe_(isOrcaRunning) {}

Voice::~Voice() = default;

void Voice::initSpeech()
{
    initialised_ = true;
    connectReaders();
}

void Voice::connectReaders()
{
    if (standIn_) {
        return;
    }
    const bool wantsDispatcher =
        setting_ == readerAutomatic || setting_ == readerOrca || setting_ == readerSpeechDispatcher;
    // A service that was not there is looked for again, but not on every
    // call. One that went away (it ends when its last client leaves) is
    // connected to at once and started again, so the user's own voice comes
    // back with the next text instead of the fallback.
    const double now = nowSeconds();
    if (wantsDispatcher && !dispatcher_.isOpen() && (dispatcherLost_ || now - dispatcherTriedAt_ >= 5.0)) {
        dispatcherTriedAt_ = now;
        dispatcher_.open(!dispatcherSpawned_ || dispatcherLost_);
        dispatcherSpawned_ = true;
        dispatcherLost_ = false;
    }
    if (setting_ == readerEspeak || (setting_ == readerAutomatic && !dispatcher_.isOpen())) {
        espeak_.open();
    }
}

void Voice::loadReaderSetting(const IniFile& ini)
{
    std::int16_t v = static_cast<std::int16_t>(setting_);
    ini.readIniInt16("Reader", "Reader", v);
    setting_ = v;
}

bool Voice::saveReaderSetting(IniFile& ini) const
{
    return ini.writeIniNumber("Reader", "Reader", setting_);
}

bool Voice::orcaOn()
{
    // Looking through the process list costs a little; once a second keeps
    // up with a reader started or stopped while the program runs.
    const double now = nowSeconds();
    if (now - orcaCheckedAt_ >= 1.0) {
        orcaCheckedAt_ = now;
        orcaSeen_ = orcaProbe_ && orcaProbe_();
    }
    return orcaSeen_;
}

int Voice::resolveReader()
{
    if (!initialised_ || setting_ == readerNone) {
        return readerNone;
    }
    connectReaders();
    return resolveReaderFor(setting_, orcaOn(), standIn_ || dispatcher_.isOpen(), espeak_.isOpen());
}

bool Voice::speaksFocusItself()
{
    const int reader = resolveReader();
    return reader == readerSpeechDispatcher || reader == readerEspeak;
}

void Voice::speakAnnouncement()
{
    deliver(std::string(), SpeechPriority::event);
}

void Voice::handOver(const std::string& text, SpeechPriority priority)
{
    ++textsHandedOver_;
    recentTexts_.emplace_back(textsHandedOver_, text);
    if (recentTexts_.size() > 16) {
        recentTexts_.pop_front();
    }
    deliver(text, priority);
}

void Voice::speakText(const std::string& text)
{
    handOver(text, SpeechPriority::event);
}

void Voice::speakReply(const std::string& text)
{
    handOver(text, SpeechPriority::focus);
}

void Voice::speakProgressText(const std::string& text)
{
    handOver(text, SpeechPriority::progress);
}

bool Voice::handedOverSince(std::uint64_t mark, const std::string& part) const
{
    return std::any_of(recentTexts_.begin(), recentTexts_.end(), [&](const auto& said) {
        return said.first > mark && said.second.find(part) != std::string::npos;
    });
}

void Voice::deliver(const std::string& text, SpeechPriority priority)
{
    if (suppressed_) {
        return;
    }
    if (!announcement_.empty()) {
        // An event of its own, so that the control's text after it, however
        // often it is said again, never cuts it off.
        const std::string title = std::move(announcement_);
        announcement_.clear();
        // A window that says its title itself begins with it as a word.
        const bool saysTitle = text.compare(0, title.size(), title) == 0 &&
                               (text.size() == title.size() || text[title.size()] == ' ');
        if (!saysTitle) {
            sayByReader(title, SpeechPriority::event);
        }
    }
    if (hasSomethingToSay(text)) {
        sayByReader(text, priority);
    }
}

void Voice::sayByReader(const std::string& text, SpeechPriority priority)
{
    switch (resolveReader()) {
    case readerOrca:
    case readerSpeechDispatcher:
        if (standIn_) {
            standIn_(text);
        } else if (!dispatcher_.say(text, priority)) {
            // The connection broke under this text: once more on a new one,
            // else by whatever reader is left.
            dispatcherLost_ = true;
            if (resolveReader() == readerEspeak) {
                espeak_.say(text, priority);
            } else {
                dispatcher_.say(text, priority);
            }
        }
        break;
    case readerEspeak:
        espeak_.say(text, priority);
        break;
    default:
        break;
    }
}

void Voice::speakFocusText(const std::string& text)
{
    // Orca reads the focused control's accessible name itself.
    if (resolveReader() != readerOrca) {
        handOver(text, SpeechPriority::focus);
    } else {
        ++textsHandedOver_;
    }
}

void Voice::speakTextAndWait(const std::string& text)
{
    stopSpeaking();
    speakText(text);
    const qint64 limit = longestWaitMs(text);
    QElapsedTimer waited;
    waited.start();
    while (isSpeaking() && waited.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
    }
}

bool Voice::isSpeaking()
{
    switch (resolveReader()) {
    case readerOrca:
    case readerSpeechDispatcher:
        return dispatcher_.isSpeaking();
    case readerEspeak:
        return espeak_.isSpeaking();
    default:
        return false;
    }
}

void Voice::stopSpeaking()
{
    dispatcher_.cancel();
    espeak_.cancel();
}

}  // namespace tavisto
