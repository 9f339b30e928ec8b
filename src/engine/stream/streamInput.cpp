#include "engine/stream/streamInput.h"

#include "base/streamUrl.h"
#include "engine/stream/streamDecoder.h"
#include "engine/tapeSampleCodec.h"
#include "engine/waveBufferQueue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tavisto {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Seconds of decoded sound the reader may hold ahead of the clock: enough for
// a server's start-up burst, little enough to be a bounded buffer.
constexpr double queueSeconds = 10;
// Notices kept for the deck at most; older ones are dropped.
constexpr std::size_t maxNotices = 32;
// The longest a virtual-clock tick waits for the reader.
constexpr auto virtualWait = std::chrono::seconds(20);
// How long close waits for the reader to end before leaving it to end alone
// (a name lookup cannot be interrupted).
constexpr auto closeWait = std::chrono::seconds(3);

double secondsSince(SteadyClock::time_point t)
{
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

// What the reader thread and the device share, under mutex.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;  // sound queued or taken, a fault, a stop, the reader's end
    std::deque<std::int16_t> pcm;     // interleaved frames, oldest first
    std::size_t capacity = 0;         // samples
    std::uint64_t framesQueued = 0;   // every frame the reader has queued
    std::uint64_t framesTaken = 0;    // every frame the device has taken
    bool stop = false;
    bool silent = false;  // no sound coming now (no connection): due time is silence
    bool ended = false;  // the stream has ended: silence from here on
    bool finished = false;
    std::deque<StreamNotice> notices;
    std::deque<std::pair<std::uint64_t, std::string>> titles;  // by the frame they begin at

    void notice(StreamNotice::Kind kind, std::string text)
    {
        if (notices.size() >= maxNotices) {
            notices.pop_front();
        }
        notices.push_back({kind, std::move(text), 0});
    }
};

class ReaderJob {
public:
    ReaderJob(std::shared_ptr<Shared> shared, std::string url, int rate, int channels, StreamTiming retryTiming)
        : timing(std::move(retryTiming)),
          shared_(std::move(shared)),
          url_(std::move(url)),
          rate_(rate),
          channels_(channels)
    {
    }

    StreamTiming timing;

