/*
 * Writes replays to disk, either one by one as they arrive or as a batch compressed on several
 * threads. SaveAtOnce passes saves and reports straight on. SaveBatch queues both in entries_;
 * Finish then starts workers that compress the replays while the calling thread walks the queue in
 * order, waits for each replay's bytes, writes the file and records the outcome. The writing_
 * pointer switches Message and Error from queueing to recording, so what a save reports lands in
 * the result.
 */
#include "assembly/save_batch.h"

#include "replay/platform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

bool SaveAtOnce::Write(std::unique_ptr<cVCRfile> replay, const std::string& path) {
    if (!reporter_) return replay->Save(path);
    ScopedReporter saves(reporter_);
    return replay->Save(path);
}

void SaveAtOnce::Message(const std::string& text) {
    if (reporter_)
        reporter_->Message(text);
    else
        ReportMessage(text);
}

void SaveAtOnce::Error(const std::string& text) {
    if (reporter_)
        reporter_->Error(text);
    else
        ReportError(text);
}

bool SaveBatch::Write(std::unique_ptr<cVCRfile> replay, const std::string& path) {
    entries_.push_back({Entry::kSave, path, std::move(replay)});
    return true;
}

// During Finish a report must stay out of entries_: growing that vector would break the loop over
// it and the job pointers the workers hold.
void SaveBatch::Message(const std::string& text) {
    if (writing_)
        writing_->push_back({Outcome::kMessage, text});
    else
        entries_.push_back({Entry::kMessage, text, nullptr});
}

void SaveBatch::Error(const std::string& text) {
    if (writing_)
        writing_->push_back({Outcome::kError, text});
    else
        entries_.push_back({Entry::kError, text, nullptr});
}

std::vector<SaveBatch::Outcome> SaveBatch::Finish() {
    std::vector<Outcome> outcomes;
    std::vector<Entry*> jobs;
    for (Entry& e : entries_)
        if (e.kind == Entry::kSave) jobs.push_back(&e);
    struct Result {
        GzipBytes bytes;
        bool encoded = false;
        bool done = false;
    };
    std::vector<Result> results(jobs.size());
    std::mutex mutex;
    std::condition_variable doneSignal;
    std::atomic<size_t> next{0};
    // Workers take the replays in order, so the files can be written in order
    // while later ones are still being compressed.
    auto work = [&] {
        // The atomic increment gives each index to one worker, so no replay is compressed twice;
        // an index at or past the end stops the worker.
        for (size_t i; (i = next++) < jobs.size();) {
            GzipBytes bytes;
            // Compression runs without the lock, which covers just the handover of the result.
            const bool encoded = jobs[i]->replay->EncodeForSave(bytes);
            std::lock_guard<std::mutex> lock(mutex);
            results[i].bytes = std::move(bytes);
            results[i].encoded = encoded;
            results[i].done = true;
            doneSignal.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // Whatever leaves this function (out of memory while reporting), the
    // workers take no more jobs and are joined first.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::atomic<size_t>& next;
        size_t end;
        ~Joiner() {
            // A worker in the middle of a job finishes it, then draws an index past the end and
            // stops.
            next = end;
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } joiner{workers, next, jobs.size()};
    const size_t cores = platform::UsableProcessors();
    for (size_t t = 0; t < std::min(cores, jobs.size()); ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::exception&) {
            break;  // no thread to be had (or no memory for one): fewer, or none,
                    // and the loop below compresses itself
        }
    }

    // The saves report into the outcomes, in their place among the reports
    // held back.
    struct Capture {
        SaveBatch& batch;
        ScopedReporter reporter;
        Capture(SaveBatch& b, std::vector<Outcome>& outcomes) : batch(b), reporter(&b) { b.writing_ = &outcomes; }
        ~Capture() { batch.writing_ = nullptr; }
    };
    {
        Capture capture(*this, outcomes);
        size_t job = 0;
        for (Entry& e : entries_) {
            if (e.kind == Entry::kMessage) {
                outcomes.push_back({Outcome::kMessage, e.text});
            } else if (e.kind == Entry::kError) {
                outcomes.push_back({Outcome::kError, e.text});
            } else {
                Result& r = results[job];
                if (workers.empty()) {
                    r.encoded = e.replay->EncodeForSave(r.bytes);
                } else {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Checking done under the lock covers a job that finished before this wait
                    // began.
                    doneSignal.wait(lock, [&] { return r.done; });
                }
                if (!r.encoded) {
                    outcomes.push_back({Outcome::kOutOfMemory, e.text});
                    break;
                }
                // What the save reports is appended before its own outcome: a failed save that
                // reports one error gives kError, then kNotWritten.
                const bool written = e.replay->SaveEncoded(e.text, r.bytes, r.encoded);
                outcomes.push_back({written ? Outcome::kWritten : Outcome::kNotWritten, e.text});
                r.bytes = GzipBytes();
                // The worker let go of this replay before setting done, so it can be freed here,
                // keeping memory down while later files wait.
                e.replay.reset();
                ++job;
            }
        }
    }
    for (std::thread& t : workers) t.join();
    entries_.clear();
    return outcomes;
}
