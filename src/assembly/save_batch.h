#pragma once

#include <memory>
#include <string>
#include <vector>

#include "replay/report.h"
#include "replay/vcrfile.h"

// Writes the replays of a run of extractions on all cores. While a batch is
// open, WriteLapReplay hands its replay to the batch instead of saving it, and
// the batch holds back every report; Finish compresses the replays in
// parallel, then writes the files and passes the reports on in exactly the
// order a one-by-one run gives them.
class SaveBatch : public Reporter {
public:
    SaveBatch();
    // Finishes when Finish was not called, unless an exception is passing
    // through: then nothing is written.
    ~SaveBatch() override;
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // The open batch, or nullptr.
    static SaveBatch* Current();

    // Takes a replay to be saved to path; false reports come at Finish.
    void Add(std::unique_ptr<cVCRfile> replay, const std::string& path);
    // Writes everything and closes the batch.
    void Finish();

    void Message(const std::string& text) override;
    void Error(const std::string& text) override;

private:
    struct Entry {
        enum Kind { kMessage, kError, kSave } kind;
        std::string text;  // the report, or the output path
        std::unique_ptr<cVCRfile> replay;
    };
    std::vector<Entry> entries_;
    Reporter* previous_ = nullptr;
    SaveBatch* outer_ = nullptr;
    bool open_ = true;
    int exceptionsAtStart_ = 0;
};
