/*
 * Keeps the replays whose laps the main window lists, and removes a lap by flagging it, so that
 * undoing a removal only clears flags. Three members move together: the replays, their paths under
 * the same index, and a map from participant to that index, through which a lap finds its file.
 * SetAside moves all three out as a unit and UndoRemove moves them back. The two free functions at
 * the end judge a file or a set of ticked laps against what is held and change nothing.
 */
#include "gui/held_laps.h"

#include <unordered_set>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "replay/report.h"

void HeldLaps::Add(std::unique_ptr<cVCRfile> replay, std::string path) {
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
    // The index is taken before the two push_backs below, so it is the place the new replay is
    // about to get: 2 when two are held. Moving the unique_ptr does not move the participants, so
    // these keys stay valid.
    for (const auto& participant : replay->header->participants) sources_[participant.get()] = index;
    replays_.push_back(std::move(replay));
    paths_.push_back(std::move(path));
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
    // A call that marks nothing, such as one with laps removed before, leaves no empty step to
    // undo.
    if (!removed.empty()) undo_.push_back(std::move(removed));
}

std::vector<const cLap*> HeldLaps::UndoRemove() {
    std::vector<const cLap*> back;
    if (undo_.empty()) return back;
    // The undo entries are bare pointers into the replays set aside. Moving the owning pointers
    // back keeps every lap at its address.
    if (replays_.empty() && aside_) {
        replays_ = std::move(aside_->replays);
        paths_ = std::move(aside_->paths);
        sources_ = std::move(aside_->sources);
        aside_.reset();
    }
    const std::vector<cLap*> laps = std::move(undo_.back());
    undo_.pop_back();
    for (cLap* lap : laps)
        if (lap->removed) {
            lap->removed = false;
            back.push_back(lap);
        }
    return back;
}

void HeldLaps::Clear() {
    sources_.clear();
    replays_.clear();
    paths_.clear();
    undo_.clear();
    aside_.reset();
}

void HeldLaps::SetAside() {
    // Without a Remove to undo nothing could bring the replays back, so they are deleted at once.
    if (undo_.empty()) {
        Clear();
        return;
    }
    aside_ = std::make_unique<Held>();
    aside_->replays = std::move(replays_);
    aside_->paths = std::move(paths_);
    aside_->sources = std::move(sources_);
    // A moved-from container need not be empty by the standard's general rule, and Empty() must be
    // true from here on.
    replays_.clear();
    paths_.clear();
    sources_.clear();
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
    return found == sources_.end() ? std::string() : paths_[found->second];
}

std::string HeldLaps::TrackName() const {
    const cVCRheader* first = FirstHeader();
    return first ? ShownName(first->trackName) : std::string();
}

std::string HeldLaps::ModName() const {
    const cVCRheader* first = FirstHeader();
    return first ? ShownName(first->modName) : std::string();
}

LoadVerdict JudgeLoadedFile(const HeldLaps& held, const cVCRfile* replay, bool readErrors) {
    LoadVerdict verdict;
    const bool read = replay && replay->header;
    const cVCRheader* first = held.FirstHeader();
    // With nothing held there is no track to compare with, so a file from any track is accepted.
    if (read && first && IsOtherTrack(first->trackName, replay->header->trackName)) {
        verdict.otherTrack = true;
        verdict.fileTrack = ShownName(replay->header->trackName);
        verdict.heldTrack = ShownName(first->trackName);
    }
    verdict.shown = read && !verdict.otherTrack;
    verdict.warning = !verdict.shown || readErrors;
    return verdict;
}

AddVerdict JudgeTickedLaps(const HeldLaps& held, const std::vector<const cLap*>& ticked) {
    AddVerdict verdict;
    verdict.laps = ticked;
    // Every lap of a merged replay needs a slot id of its own.
    verdict.held = held.Laps().size();
    const auto most = static_cast<size_t>(kMaxAssembledLaps);
    // The comparison keeps the unsigned subtraction from wrapping round to a huge room when the
    // list is at or over the limit.
    verdict.room = verdict.held < most ? most - verdict.held : 0;
    return verdict;
}