    void run()
    {
        shown_ = maskUrlUserInfo(url_);
        pause_ = timing.firstRetrySeconds;
        for (;;) {
            if (stopAsked()) {
                break;
            }
            std::atomic<double> lastData{0};
            const SteadyClock::time_point opened = SteadyClock::now();
            // Lives until the retry wait is over, as the connection does.
            StreamDecoder decoder(rate_, channels_);
            std::string error;
            const bool ended = readConnection(decoder, opened, lastData, error);
            if (!waitToRetry(ended, error)) {
                break;
            }
        }
        Shared& s = *shared_;
        std::lock_guard<std::mutex> lock(s.mutex);
        s.finished = true;
        s.changed.notify_all();
    }

private:
    bool stopAsked() const
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->stop;
    }

    // Reads one connection until it fails or a stop comes; true when the
    // stream itself ended (a finite one played to its end).
    bool readConnection(StreamDecoder& decoder, SteadyClock::time_point opened, std::atomic<double>& lastData,
                        std::string& error)
    {
        const auto interrupt = [this, opened, &lastData] {
            return stopAsked() || secondsSince(opened) - lastData.load() > timing.stallSeconds;
        };
        if (!decoder.openUrl(url_, interrupt, error)) {
            return false;
        }
        bool connected = false;
        for (;;) {
            sound_.clear();
            const StreamDecoder::Result r = decoder.readSome(sound_, error);
            if (r == StreamDecoder::Result::ended) {
                if (decoder.finite()) {
                    return true;
                }
                error = "接続が切れました";
                return false;
            }
            if (r == StreamDecoder::Result::failed) {
                return false;
            }
            std::string title;
            const bool newTitle = decoder.takeTitle(title);
            if (!queueSound(connected, newTitle ? &title : nullptr)) {
                return false;
            }
            connected = true;
            lastData = secondsSince(opened);
        }
    }

    // Queues what was read, and the title that begins with it; false when a
    // stop came while it waited for room.
    bool queueSound(bool connected, const std::string* title)
    {
        Shared& s = *shared_;
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!connected) {
            pause_ = timing.firstRetrySeconds;
            if (faultTold_) {
                s.notice(StreamNotice::connected, "ストリームがつながりました：" + shown_);
                faultTold_ = false;
            }
            everConnected_ = true;
        }
        if (title) {
            s.titles.emplace_back(s.framesQueued, *title);
            if (s.titles.size() > maxNotices) {
                s.titles.pop_front();
            }
        }
        // The queue is bounded: a stream faster than the clock waits
        // here (a piece larger than the queue waits for it to empty).
        s.changed.wait(lock, [&] {
            return s.stop || s.pcm.empty() || s.pcm.size() + sound_.size() <= s.capacity;
        });
        if (s.stop) {
            return false;
        }
        s.pcm.insert(s.pcm.end(), sound_.begin(), sound_.end());
        s.framesQueued += sound_.size() / static_cast<std::size_t>(channels_);
        // The silence has covered the gap up to now; the sound goes on from here.
        s.silent = false;
        s.changed.notify_all();
        return true;
    }

    // After a connection: silence from now on, the fault told once, and the
    // wait before the next try. False when the reader is done.
    bool waitToRetry(bool ended, const std::string& error)
    {
        Shared& s = *shared_;
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.stop) {
            return false;
        }
        if (ended) {
            s.ended = true;
            s.notice(StreamNotice::ended, "ストリームが終わりました：" + shown_);
            s.changed.notify_all();
            return false;
        }
        s.silent = true;
        s.changed.notify_all();
        if (!faultTold_) {
            faultTold_ = true;
            const char* what = everConnected_ ? "ストリームが途切れました" : "ストリームに接続できません";
            s.notice(StreamNotice::fault, std::string(what) + "（" + error + "）：" + shown_);
        }
        s.changed.wait_for(lock, std::chrono::duration<double>(pause_), [&] { return s.stop; });
        pause_ = std::min(pause_ * 2, timing.lastRetrySeconds);
        return true;
    }

    std::shared_ptr<Shared> shared_;
    std::string url_;
    int rate_;
    int channels_;
    std::string shown_;  // the URL as told, without its user-info
    bool everConnected_ = false;
    bool faultTold_ = false;
    double pause_ = 0;  // before the next try, seconds
    std::vector<std::int16_t> sound_;
};

class StreamInput : public AudioStream {
public:
    StreamInput(std::string url, const WaveFormat& format, StreamTiming timing)
        : url_(std::move(url)), format_(format), timing_(std::move(timing)), shared_(std::make_shared<Shared>())
    {
        if (!timing_.clock) {
            const SteadyClock::time_point zero = SteadyClock::now();
            timing_.clock = [zero] { return secondsSince(zero); };
        }
    }

    ~StreamInput() override
    {
        AudioError ignored;
        close(ignored);
    }

    bool begin(AudioError& err)
    {
        if (!codec_.open(format_, ImaAdpcmCodec::Mode::encode, err)) {
            return false;
        }
        channels_ = codec_.channels();
        shared_->capacity = static_cast<std::size_t>(queueSeconds * format_.nSamplesPerSec) *
                            static_cast<std::size_t>(channels_);
        // On the wall clock the time before the station answers is silence,
        // as after a fault, so the tape's clock starts at the command; on a
        // virtual clock the ticks wait for the first sound instead.
        shared_->silent = !timing_.virtualClock;
        ReaderJob job{shared_, url_, static_cast<int>(format_.nSamplesPerSec), channels_, timing_};
        job.timing.clock = nullptr;  // the clock belongs to the UI thread
        reader_ = std::thread([job]() mutable { job.run(); });
        return true;
    }

    bool addBuffer(WaveHeader& h, AudioError& err) override
    {
        if (closed_) {
            err = {EBADF, "device not open"};
            return false;
        }
        queue_.add(h);
        return true;
    }

    bool start(AudioError& /*err*/) override
    {
        if (!started_) {
            started_ = true;
            startSeconds_ = timing_.clock();
            framesDue_ = 0;
        }
        return true;
    }

    bool reset(AudioError& /*err*/) override
    {
        queue_.returnAll();
        started_ = false;
        return true;
    }

    bool getPosition(std::uint32_t& bytes, AudioError& /*err*/) override
    {
        bytes = static_cast<std::uint32_t>(delivered_);
        return true;
    }

