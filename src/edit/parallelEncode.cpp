/*
 * Encodes several songs at once on worker threads, while the calling thread stays in a loop that
 * reports progress and watches for cancel. Workers take job indexes from a shared counter and
 * write each job in the chosen format. Their messages are held back and shown without repeats only
 * after all workers have joined. A failure or a cancel skips jobs not yet begun.
 */
#include "edit/parallelEncode.h"

#include "edit/exportFormats.h"
#include "edit/flacExport.h"
#include "edit/mp3Export.h"
#include "edit/opusExport.h"
#include "edit/wmaExport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavisto {
namespace {

// Collects what the workers would show; shown later on the UI thread.
class DeferredMessages : public MessagePort {
public:
    int myMsgBox(const std::string& text, int style, const std::string& caption) override
    {
        // The message is queued rather than shown, so any worker may call this. The answer is
        // always vbOK, since no box appears.
        return keep({text, style, caption, false});
    }
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override
    {
        return keep({text, style, caption, true});
    }
    void showAll(MessagePort& port)
    {
        std::vector<std::string> shown;
        for (const Message& m : messages_) {
            // Messages with the same text appear once, so a failure shared by several songs is not
            // shown for each song.
            if (std::find(shown.begin(), shown.end(), m.text) != shown.end()) {
                continue;
            }
            shown.push_back(m.text);
            if (m.system) {
                port.systemMsgBox(m.text, m.style, m.caption);
            } else {
                port.myMsgBox(m.text, m.style, m.caption);
            }
        }
    }

private:
    struct Message {
        std::string text;
        int style;
        std::string caption;
        bool system;
    };
    int keep(Message m)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(m));
        return vbOK;
    }
    std::mutex mutex_;
    std::vector<Message> messages_;
};

// A worker's view of the progress: its song's share, and the shared cancel.
class WorkerProgress : public ProgressPort {
public:
    WorkerProgress(std::atomic<int>& percent, const std::atomic<bool>& cancel) : percent_(percent), cancel_(cancel) {}
    void setProgress(int percent) override { percent_.store(percent); }
    bool cancelled() override { return cancel_.load(); }

private:
    std::atomic<int>& percent_;
    const std::atomic<bool>& cancel_;
};

bool writeJob(const EncodeJob& job, int format, const EncoderOptions& options, ProgressPort& progress, MessagePort& port)
{
    switch (format) {
    case EXPORT_WMA: return writeWMAFile(job.song, job.path, job.trackNo, options.wmaBitRate, progress, port);
    case EXPORT_FLAC:
        return writeFLACFile(job.song, job.path, job.tags, options.flacCompressionLevel, progress, port);
    case EXPORT_OPUS:
        return writeOpusFile(job.song, job.path, job.tags,
                             opusBitRateFor(options.opusBitRate, job.song.format.nChannels), progress, port);
    default: return writeMP3File(job.song, job.path, job.trackNo, options, progress, port);
    }
}

}  // namespace

std::vector<bool> encodeInParallel(const std::vector<EncodeJob>& jobs, int format, const EncoderOptions& options,
                                   ProgressPort& progress, MessagePort& port, unsigned threads,
                                   const std::function<void(std::size_t job)>& started)
{
    const std::size_t n = jobs.size();
    // char rather than bool, so each worker writes its own element; vector<bool> packs bits that
    // neighbouring jobs would share.
    std::vector<char> ok(n, 0);
    std::vector<std::atomic<int>> percents(n);
    std::vector<std::atomic<bool>> begun(n);
    for (std::size_t i = 0; i < n; ++i) {
        percents[i].store(0);
        begun[i].store(false);
    }
    std::atomic<bool> cancel{false};
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable changed;
    DeferredMessages messages;

    auto work = [&]() {
        // fetch_add hands each index to exactly one worker; once the index passes n, the worker
        // ends.
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            WorkerProgress mine(percents[i], cancel);
            const EncodeJob& job = jobs[i];
            bool written = false;
            // A job reached after a cancel or another job's failure is skipped, but it is still
            // marked 100 percent and counted as finished, so the wait can end.
            if (!cancel.load() && !failed.load()) {
                begun[i].store(true);
                written = writeJob(job, format, options, mine, messages);
                if (!written) {
                    failed.store(true);
                }
            }
            ok[i] = written ? 1 : 0;
            percents[i].store(100);
            {
                // finished is raised under the mutex, so the waiting thread cannot test the
                // predicate, miss the change and then sleep through the notify.
                const std::lock_guard<std::mutex> lock(mutex);
                finished.fetch_add(1);
            }
            changed.notify_one();
        }
    };
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    // There are no more threads than jobs and at least one: 8 cores and 3 jobs give 3 threads.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(n, 1)));
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(work);
    }
    // The UI thread keeps the window alive: progress, events, cancel.
    std::size_t announced = 0;
    auto announce = [&]() {
        // started is called for job k only once every job before it has begun, so the calls come
        // in job order even when workers begin out of order.
        for (; announced < n && begun[announced].load(); ++announced) {
            if (started) {
                started(announced);
            }
        }
    };
    while (finished.load() < n) {
        announce();
        int sum = 0;
        for (const auto& p : percents) {
            sum += p.load();
        }
        // The shown percent is the mean of the jobs' percents: jobs at 100, 50 and 0 show 50.
        progress.setProgress(n ? sum / static_cast<int>(n) : 100);
        if (progress.cancelled()) {
            cancel.store(true);
        }
        std::unique_lock<std::mutex> lock(mutex);
        // The wait ends on a finished job or after 100 ms, whichever comes first, so progress and
        // cancel are polled regularly.
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished.load() == n; });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    // A last pass announces jobs that began after the loop's final check.
    announce();
    if (cancel.load()) {
        messages.myMsgBox("中断されました", vbOKOnly, "");  // also when no song had begun
    }
    progress.setProgress(100);
    messages.showAll(port);
    return std::vector<bool>(ok.begin(), ok.end());
}

}  // namespace tavisto
