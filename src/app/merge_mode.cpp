#include "app/merge_mode.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "app/cli_log.h"
#include "app/option_text.h"
#include "app/text_encoding.h"
#include "assembly/merge.h"
#include "assembly/lap_pick.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

std::optional<int> SyncModeNamed(const std::string& name) {
    const std::pair<const char*, SyncMode> modes[] = {{"lap", StartOfLap},
                                                      {"sector2", StartOfSector2},
                                                      {"sector3", StartOfSector3},
                                                      {"end", EndOfLap},
                                                      {"stagger", StaggeredStart}};
    for (const auto& mode : modes)
        if (SameIgnoringCase(name, mode.first)) return mode.second;
    return std::nullopt;
}

// Whole seconds from 0 to 600, the range of the window's spin control; digits only.
std::optional<int> IntervalValue(const std::string& text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 600) return std::nullopt;
    return value;
}

// A pick as the user wrote it: the driver in the locale's encoding.
struct Pick {
    bool hasDriver = false;
    std::string driver;
    int lap = 0;  // 0: the fastest
    bool lapGiven = false;
    bool fastestGiven = false;
};

struct Group {
    std::string input;
    std::vector<Pick> picks;  // one pick without a driver, or one per -driver
};

class Merge {
public:
    Merge(const MergeRequest& request, CommandLineLog& log) : request_(request), log_(log) {}

    void Run() {
        std::vector<Group> groups;
        int mode = StartOfLap;
        int interval = 0;
        if (!CheckRequest(groups, mode, interval)) return;

        // Groups that name one file (also by another path) share one read of
        // it, kept until its last group; its laps are then the same objects,
        // so a lap that two groups take is told, and taken by both.
        std::vector<size_t> readBy(groups.size()), lastUse(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            readBy[i] = i;
            for (size_t j = 0; j < i; ++j)
                if (readBy[j] == j && SameFile(groups[j].input, groups[i].input)) {
                    readBy[i] = j;
                    break;
                }
            lastUse[readBy[i]] = i;
        }
        std::vector<std::unique_ptr<cVCRfile>> sources(groups.size());
        std::vector<std::unique_ptr<cVCRfile>> added;
        // Laps are told apart by the read they belong to as well: a read
        // given back after its last group leaves its laps' addresses free for
        // the next file's.
        std::set<std::pair<size_t, const cLap*>> taken;
        std::string firstTrack;
        size_t lapCount = 0;
        for (size_t i = 0; i < groups.size(); ++i) {
            std::unique_ptr<cVCRfile>& source = sources[readBy[i]];
            if (!source && !(source = Read(groups[i]))) return;
            std::unique_ptr<cVCRfile> replay;
            if (!AddLaps(groups[i], *source, readBy[i], firstTrack, i == 0, lapCount, taken, replay)) return;
            if (replay) added.push_back(std::move(replay));
            if (lastUse[readBy[i]] == i) source.reset();
        }

        std::vector<const cVCRfile*> replays;
        for (const auto& replay : added) replays.push_back(replay.get());
        const std::string& output = request_.output;
        switch (MergeLapsToFile(replays, ListedLaps(replays), mode, interval, output, request_.label)) {
            case MergeOutcome::Saved: break;
            case MergeOutcome::TooManyLaps: Fail(kTooManyLapsText); break;
            case MergeOutcome::NothingToMerge:
            case MergeOutcome::Cancelled: Fail("No laps found to merge"); break;
            case MergeOutcome::SaveFailed:
                Fail(Format("Failed to write output file ('%s')", ArgumentForDisplay(output).c_str()));
                break;
        }
    }

private:
    bool Fail(const std::string& text) {
        log_.Error(text);
        return false;
    }

    // The options alone, before any file is read.
    bool CheckRequest(std::vector<Group>& groups, int& mode, int& interval) {
        if (request_.output.empty()) return Fail("Invalid parameters (missing output filename)");
        if (!BuildGroups(groups)) return false;
        if (groups.empty()) return Fail("Invalid parameters (missing input filename)");

        const std::optional<int> sync = SyncModeNamed(request_.sync);
        if (!sync)
            return Fail(Format("Invalid parameters (unknown synchronisation '%s', use lap, sector2, sector3, end "
                               "or stagger)",
                               ArgumentForDisplay(request_.sync).c_str()));
        mode = *sync;
        const std::optional<int> seconds = IntervalValue(request_.interval);
        if (!seconds)
            return Fail(Format("Invalid parameters (interval must be a whole number of seconds from 0 to 600, "
                               "not '%s')",
                               ArgumentForDisplay(request_.interval).c_str()));
        interval = *seconds;
        if (request_.intervalGiven && mode != StaggeredStart)
            log_.Message("Warning: '-interval' only counts with '-sync stagger'; it is ignored");

        for (const Group& group : groups) {
            const std::string shown = ArgumentForDisplay(group.input);
            if (!InputFileExists(group.input)) return Fail(Format("Input file not found ('%s')", shown.c_str()));
            if (!InputIsRegularFile(group.input))
                return Fail(Format("Input file is not a regular file ('%s')", shown.c_str()));
            if (SameFile(request_.output, group.input))
                return Fail(Format("Invalid parameters (the output file '%s' is the input file)",
                                   ArgumentForDisplay(request_.output).c_str()));
        }
        return true;
    }

