#include "ui/speech/espeakVoice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <atomic>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavisto {
namespace {

bool unixSocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// The synthesiser's callback carries no pointer of ours and runs on its own
// thread; it notes the id of the last text whose sound ended.
std::atomic<unsigned int> lastTerminated{0};

int noteTerminated(short*, int, espeak_EVENT* events)
{
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type == espeakEVENT_MSG_TERMINATED) {
            lastTerminated = e->unique_identifier;
        }
    }
    return 0;
}

}  // namespace

bool soundServerReachable()
{
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
        std::string s = server;
        if (s.rfind("unix:", 0) == 0) {
            return unixSocketAnswers(s.substr(5));
        }
        return s[0] != '/' || unixSocketAnswers(s);  // a network server is left to the library
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string userDir = runtime && *runtime ? runtime : "/run/user/" + std::to_string(::getuid());
    return unixSocketAnswers(userDir + "/pulse/native") || unixSocketAnswers("/var/run/pulse/native");
}

EspeakVoice::~EspeakVoice()
{
    if (open_) {
        if (audioOpen_) {
            espeak_Cancel();
        }
        espeak_Terminate();
    }
}

bool EspeakVoice::open()
{
    if (open_ || tried_) {
        return open_;
    }
    // A synthesiser that failed to load once is not tried again.
    tried_ = true;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak_ng_Initialize(&context) != ENS_OK) {
        espeak_ng_ClearErrorContext(&context);
        return false;
    }
    if (espeak_ng_SetVoiceByName("ja") != ENS_OK) {
        espeak_ng_SetVoiceByName("en");
    }
    open_ = true;
    return true;
}

bool EspeakVoice::openAudio()
{
    if (audioOpen_ || audioFailed_) {
        return audioOpen_;
    }
    // Without a sound server the audio library would try the sound cards
    // one by one and print its own errors for each.
    if (!soundServerReachable()) {
        if (!noServerReported_) {
            noServerReported_ = true;
            std::fputs("Tavisto: サウンドサーバー(PulseAudio/PipeWire)が見つかりません。"
                       "eSpeak NGの読み上げは聞こえません。\n",
                       stderr);
        }
        return false;
    }
    audioOpen_ = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SPEAK_AUDIO, 0, nullptr) == ENS_OK;
    audioFailed_ = !audioOpen_;
    if (audioOpen_) {
        espeak_SetSynthCallback(noteTerminated);
        pumpTimer_.setInterval(20);
        QObject::connect(&pumpTimer_, &QTimer::timeout, [this] { pump(); });
    }
    return audioOpen_;
}

bool EspeakVoice::say(const std::string& text, SpeechPriority priority)
{
    if (!open_ || !openAudio()) {
        return false;
    }
    if (queue_.push(text, priority)) {
        espeak_Cancel();
        queue_.ended();
    }
    pump();
    return true;
}

void EspeakVoice::pump()
{
    // Either sign of the end will do: the synthesiser reports nothing to
    // play before its notice of the end arrives on a loaded machine.
    if (queue_.speaking() && (lastTerminated.load() >= current_ || espeak_IsPlaying() == 0)) {
        queue_.ended();
    }
    std::string text;
    while (queue_.next(text)) {
        unsigned int id = 0;
        if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, &id, nullptr) ==
            EE_OK) {
            current_ = id;
            break;
        }
        queue_.ended();
    }
    if (queue_.speaking() || !queue_.empty()) {
        pumpTimer_.start();
    } else {
        pumpTimer_.stop();
    }
}

void EspeakVoice::cancel()
{
    if (audioOpen_) {
        queue_.clear();
        espeak_Cancel();
        pumpTimer_.stop();
    }
}

bool EspeakVoice::isSpeaking() const
{
    return audioOpen_ && (queue_.speaking() || !queue_.empty() || espeak_IsPlaying() != 0);
}

}  // namespace tavisto
