#pragma once

// How well a replay's time slices read under each of the two bit layouts of
// the event header word. rFactor and ARCA replays use the wide layout (10-bit
// payload size, type from bit 18); Game Stock Car and rFactor 2 the narrow one
// (9-bit size, type from bit 17). Read under the wrong layout, the payload
// sizes or the event types come out wrong: the walk through the slices goes
// astray (odd slice flags, times that jump back, slots of no participant) or
// finds no lap marker it can decode.

#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/game_variant.h"

class cVCRfile;

enum class EventLayout { Wide, Narrow };

// The layout this program reads. (gameVariant is set before any code runs, so
// this may be read during static initialisation too.)
inline const EventLayout kBuildLayout = gameVariant == 0 ? EventLayout::Wide : EventLayout::Narrow;

struct LayoutFit {
    uint64_t slices = 0;
    uint64_t events = 0;
    uint64_t oddSlices = 0;    // flags set, or a time that is not finite or goes back
    uint64_t strayEvents = 0;  // a slot that is neither a participant's nor 255
    uint64_t lapMarkers = 0;   // lap markers with a known sector code and finite times
    uint64_t badMarkers = 0;   // lap markers with an unknown sector code or a time that is no number
    bool endsWithSlice = false;  // the last slice ends on the last byte

    // The slices read as a replay of this layout: they end on the last byte,
    // lap markers are there, and odd slices, stray events and undecodable
    // markers are no more than real replays have (a slot of a car that left,
    // the odd damaged marker).
    bool Clean() const {
        return slices > 0 && endsWithSlice && lapMarkers > 0 && oddSlices * 1000 <= slices &&
               strayEvents * 50 <= events && badMarkers * 20 <= lapMarkers;
    }
};

// Walks the time slices in `data` (the bytes after the header) under `layout`.
// `participantSlots` has a true entry for every slot a participant uses. Reads
// nothing beyond `size` bytes and allocates nothing.
LayoutFit MeasureLayoutFit(const uint8_t* data, size_t size, EventLayout layout, const bool (&participantSlots)[256]);

// The fit of a loaded replay's slices (as they were read) under `layout`.
LayoutFit MeasureLayoutFit(const cVCRfile& replay, EventLayout layout);

// Whether a loaded replay is rather the other game's: its slices read cleanly
// under the layout this build does not use, and not cleanly under its own.
bool LooksLikeOtherLayout(const cVCRfile& replay);

// The three games' replays differ in two places: the layout above, and the
// block after the participants, which rFactor 2 replays do not have.
enum class Game { RFactor, StockCar, RFactor2 };

// The game whose replays a program of `variant` reads (variant 3 reads the
// bytes of Game Stock Car replays).
Game GameOfVariant(int variant);

// Whether the (inflated) bytes of a replay read cleanly as `game`'s: the
// header reads whole up to its check value of -10, and the time slices after
// it fit the game's layout. Reports nothing; allocates only the header.
bool ReadsCleanlyAs(const uint8_t* data, size_t size, Game game);

// The one other game whose replays the file at `path` reads cleanly as, where
// it does not read cleanly as this program's. Reads the file again (as a
// load does, within the same bounds), reporting nothing; false when there is
// no such game, or when the thread's progress observer asks to stop.
bool LooksLikeOtherGame(const std::string& path, Game& game);

// The sentence that names the program for `game`'s replays:
// "This looks like an rFactor 2 replay: open it with quorvel-rf2."
const char* OpenWithHint(Game game);
// The program that reads `game`'s replays, as that sentence names it (the
// file name without ".exe"): "quorvel", "quorvel-gsc", "quorvel-rf2".
const char* ProgramOfGame(Game game);
