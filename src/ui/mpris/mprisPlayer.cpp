#include "ui/mpris/mprisPlayer.h"

#include "engine/deckStatus.h"
#include "tape/tapeHeader.h"
#include "ui/commands/commandRules.h"
#include "ui/window/frmMain.h"
#include "ui/mpris/mprisPlayerAdaptor.h"
#include "ui/mpris/mprisRootAdaptor.h"
#include "ui/accessibility/statusSpeaker.h"
#include "base/settings.h"
#include "engine/timerSchedule.h"
#include "ui/program/windowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavisto {
namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.tavisto");

const QString kMetadata = QStringLiteral("Metadata");
const QString kLength = QStringLiteral("mpris:length");

// A song being recorded grows on every engine tick; the media controls show
// its length in whole seconds.
constexpr qint64 kLengthPeriodMs = 1000;

// Whether the two differ in the track's length alone, as told in whole
// microseconds.
bool onlyLengthDiffers(const MprisState& told, MprisState now)
{
    if (mprisMicroseconds(told, told.songEnd - told.songStart) == mprisMicroseconds(now, now.songEnd - now.songStart)) {
        return false;
    }
    now.songStart = told.songStart;
    now.songEnd = told.songEnd;
    return told == now;
}

bool onlyLengthDiffers(QVariantMap told, QVariantMap now)
{
    if (told.value(kLength) == now.value(kLength)) {
        return false;
    }
    told.remove(kLength);
    now.remove(kLength);
    return told == now;
}

bool busyRecording(const frmMain& w)
{
    const DeckStatus s = deckStatusOf(w.deck);
    return s.recording || s.startArmed || s.intermittent;
}

// The tape file a URI names, "" with the reason when it names none.
std::string localTapeOf(const QString& uri, QString& error)
{
    const QUrl url(uri, QUrl::StrictMode);
    // Only this machine's files: a remote host's path would name a local
    // file that was never meant.
    if (!url.isValid() || !url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))) {
        error = QStringLiteral("開けるのはこのコンピューターのテープファイルだけです。");
        return {};
    }
    const std::string path = url.toLocalFile().toStdString();
    std::error_code ec;
    // A FIFO or a device would block the program on its first read.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = QStringLiteral("ファイルが見つかりません。");
        return {};
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("ファイルを読めません。");
        return {};
    }
    const QByteArray start = file.read(TAPE_SIGNATURES_BYTES);
    if (!hasTapeSignatures(start.constData(), static_cast<std::size_t>(start.size()))) {
        error = QString::fromUtf8(TAPE_NOT_A_TAPE);
        return {};
    }
    return path;
}

}  // namespace

bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFile::exists(runtime + QStringLiteral("/bus"));
}

MprisPlayer::MprisPlayer(WindowRegistry& windows, const Settings& settings, const TimerSchedule& timers, const QDBusConnection& bus)
    : QObject(nullptr), windows_(windows), settings_(settings), timers_(timers), bus_(bus)
{
    new MprisRootAdaptor(*this);
    player_ = new MprisPlayerAdaptor(*this);
    windows_.currentChanged = [this] { follow(); };
    follow();
    shown_ = mprisPlayerProperties(state());
    shownCanQuit_ = canQuit();
    offer(settings_.useMediaControls);
}

MprisPlayer::~MprisPlayer()
{
    windows_.currentChanged = nullptr;
    offer(false);
}

void MprisPlayer::offer(bool on)
{
    if (!on && registered()) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(kObjectPath);
        serviceName_.clear();
    } else if (on && !registered() && bus_.isConnected() &&
               bus_.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        for (const QString& name :
             {kServiceName, kServiceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
            if (bus_.registerService(name)) {
                serviceName_ = name;
                break;
            }
        }
        if (!registered()) {
            bus_.unregisterObject(kObjectPath);
        }
    }
}

frmMain* MprisPlayer::target() const
{
    // While a window closes the role may still name it: never speak for
    // one that has left the program's windows.
    frmMain* w = windows_.current();
    const auto open = windows_.all();
    return std::find(open.begin(), open.end(), w) != open.end() ? w : nullptr;
}

MprisState MprisPlayer::state() const
{
    const frmMain* w = target();
    return w ? mprisStateOf(w->deck, settings_) : MprisState{};
}