    bool close(AudioError& /*err*/) override
    {
        queue_.returnAll();
        started_ = false;
        closed_ = true;
        if (reader_.joinable()) {
            std::unique_lock<std::mutex> lock(shared_->mutex);
            shared_->stop = true;
            shared_->changed.notify_all();
            const bool done = shared_->changed.wait_for(lock, closeWait, [&] { return shared_->finished; });
            lock.unlock();
            if (done) {
                reader_.join();
            } else {
                reader_.detach();  // it ends on its own and holds what it uses
            }
        }
        return true;
    }

    void engineTick() override
    {
        if (!started_) {
            return;
        }
        const double now = timing_.clock() - startSeconds_;
        const auto due = static_cast<std::uint64_t>(std::floor(std::max(0.0, now) * format_.nSamplesPerSec));
        if (due <= framesDue_) {
            return;
        }
        const std::uint64_t want = due - framesDue_;
        const std::size_t ch = static_cast<std::size_t>(channels_);
        pcm_.clear();
        std::uint64_t silence = 0;
        std::vector<std::pair<std::uint64_t, std::string>> titles;
        {
            Shared& s = *shared_;
            std::unique_lock<std::mutex> lock(s.mutex);
            if (timing_.virtualClock) {
                s.changed.wait_for(lock, virtualWait, [&] {
                    return s.pcm.size() / ch >= want || s.silent || s.ended || s.finished;
                });
            }
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(want, s.pcm.size() / ch));
            pcm_.assign(s.pcm.begin(), s.pcm.begin() + static_cast<std::ptrdiff_t>(take * ch));
            s.pcm.erase(s.pcm.begin(), s.pcm.begin() + static_cast<std::ptrdiff_t>(take * ch));
            const std::uint64_t takenBefore = s.framesTaken;
            s.framesTaken += take;
            while (!s.titles.empty() && s.titles.front().first <= s.framesTaken) {
                titles.emplace_back(s.titles.front().first - std::min(s.titles.front().first, takenBefore),
                                    s.titles.front().second);
                s.titles.pop_front();
            }
            // Only a connection that is gone owes silence: a slow one is waited for.
            if (take < want && (s.silent || s.ended)) {
                silence = want - take;
            }
            framesDue_ += take + silence;
            while (!s.notices.empty()) {
                notices_.push_back(std::move(s.notices.front()));
                s.notices.pop_front();
            }
            s.changed.notify_all();
        }
        pcm_.resize(pcm_.size() + static_cast<std::size_t>(silence) * ch, 0);
        const double bytesPerFrame = static_cast<double>(format_.nAvgBytesPerSec) / format_.nSamplesPerSec;
        for (const auto& t : titles) {
            notices_.push_back({StreamNotice::title, t.second, static_cast<double>(delivered_) + t.first * bytesPerFrame});
        }
        if (pcm_.empty()) {
            return;
        }
        tape_.clear();
        codec_.encode(pcm_.data(), pcm_.size() / ch, tape_);
        // Sound that finds no queued buffer is lost, as on a sound card whose
        // owner stopped giving it buffers; it is not counted in the position.
        delivered_ += queue_.fill(tape_.data(), tape_.size());
    }

    bool takeNotice(StreamNotice& notice) override
    {
        if (notices_.empty()) {
            return false;
        }
        notice = std::move(notices_.front());
        notices_.pop_front();
        return true;
    }

private:
    std::string url_;
    WaveFormat format_;
    StreamTiming timing_;
    std::shared_ptr<Shared> shared_;
    std::thread reader_;
    TapeSampleCodec codec_;
    WaveBufferQueue queue_;
    int channels_ = 1;
    bool started_ = false;
    bool closed_ = false;
    double startSeconds_ = 0;
    std::uint64_t framesDue_ = 0;  // frames handed over (sound and silence) since the start
    std::uint64_t delivered_ = 0;  // tape bytes put into buffers
    std::vector<std::int16_t> pcm_;
    std::vector<std::uint8_t> tape_;
    std::deque<StreamNotice> notices_;
};

}  // namespace

std::unique_ptr<AudioStream> openStreamInput(const std::string& url, const WaveFormat& format,
                                             const StreamTiming& timing, AudioError& err)
{
    auto stream = std::make_unique<StreamInput>(url, format, timing);
    if (!stream->begin(err)) {
        return nullptr;
    }
    return stream;
}

}  // namespace tavisto
