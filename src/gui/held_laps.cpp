#include "gui/held_laps.h"

#include <unordered_set>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "replay/report.h"

void HeldLaps::Add(std::unique_ptr<cVCRfile> replay, std::string path, std::vector<uint8_t> slots) {
    if (!replay || !replay->header) return;
    if (replays_.empty()) {  // a new list: what was removed from the last one stays gone
        aside_.reset();
        undo_.clear();
    }
    {
        CountingReporter repeated;
        ScopedReporter quiet(&repeated);
        replay->IndexLaps();
    }
    const size_t index = paths_.size();
    const auto& participants = replay->header->participants;
    for (size_t p = 0; p < participants.size(); ++p) {
        const cParticipant* participant = participants[p].get();
        sources_[participant] = {index, p < slots.size() ? slots[p] : participant->slot};
    }
    replays_.push_back(std::move(replay));
    paths_.push_back(std::move(path));
    changed_ = true;
}

void HeldLaps::Remove(const std::vector<const cLap*>& laps) {
    const std::unordered_set<const cLap*> chosen(laps.begin(), laps.end());
    std::vector<cLap*> removed;
    // The lists show the laps read-only; the replays are ours to mark.
    for (const auto& replay : replays_)
        for (const auto& participant : replay->header->participants)
            if (participant->laps)
                for (const auto& lap : *participant->laps)
                    if (chosen.count(lap.get()) && !lap->removed) {
                        lap->removed = true;
                        removed.push_back(lap.get());
                    }
    if (!removed.empty()) undo_.push_back(std::move(removed));
    changed_ = true;
}

std::vector<const cLap*> HeldLaps::UndoRemove() {
    std::vector<const cLap*> back;
    if (undo_.empty()) return back;
    if (replays_.empty() && aside_) {
        replays_ = std::move(aside_->replays);
        paths_ = std::move(aside_->paths);
        sources_ = std::move(aside_->sources);
        aside_.reset();
    }
    const std::vector<cLap*> laps = std::move(undo_.back());
    undo_.pop_back();
    for (cLap* lap : laps)
        if (lap->removed && !HoldsLap(SourcePath(lap), *lap)) {
            lap->removed = false;
            back.push_back(lap);
        }
    if (!back.empty()) changed_ = true;
    return back;
}

void HeldLaps::Clear() {
    sources_.clear();
    replays_.clear();
    paths_.clear();
    changed_ = false;
    undo_.clear();
    aside_.reset();
}

void HeldLaps::SetAside() {
    if (undo_.empty()) {
        Clear();
        return;
    }
    aside_ = std::make_unique<Held>();
    aside_->replays = std::move(replays_);
    aside_->paths = std::move(paths_);
    aside_->sources = std::move(sources_);
    replays_.clear();
    paths_.clear();
    sources_.clear();
    changed_ = false;
}

std::vector<const cLap*> HeldLaps::Laps() const { return ListedLaps(ReplayPointers()); }

std::vector<const cVCRfile*> HeldLaps::ReplayPointers() const {
    std::vector<const cVCRfile*> all;
    all.reserve(replays_.size());
    for (const auto& replay : replays_) all.push_back(replay.get());
    return all;
}

std::string HeldLaps::SourcePath(const cLap* lap) const {
    if (!lap) return std::string();
    const auto found = sources_.find(lap->participant);
    return found == sources_.end() ? std::string() : paths_[found->second.replay];
}

bool HeldLaps::HoldsLap(const std::string& path, const cLap& lap) const {
    for (const cLap* held : Laps()) {
        if (held->lapNumber != lap.lapNumber) continue;
        const auto found = sources_.find(held->participant);
        if (found != sources_.end() && paths_[found->second.replay] == path &&
            found->second.slot == lap.participant->slot)
            return true;
    }
    return false;
}

std::string HeldLaps::TrackName() const {
    const cVCRheader* first = FirstHeader();
    return first ? ShownName(first->trackName) : std::string();
}

std::string HeldLaps::ModName() const {
    const cVCRheader* first = FirstHeader();
    return first ? ShownName(first->modName) : std::string();
}

size_t HeldLaps::UnsavedLaps() const { return changed_ ? Laps().size() : 0; }

LoadVerdict JudgeLoadedFile(const HeldLaps& held, const cVCRfile* replay, bool readErrors) {
    LoadVerdict verdict;
    const bool read = replay && replay->header;
    const cVCRheader* first = held.FirstHeader();
    if (read && first && IsOtherTrack(first->trackName, replay->header->trackName)) {
        verdict.otherTrack = true;
        verdict.fileTrack = ShownName(replay->header->trackName);
        verdict.heldTrack = ShownName(first->trackName);
    }
    verdict.shown = read && !verdict.otherTrack;
    verdict.warning = !verdict.shown || readErrors;
    return verdict;
}

AddVerdict JudgeTickedLaps(const HeldLaps& held, const std::string& path, const std::vector<const cLap*>& ticked) {
    AddVerdict verdict;
    for (const cLap* lap : ticked)
        if (!held.HoldsLap(path, *lap)) verdict.laps.push_back(lap);
    verdict.skipped = ticked.size() - verdict.laps.size();
    // Every lap of a merged replay needs a slot id of its own.
    verdict.held = held.Laps().size();
    const auto most = static_cast<size_t>(kMaxAssembledLaps);
    verdict.room = verdict.held < most ? most - verdict.held : 0;
    return verdict;
}