qlonglong MprisPlayer::position() const
{
    const frmMain* w = target();
    if (!w || !w->deck.tape.fileOpened) {
        return 0;
    }
    const MprisState s = mprisStateOf(w->deck, settings_);
    const double heard = currentPlayPosition(w->deck, w->deck.tape);
    return mprisMicroseconds(s, std::clamp(heard - s.songStart, 0.0, s.songEnd - s.songStart));
}

bool MprisPlayer::canQuit() const
{
    if (QApplication::activeModalWidget() || timers_.nextTimerStart != 0) {
        return false;
    }
    const auto open = windows_.all();
    return std::none_of(open.begin(), open.end(), [](const frmMain* w) { return busyRecording(*w); });
}

void MprisPlayer::follow()
{
    frmMain* w = target();
    if (w != watched_) {
        if (watched_) {
            disconnect(watched_, &frmMain::deckShown, this, nullptr);
        }
        watched_ = w;
        if (w) {
            connect(w, &frmMain::deckShown, this, &MprisPlayer::announceLater);
        }
    }
    announceLater();
}

// Changes come in bursts (a move while playing is a stop, a move and a
// start): they are told once, as they stand when the burst is over.
void MprisPlayer::announceLater()
{
    if (!announcing_) {
        announcing_ = true;
        QTimer::singleShot(0, this, &MprisPlayer::announce);
    }
}

void MprisPlayer::announce()
{
    announcing_ = false;
    const frmMain* w = target();
    const MprisState now = state();
    const bool unchanged =
        toldStateValid_ && (now == toldState_ || (onlyLengthDiffers(toldState_, now) && lengthWaits()));
    if (!unchanged) {
        QVariantMap properties = mprisPlayerProperties(now);
        QVariantMap changed;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            if (shown_.value(it.key()) != it.value()) {
                changed.insert(it.key(), it.value());
            }
        }
        const MprisState before = toldState_;
        toldState_ = now;
        toldStateValid_ = true;
        if (changed.contains(kMetadata)) {
            if (onlyLengthDiffers(shown_.value(kMetadata).toMap(), changed.value(kMetadata).toMap()) && lengthWaits()) {
                changed.remove(kMetadata);
                properties.insert(kMetadata, shown_.value(kMetadata));
                // What was told keeps its older length, so the ticks until the
                // length is told again compare the state alone.
                toldState_.songStart = before.songStart;
                toldState_.songEnd = before.songEnd;
            } else {
                lengthTold_.start();
            }
        }
        shown_ = properties;
        if (!changed.isEmpty()) {
            propertiesChanged(kPlayerInterface, changed);
        }
    }
    const bool quitNow = canQuit();
    if (quitNow != shownCanQuit_) {
        shownCanQuit_ = quitNow;
        propertiesChanged(kRootInterface, {{QStringLiteral("CanQuit"), quitNow}});
    }

    // A jump, not the run of playback: the place playback starts from moved
    // while the deck kept playing or kept still. A stop also moves it, to
    // where the sound was, which is no jump.
    const bool playing = now.playbackStatus == QLatin1String("Playing");
    const double playPosition = w && w->deck.tape.fileOpened ? w->deck.tape.playPosition : -1;
    if (w && w == shownWindow_ && playPosition >= 0 && playPosition != shownPlayPosition_ && !(shownPlaying_ && !playing) &&
        registered()) {
        emit player_->Seeked(position());
    }
    shownWindow_ = w;
    shownPlayPosition_ = playPosition;
    shownPlaying_ = playing;
}

bool MprisPlayer::lengthWaits()
{
    const qint64 since = lengthTold_.isValid() ? lengthTold_.elapsed() : kLengthPeriodMs;
    if (since >= kLengthPeriodMs) {
        return false;
    }
    // The length it has when the period is over is told then.
    if (!lengthPending_) {
        lengthPending_ = true;
        QTimer::singleShot(static_cast<int>(kLengthPeriodMs - since), this, [this] {
            lengthPending_ = false;
            announceLater();
        });
    }
    return true;
}

