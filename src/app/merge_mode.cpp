#include "app/merge_mode.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/cli_log.h"
#include "app/option_text.h"
#include "app/text_encoding.h"
#include "assembly/assembly.h"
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

        std::vector<std::unique_ptr<cVCRfile>> added;
        std::string firstTrack;
        size_t lapCount = 0;
        for (const Group& group : groups) {
            std::unique_ptr<cVCRfile> replay = AddLaps(group, firstTrack, added.empty(), lapCount);
            if (!replay) return;
            added.push_back(std::move(replay));
        }

        std::vector<const cVCRfile*> replays;
        for (const auto& replay : added) replays.push_back(replay.get());
        const std::string& output = request_.output;
        switch (MergeLapsToFile(replays, ListedLaps(replays), mode, interval, [&output] { return output; })) {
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

        for (const Group& group : groups)
            if (!InputFileExists(group.input))
                return Fail(Format("Input file not found ('%s')", ArgumentForDisplay(group.input).c_str()));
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

    // One run of the add-laps dialog: the group's file loaded, checked against
    // the first group's track, its rows ticked and "Add" pressed. Null after a
    // logged failure.
    std::unique_ptr<cVCRfile> AddLaps(const Group& group, std::string& firstTrack, bool first, size_t& lapCount) {
        const std::string shownInput = ArgumentForDisplay(group.input);
        cVCRfile source;
        if (!source.Load(group.input) || !source.header) {
            Fail(Format("Failed to read input file ('%s')", shownInput.c_str()));
            return nullptr;
        }
        const cVCRheader& header = *source.header;
        if (first) {
            firstTrack = header.trackName;
        } else if (IsOtherTrack(firstTrack, header.trackName)) {
            Fail(Format("Selected file is from a different track to the laps that have already been loaded "
                        "('%s' is from '%s', the first input file from '%s')",
                        shownInput.c_str(), Cp1252ForDisplay(header.trackName).c_str(),
                        Cp1252ForDisplay(firstTrack).c_str()));
            return nullptr;
        }

        std::vector<LapPick> picks;
        for (const Pick& given : group.picks) {
            LapPick pick;
            pick.lapNumber = given.lap;
            if (given.hasDriver) {
                // Found ignoring case, as the extraction checks a driver; the
                // rows then match the name exactly.
                if (!LocaleToCp1252(given.driver, pick.driver) || !header.FindParticipantByName(pick.driver)) {
                    Fail(Format("Named driver not found ('%s')", ArgumentForDisplay(given.driver).c_str()));
                    return nullptr;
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
            return nullptr;
        }
        // Checked before assembling: every lap needs a slot id of its own.
        lapCount += laps.size();
        if (lapCount > static_cast<size_t>(kMaxAssembledLaps)) {
            Fail(kTooManyLapsText);
            return nullptr;
        }

        std::unique_ptr<cVCRfile> added = AssembleTickedLaps(source, laps);
        added->IndexLaps();  // as the main window does with every replay it takes
        return added;
    }

    const MergeRequest& request_;
    CommandLineLog& log_;
};

}  // namespace

void RunMerge(const MergeRequest& request, CommandLineLog& log) { Merge(request, log).Run(); }
