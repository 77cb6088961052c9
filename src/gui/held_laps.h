#pragma once

// The laps the main window holds, kept apart from the widgets so that what
// the windows decide about them can be checked without a display: the
// replays the add-laps dialog handed over, the file each came from, which
// laps are listed and which the user removed.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "replay/vcrfile.h"

// The replays held, in the order they were added. Removing a replay deletes it
// and every lap of it.
using cVCRfilelist = std::vector<std::unique_ptr<cVCRfile>>;

class HeldLaps {
public:
    // Takes over a replay the add-laps dialog assembled. `path` is the file its
    // laps came from (UTF-8, made absolute and plain by the window). Indexes
    // the replay's laps without reporting anything: the dialog showed what
    // they had to say with their file. Laps held already are held again.
    void Add(std::unique_ptr<cVCRfile> replay, std::string path);

    // Marks these laps (of the replays held) removed: they are listed no more.
    // The laps stay in memory, with their replays, until Clear. Each Remove
    // can be undone, the last first.
    void Remove(const std::vector<const cLap*>& laps);

    // Whether a Remove can be undone.
    bool CanUndoRemove() const { return !undo_.empty(); }
    // Lists the laps of the last Remove again; gives the laps that came back.
    // After SetAside the replays set aside are held again first.
    std::vector<const cLap*> UndoRemove();

    // Deletes every replay. Whatever shows their laps must let go of them first.
    void Clear();
    // For a list that no longer shows any lap: the replays go as with Clear,
    // but are kept aside while a Remove can be undone. Adding laps to the
    // empty list starts a new one: the replays set aside and the Removes go.
    void SetAside();

    // The listed laps in their natural order: every lap of every replay,
    // participant by participant, with a lap time above zero and not removed.
    std::vector<const cLap*> Laps() const;
    bool Empty() const { return replays_.empty(); }
    const cVCRfilelist& Replays() const { return replays_; }
    std::vector<const cVCRfile*> ReplayPointers() const;
    // The file of each replay, by replay.
    const std::vector<std::string>& SourcePaths() const { return paths_; }
    // The file a lap came from; empty for a lap not held.
    std::string SourcePath(const cLap* lap) const;

    // The header of the first replay, whose track every later file must share;
    // nullptr while none is held.
    const cVCRheader* FirstHeader() const { return replays_.empty() ? nullptr : replays_.front()->header.get(); }
    // The first replay's track and mod as the windows show them (without the
    // file extension), as replay bytes; empty while none is held.
    std::string TrackName() const;
    std::string ModName() const;

private:
    struct Held {
        cVCRfilelist replays;
        std::vector<std::string> paths;                           // by replay
        std::unordered_map<const cParticipant*, size_t> sources;  // index into paths
    };

    cVCRfilelist replays_;
    std::vector<std::string> paths_;  // by replay
    std::unordered_map<const cParticipant*, size_t> sources_;  // index into paths_
    std::vector<std::vector<cLap*>> undo_;  // the laps of each Remove, the last at the back
    std::unique_ptr<Held> aside_;           // what SetAside kept for UndoRemove
};

// What the add-laps dialog makes of a file it has read, against the laps held.
struct LoadVerdict {
    // The dialog shows the file: it was read and, when laps are held, comes
    // from their track.
    bool shown = false;
    // Refused: its track is another than the held laps'. The names, as shown,
    // for the message (replay bytes).
    bool otherTrack = false;
    std::string fileTrack;
    std::string heldTrack;
    // What the dialog says about the file is a warning (not read, refused or
    // read with errors) rather than information.
    bool warning = false;
};
// `replay` is the file as read (nullptr when it could not be read);
// `readErrors` whether reading it reported an error.
LoadVerdict JudgeLoadedFile(const HeldLaps& held, const cVCRfile* replay, bool readErrors);

// What "Add" makes of the laps ticked in a file: whether the list has room
// for them.
struct AddVerdict {
    std::vector<const cLap*> laps;  // to add: the ticked laps, in their order
    size_t held = 0;                // laps listed now
    size_t room = 0;                // laps the list can still take
    // The laps to add do not fit: nothing is added.
    bool TooMany() const { return laps.size() > room; }
};
AddVerdict JudgeTickedLaps(const HeldLaps& held, const std::vector<const cLap*>& ticked);
