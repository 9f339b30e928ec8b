/*
 * Connects to speech-dispatcher through its C library and tells whether speech is still going by
 * comparing two file-wide counters: the highest message id returned by spd_say and the highest id
 * reported ended or cancelled by the library's notice callbacks. open closes any earlier
 * connection, resets both counters and registers the callbacks before the connection is kept. say
 * raises the first counter, the callbacks raise the second, and isSpeaking compares them.
 */
#include "ui/speech/speechDispatcherVoice.h"

#include <speech-dispatcher/libspeechd.h>

#include <atomic>
#include <cstdlib>

namespace tavisto {
namespace {

// The library's notice callbacks carry no user pointer; message ids grow
// within a connection, so the highest id said and the highest id ended tell
// whether speech is still going. They are set on the library's thread.
std::atomic<long> lastSaid{0};
std::atomic<long> lastEnded{0};

void noteEnded(size_t msgId, size_t, SPDNotificationType)
{
    long id = static_cast<long>(msgId);
    long seen = lastEnded.load();
    // The counter only ever rises: a late notice for an older id leaves it alone. On failure
    // compare_exchange_weak reloads seen, so the loop ends once id is stored or a higher one
    // already is.
    while (id > seen && !lastEnded.compare_exchange_weak(seen, id)) {
    }
}

SPDConnection* spd(void* connection)
{
    return static_cast<SPDConnection*>(connection);
}

}  // namespace

SpeechDispatcherVoice::~SpeechDispatcherVoice()
{
    close();
}

bool SpeechDispatcherVoice::open(bool autospawn)
{
    close();
    char* error = nullptr;
    SPDConnection* c = spd_open2("tavisto", "main", nullptr, SPD_MODE_THREADED, nullptr, autospawn ? 1 : 0, &error);
    std::free(error);
    if (!c) {
        return false;
    }
    // Reset so that counts from an earlier connection are not compared with this one's ids.
    lastSaid = 0;
    lastEnded = 0;
    c->callback_end = noteEnded;
    // A cancel notice counts as an end, so isSpeaking turns false after spd_cancel too.
    c->callback_cancel = noteEnded;
    spd_set_notification_on(c, SPD_END);
    spd_set_notification_on(c, SPD_CANCEL);
    spd_set_language(c, "ja");
    connection_ = c;
    return true;
}

void SpeechDispatcherVoice::close()
{
    if (connection_) {
        spd_close(spd(connection_));
        connection_ = nullptr;
    }
}

bool SpeechDispatcherVoice::say(const std::string& text, SpeechPriority priority)
{
    if (!connection_) {
        return false;
    }
    const SPDPriority p = priority == SpeechPriority::focus      ? SPD_TEXT
                          : priority == SpeechPriority::progress ? SPD_PROGRESS
                                                                 : SPD_MESSAGE;
    const int id = spd_say(spd(connection_), p, text.c_str());
    // A negative id means the call failed; closing makes isOpen false, which Voice takes as the
    // service being lost.
    if (id < 0) {
        close();
        return false;
    }
    long seen = lastSaid.load();
    while (id > seen && !lastSaid.compare_exchange_weak(seen, id)) {
    }
    return true;
}

void SpeechDispatcherVoice::cancel()
{
    if (connection_) {
        spd_cancel(spd(connection_));
    }
}

bool SpeechDispatcherVoice::isSpeaking() const
{
    // For example, said 7 and ended 5 means speaking; said 7 and ended 7 means silent.
    return connection_ && lastSaid.load() > lastEnded.load();
}

}  // namespace tavisto
