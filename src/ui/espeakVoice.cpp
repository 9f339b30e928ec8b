/*
 * Speaks text through eSpeak NG. The synthesiser is loaded once by open, and its audio output is
 * started lazily on the first say, only after a PulseAudio-style sound server socket has accepted
 * a connection. say does nothing until open has succeeded. A failed load or a failed audio start
 * is remembered and never retried. The missing-server message is printed at most once per object,
 * but each later say checks for the server again.
 */
#include "ui/espeakVoice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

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
    // sun_path must hold the path plus its terminating zero, which the value-initialised address
    // already supplies, so memcpy copies only the characters.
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

}  // namespace

bool soundServerReachable()
{
    // A set PULSE_SERVER decides alone: a "unix:" prefix marks a socket path, a bare absolute path
    // is probed as a socket, and anything else counts as reachable.
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
        std::string s = server;
        if (s.rfind("unix:", 0) == 0) {
            return unixSocketAnswers(s.substr(5));
        }
        return s[0] != '/' || unixSocketAnswers(s);  // a network server is left to the library
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Otherwise the socket in the per-user runtime directory is tried first, then the system-wide
    // one.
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
    return audioOpen_;
}

bool EspeakVoice::say(const std::string& text)
{
    if (!open_ || !openAudio()) {
        return false;
    }
    // The size passed counts the terminating zero of the UTF-8 text.
    return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) ==
           EE_OK;
}

void EspeakVoice::cancel()
{
    if (audioOpen_) {
        espeak_Cancel();
    }
}

bool EspeakVoice::isSpeaking() const
{
    return audioOpen_ && espeak_IsPlaying() != 0;
}

}  // namespace tavisto