    bool BuildGroups(std::vector<Group>& groups) {
        for (const MergeArgument& argument : request_.arguments) {
            if (argument.kind == MergeArgument::Input) {
                groups.push_back(Group{argument.value, {}});
                continue;
            }
            if (groups.empty())
                return Fail(Format("Invalid parameters ('%s' before the first '-input')",
                                   ArgumentForDisplay(argument.option).c_str()));
            std::vector<Pick>& picks = groups.back().picks;
            if (argument.kind == MergeArgument::Driver) {
                if (!picks.empty() && !picks.back().hasDriver)
                    return Fail("Invalid parameters (give '-lap' or '-fastest' after the '-driver' they belong to)");
                Pick pick;
                pick.hasDriver = true;
                pick.driver = argument.value;
                picks.push_back(pick);
                continue;
            }
            // -lap and -fastest belong to the group's last -driver, or to the
            // whole group when it names no driver.
            if (picks.empty()) picks.emplace_back();
            Pick& pick = picks.back();
            if (argument.kind == MergeArgument::Lap) {
                if (argument.lap <= 0) return Fail("Invalid parameters (lap number must be greater than zero)");
                if (pick.lapGiven && pick.lap != argument.lap)
                    return Fail(Format("Invalid parameters (cannot specify both '-lap %d' and '-lap %d')", pick.lap,
                                       argument.lap));
                pick.lap = argument.lap;
                pick.lapGiven = true;
            } else {
                pick.fastestGiven = true;
            }
            if (pick.lapGiven && pick.fastestGiven)
                return Fail("Invalid parameters (cannot specify both '-fastest' and '-lap <number>')");
        }
        return true;
    }

    // The group's file, read whole. Null after a logged failure; a file read
    // with an error (a damaged part left out) is a failure too, so nothing is
    // merged from it.
    std::unique_ptr<cVCRfile> Read(const Group& group) {
        auto source = std::make_unique<cVCRfile>();
        if (!LoadInput(*source, group.input, log_) || !source->header || log_.Failed()) {
            Fail(Format("Failed to read input file ('%s')", ArgumentForDisplay(group.input).c_str()));
            return nullptr;
        }
        return source;
    }

    // One run of the add-laps dialog on the group's file: checked against the
    // first group's track, its rows ticked and "Add" pressed. A lap an earlier
    // group took already is taken again, as the window holds it again (the log
    // says so). False after a logged failure.
    bool AddLaps(const Group& group, const cVCRfile& source, size_t read, std::string& firstTrack, bool first,
                 size_t& lapCount, std::set<std::pair<size_t, const cLap*>>& taken,
                 std::unique_ptr<cVCRfile>& added) {
        const std::string shownInput = ArgumentForDisplay(group.input);
        const cVCRheader& header = *source.header;
        if (first) {
            firstTrack = header.trackName;
        } else if (IsOtherTrack(firstTrack, header.trackName)) {
            Fail(Format("Selected file is from a different track to the laps that have already been loaded "
                        "('%s' is from '%s', the first input file from '%s')",
                        shownInput.c_str(), Cp1252ForDisplay(header.trackName).c_str(),
                        Cp1252ForDisplay(firstTrack).c_str()));
            return false;
        }

        std::vector<LapPick> picks;
        for (const Pick& given : group.picks) {
            LapPick pick;
            pick.lapNumber = given.lap;
            if (given.hasDriver) {
                // Found ignoring case, as the extraction checks a driver; the
                // rows then match the name exactly.
                const cParticipant* found = nullptr;
                if (!LocaleToCp1252(given.driver, pick.driver) || !(found = header.FindParticipantByName(pick.driver))) {
                    Fail(Format("Named driver not found ('%s')", ArgumentForDisplay(given.driver).c_str()));
                    return false;
                }
                bool exact = false;
                for (const auto& participant : header.participants) exact = exact || participant->driverName == pick.driver;
                if (!exact) {
                    Fail(Format("Named driver not found ('%s'); the replay has '%s' (capitals count)",
                                ArgumentForDisplay(given.driver).c_str(), Cp1252ForDisplay(found->driverName).c_str()));
                    return false;
                }
            }
            picks.push_back(pick);
        }
        if (picks.empty()) picks.emplace_back();  // what "Fastest Laps" ticks

        std::vector<const cLap*> laps;
        size_t failed = 0;
        if (!PickLaps(source, picks, laps, failed)) {
            const Pick& pick = failed < group.picks.size() ? group.picks[failed] : Pick();
            const std::string name = ArgumentForDisplay(pick.driver);
            if (pick.hasDriver && pick.lap > 0)
                Fail(Format("Lap not found for driver '%s' (lap %d)!", name.c_str(), pick.lap));
            else if (pick.hasDriver)
                Fail(Format("No laps found for driver '%s'", name.c_str()));
            else if (pick.lap > 0)
                Fail(Format("Lap not found for any driver (lap %d) in input file ('%s')", pick.lap, shownInput.c_str()));
            else
                Fail(Format("No laps found in input file ('%s')", shownInput.c_str()));
            return false;
        }
        size_t again = 0;
        for (const cLap* lap : laps) again += taken.insert({read, lap}).second ? 0 : 1;
        if (again > 0)
            log_.Message(Format("%llu of the %llu laps picked from '%s' %s in the list already and %s taken again",
                                static_cast<unsigned long long>(again), static_cast<unsigned long long>(laps.size()),
                                shownInput.c_str(), again == 1 ? "is" : "are", again == 1 ? "is" : "are"));
        // Checked before assembling: every lap needs a slot id of its own.
        lapCount += laps.size();
        if (lapCount > static_cast<size_t>(kMaxAssembledLaps)) return Fail(kTooManyLapsText);

        added = AssembleTickedLaps(source, laps);
        added->IndexLaps();  // as the main window does with every replay it takes
        return true;
    }

    const MergeRequest& request_;
    CommandLineLog& log_;
};

}  // namespace

void RunMerge(const MergeRequest& request, CommandLineLog& log) { Merge(request, log).Run(); }