void MprisPlayer::propertiesChanged(const QString& interface, const QVariantMap& changed)
{
    if (!registered()) {
        return;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    bus_.send(signal);
}

bool MprisPlayer::mayAct() const
{
    return target() && !QApplication::activeModalWidget();
}

void MprisPlayer::run(CommandId command)
{
    if (mayAct()) {
        target()->commands->run(command, 0);
    }
}

void MprisPlayer::play()
{
    if (const frmMain* w = target(); w && commandEnabled(CommandId::PlayStart, deckStatusOf(w->deck))) {
        run(CommandId::PlayStart);
    }
}

void MprisPlayer::pause()
{
    // Monitoring is not playback: pausing leaves it alone.
    if (state().playbackStatus == QLatin1String("Playing")) {
        run(CommandId::StopPlayOrMonitor);
    }
}

void MprisPlayer::playPause()
{
    if (state().playbackStatus == QLatin1String("Playing")) {
        pause();
    } else {
        play();
    }
}

void MprisPlayer::stop()
{
    const frmMain* w = target();
    if (!w) {
        return;
    }
    const DeckStatus s = deckStatusOf(w->deck);
    // One press ends one thing: what is heard first; a recording only
    // when the user chose so, never as a side effect.
    if (commandEnabled(CommandId::StopPlayOrMonitor, s)) {
        run(CommandId::StopPlayOrMonitor);
    } else if (settings_.mediaStopEndsRecording && commandEnabled(CommandId::RecStop, s)) {
        run(CommandId::RecStop);
    }
}

void MprisPlayer::next()
{
    if (state().canGoNext) {
        run(CommandId::PlayNext);
    }
}

void MprisPlayer::previous()
{
    if (state().canGoPrevious) {
        run(CommandId::PlayPrev);
    }
}

void MprisPlayer::seek(qlonglong offset)
{
    const MprisState s = state();
    if (!s.canSeek || !mayAct()) {
        return;
    }
    frmMain& w = *target();
    const double to = currentPlayPosition(w.deck, w.deck.tape) + mprisBytes(s, offset);
    // Past the song's end is the next song; before its start, its start.
    if (to >= s.songEnd) {
        next();
        return;
    }
    const StatusSpeaker::UserAction action(*w.statusSpeaker);
    w.deck.player.movePlayPosTo(std::max(to, s.songStart));
}

void MprisPlayer::setPosition(const QString& trackId, qlonglong position)
{
    const MprisState s = state();
    // A position meant for a song that is no longer current is stale.
    if (!s.canSeek || !mayAct() || trackId != mprisTrackId(s) || position < 0 ||
        mprisBytes(s, position) > s.songEnd - s.songStart) {
        return;
    }
    frmMain& w = *target();
    const StatusSpeaker::UserAction action(*w.statusSpeaker);
    w.deck.player.movePlayPosTo(s.songStart + mprisBytes(s, position));
}

bool MprisPlayer::openUri(const QString& uri, QString& error)
{
    const std::string path = localTapeOf(uri, error);
    if (path.empty()) {
        return false;
    }
    frmMain* current = target();
    if (!current || QApplication::activeModalWidget()) {
        error = QStringLiteral("いまは開けません。");
        return false;
    }
    frmMain* w = windows_.findByTape(path);
    if (!w) {
        // A window's tape is never closed for it: that would end its
        // playback or recording.
        if (!current->deck.tape.fileOpened && !current->isBusy()) {
            current->deck.tape.openTapeFile(path, false);
            w = current;
        } else {
            w = current->openWithNewWindow(path);
        }
    }
    windows_.setCurrent(w);
    if (w->deck.tape.fileOpened) {
        play();
    }
    return true;
}

void MprisPlayer::refuseCall(const QString& why)
{
    if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, why);
    }
}

void MprisPlayer::setLoopStatus(const QString& status)
{
    frmMain* w = target();
    // Repeat is of the whole tape or play list: "Track" is not offered.
    if (!w || !mayAct() || (status != QLatin1String("None") && status != QLatin1String("Playlist"))) {
        announceLater();
        return;
    }
    const bool on = status == QLatin1String("Playlist");
    if (on != settings_.useRepeat) {
        w->commands->action(CommandId::Repeat)->setChecked(on);
        w->commands->run(CommandId::Repeat, 0);
    }
}

void MprisPlayer::raise()
{
    if (frmMain* w = target()) {
        if (w->isMinimized()) {
            w->showNormal();
        }
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void MprisPlayer::quit()
{
    if (canQuit()) {
        // After the reply: the windows close outside the bus's call.
        QTimer::singleShot(0, qApp, [&windows = windows_] { windows.closeAll(); });
    }
}

}  // namespace tavisto
