#include "replay/progress.h"

namespace {
thread_local ProgressObserver* currentProgress = nullptr;
}

ScopedProgress::ScopedProgress(ProgressObserver* observer) : previous_(currentProgress) {
    currentProgress = observer;
}

ScopedProgress::~ScopedProgress() { currentProgress = previous_; }

bool ReportProgress(uint64_t done, uint64_t total) {
    return currentProgress ? currentProgress->Progress(done, total) : true;
}

bool ProgressWatched() { return currentProgress != nullptr; }

ScopedProgressStage::ScopedProgressStage(uint64_t from, uint64_t to, uint64_t whole)
    : outer_(currentProgress), from_(from), to_(to), whole_(whole) {
    // Without an observer outside there is no one to tell: the thread stays unwatched.
    if (outer_) currentProgress = this;
}

ScopedProgressStage::~ScopedProgressStage() { currentProgress = outer_; }

bool ScopedProgressStage::Progress(uint64_t done, uint64_t total) {
    if (!outer_) return true;
    const uint64_t span = to_ - from_;
    // done * span could overflow for sizes beyond 2^40 bytes; a double is exact enough here.
    const uint64_t part = total == 0 || done >= total
                              ? span
                              : static_cast<uint64_t>(static_cast<double>(done) / static_cast<double>(total) *
                                                      static_cast<double>(span));
    return outer_->Progress(from_ + part, whole_);
}
