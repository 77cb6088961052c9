#pragma once

#include <memory>
#include <string>
#include <vector>

#include "replay/report.h"
#include "replay/vcrfile.h"

// Where new replays go, and what is said about them: saved at once
// (SaveAtOnce) or held and written together on all cores (SaveBatch). The
// work that makes the replays is given a target and reports to it.
class ReplayTarget : public Reporter {
public:
    // Takes a replay to be saved at `path`. False when it was not written; a
    // batch writes later and says so in Finish.
    virtual bool Write(std::unique_ptr<cVCRfile> replay, const std::string& path) = 0;
};

// Saves each replay as it comes. Its reports, and those the save makes, go to
// the reporter given, or without one to the thread's reporter.
class SaveAtOnce : public ReplayTarget {
public:
    SaveAtOnce() = default;
    explicit SaveAtOnce(Reporter& reporter) : reporter_(&reporter) {}
    bool Write(std::unique_ptr<cVCRfile> replay, const std::string& path) override;
    void Message(const std::string& text) override;
    void Error(const std::string& text) override;

private:
    Reporter* reporter_ = nullptr;
};

// Writes the replays of a run of saves on all cores. Whoever wants several
// files compressed together makes a batch and hands it the replays (Write) and,
// in the same order, the reports that belong between them (Message, Error).
// Finish compresses the replays in parallel, writes the files in the order
// they were added, and returns what happened in exactly the order a
// one-by-one run would have reported it; the caller passes that on. Nothing
// is written before Finish, and a batch dropped unfinished writes nothing.
class SaveBatch : public ReplayTarget {
public:
    // One thing that happened, in order: a report held back, or whether the
    // replay added for `text` (its output path) was written.
    struct Outcome {
        // kOutOfMemory: no memory to compress the replay for `text`; it is
        // the last outcome, as nothing after it was written.
        enum Kind { kMessage, kError, kWritten, kNotWritten, kOutOfMemory } kind;
        std::string text;  // the report, or the output path

        bool operator==(const Outcome& o) const { return kind == o.kind && text == o.text; }
    };

    SaveBatch() = default;
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Takes a replay to be saved to path; true, as nothing is written before Finish.
    bool Write(std::unique_ptr<cVCRfile> replay, const std::string& path) override;
    // Holds a report back until Finish.
    void Message(const std::string& text) override;
    void Error(const std::string& text) override;

    // Writes everything and empties the batch. The reports the saves make
    // (Save's own messages about a file it cannot write) are returned in their
    // place too; nothing reaches the thread's reporter.
    std::vector<Outcome> Finish();

private:
    struct Entry {
        enum Kind { kMessage, kError, kSave } kind;
        std::string text;  // the report, or the output path
        std::unique_ptr<cVCRfile> replay;
    };
    std::vector<Entry> entries_;
    // While Finish writes: where the saves' own reports go.
    std::vector<Outcome>* writing_ = nullptr;
};
