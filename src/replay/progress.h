#pragma once

#include <cstdint>

// How long work (reading or writing a replay) tells whoever waits for it how
// far it is. Progress is called on the thread doing the work, from time to
// time, with `done` out of `total` (the same unit throughout one piece of
// work); returning false asks the work to stop early. A stopped read reports
// nothing and leaves the replay empty.
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    virtual bool Progress(uint64_t done, uint64_t total) = 0;
};

// The calling thread's observer for the lifetime of a scope (none by default).
class ScopedProgress {
public:
    explicit ScopedProgress(ProgressObserver* observer);
    ~ScopedProgress();
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;

private:
    ProgressObserver* previous_;
};

// Passes progress to the calling thread's observer; false when it asks to stop.
bool ReportProgress(uint64_t done, uint64_t total);
// Whether someone watches the calling thread's progress (and may ask it to stop).
bool ProgressWatched();

// One stage of a longer piece of work, for the lifetime of a scope: what the
// stage reports, `done` out of its own `total`, reaches the observer outside
// as the part [from, to] of `whole`.
class ScopedProgressStage : public ProgressObserver {
public:
    ScopedProgressStage(uint64_t from, uint64_t to, uint64_t whole);
    ~ScopedProgressStage() override;
    ScopedProgressStage(const ScopedProgressStage&) = delete;
    ScopedProgressStage& operator=(const ScopedProgressStage&) = delete;
    bool Progress(uint64_t done, uint64_t total) override;

private:
    ProgressObserver* outer_;
    uint64_t from_, to_, whole_;
};
