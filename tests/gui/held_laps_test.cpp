// The laps the main window holds and what the add-laps dialog decides about
// a file and its ticked laps, without a window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "gui/held_laps.h"
#include "replay_builder.h"

namespace {

// Three drivers, one timed lap each, and an untimed out-lap of Zoe's.
ReplayBuilder ThreeDrivers(const std::string& track = "Test Ring.gdb") {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", track);
    race.Participant(1, "Zoe").Participant(2, "alan").Participant(3, "Bea");
    // Ends at 10 s, where Zoe's timed lap begins, so the two do not overlap.
    race.UntimedLap(1, 0.0f, 10.0f, 3);
    race.Lap(1, 10.0f, 4, 90.0f, 30.0f, 35.0f);
    race.Lap(2, 0.0f, 1, 94.0f, 28.0f, 33.0f);
    race.Lap(3, 0.0f, 6, 92.0f, 29.0f, 28.0f);
    return race;
}

// One driver with `laps` timed laps of 60 s.
ReplayBuilder ManyLaps(int laps) {
    ReplayBuilder race;
    race.Participant(0, "Lapper");
    // Lap i starts at 60 * i seconds, right where the one before it ends. The number is a single
    // byte: 248 laps use 0 to 247, while more than 256 would repeat numbers.
    for (int i = 0; i < laps; ++i) race.Lap(0, 60.0f * i, static_cast<uint8_t>(i), 60.0f, 20.0f, 20.0f);
    return race;
}

// The result holds plain pointers to laps of the replay, so the replay must outlive it.
std::vector<const cLap*> ListedLapsOf(const cVCRfile& replay) { return ListedLaps({&replay}); }

std::vector<std::string> Drivers(const std::vector<const cLap*>& laps) {
    std::vector<std::string> names;
    for (const cLap* lap : laps) names.push_back(lap->participant->driverName);
    return names;
}

void AddWhole(HeldLaps& held, std::unique_ptr<cVCRfile> replay, const std::string& path) {
    held.Add(std::move(replay), path);
}

// Removals come back the last first, also one that emptied the list, but not
// after a new list was begun; a lap added again meanwhile stays held twice.
TEST(HeldLaps, UndoBringsBackRemovedLapsTheLastFirst) {
    HeldLaps held;
    EXPECT_FALSE(held.CanUndoRemove());
    EXPECT_TRUE(held.UndoRemove().empty());
    AddWhole(held, ThreeDrivers().Build(), "/races/one.vcr");
    const std::vector<const cLap*> laps = held.Laps();
    held.Remove({laps[0]});
    held.Remove({laps[1], laps[2]});
    held.Remove({laps[1]});  // removed already: nothing to undo
    ASSERT_TRUE(held.Laps().empty());
    held.SetAside();  // the list shows nothing: a new one may have any track
    EXPECT_TRUE(held.Empty());
    EXPECT_EQ(held.FirstHeader(), nullptr);
    ASSERT_TRUE(held.CanUndoRemove());

    EXPECT_EQ(Drivers(held.UndoRemove()), (std::vector<std::string>{"alan", "Bea"}));
    EXPECT_EQ(Drivers(held.Laps()), (std::vector<std::string>{"alan", "Bea"}));
    EXPECT_EQ(held.SourcePath(held.Laps()[0]), "/races/one.vcr");
    EXPECT_EQ(held.TrackName(), "Test Ring");

    // Zoe's lap added again from the same file, then the first removal undone:
    // both copies are held.
    std::unique_ptr<cVCRfile> again = ThreeDrivers().Build();
    const std::vector<const cLap*> zoe = {ListedLapsOf(*again)[0]};
    held.Add(AssembleTickedLaps(*again, zoe), "/races/one.vcr");
    EXPECT_EQ(Drivers(held.UndoRemove()), (std::vector<std::string>{"Zoe"}));
    EXPECT_EQ(Drivers(held.Laps()), (std::vector<std::string>{"Zoe", "alan", "Bea", "Zoe"}));
    EXPECT_FALSE(held.CanUndoRemove());

    // Emptied and then begun anew: what was removed before stays gone.
    held.Remove(held.Laps());
    held.SetAside();
    AddWhole(held, ThreeDrivers("Other Ring.gdb").Build(), "/races/two.vcr");
    EXPECT_FALSE(held.CanUndoRemove());
    EXPECT_EQ(held.TrackName(), "Other Ring");
    EXPECT_EQ(held.Laps().size(), 3u);
}

TEST(HeldLaps, ListsTimedLapsUntilRemovedAndForgetsEverythingOnClear) {
    HeldLaps held;
    EXPECT_TRUE(held.Laps().empty());
    EXPECT_EQ(held.FirstHeader(), nullptr);
    EXPECT_EQ(held.TrackName(), "");

    AddWhole(held, ThreeDrivers().Build(), "/races/one.vcr");
    AddWhole(held, ThreeDrivers("Test Ring.trk").Build(), "/races/two.vcr");
    EXPECT_EQ(Drivers(held.Laps()), (std::vector<std::string>{"Zoe", "alan", "Bea", "Zoe", "alan", "Bea"}))
        << "natural order, the untimed out-lap left out";
    // One file says "Test Ring.gdb", the other "Test Ring.trk": the name comes without its
    // extension.
    EXPECT_EQ(held.TrackName(), "Test Ring");
    EXPECT_EQ(held.ModName(), "Test Series");
    // Laps 0 to 2 come from the first file and 3 to 5 from the second. Laps 1 and 4 are both
    // alan's with the same number, so only the lap object itself tells the files apart.
    EXPECT_EQ(held.SourcePath(held.Laps()[1]), "/races/one.vcr");
    EXPECT_EQ(held.SourcePath(held.Laps()[4]), "/races/two.vcr");
    EXPECT_EQ(held.SourcePaths(), (std::vector<std::string>{"/races/one.vcr", "/races/two.vcr"}));

    // The mark is set on the lap of the replay held; the replay stays.
    const cLap* alan = held.Laps()[1];
    // Both pointers are taken before the removal, which shifts the positions in the list; they
    // stay usable afterwards because the laps remain in their replays.
    const cLap* bea = held.Laps()[5];
    held.Remove({alan, bea});
    EXPECT_TRUE(alan->removed);
    EXPECT_TRUE(bea->removed);
    EXPECT_FALSE(held.Laps()[0]->removed);
    EXPECT_EQ(Drivers(held.Laps()), (std::vector<std::string>{"Zoe", "Bea", "Zoe", "alan"}));
    EXPECT_EQ(held.Replays().size(), 2u);

    held.Clear();
    EXPECT_TRUE(held.Empty());
    EXPECT_TRUE(held.Laps().empty());
    EXPECT_TRUE(held.SourcePaths().empty());
    EXPECT_EQ(held.TrackName(), "");
}

// The same laps of the same file, added twice, are held twice: two rows each,
// and removing one row leaves the other.
TEST(HeldLaps, HoldsTheSameLapsOfOneFileAgain) {
    HeldLaps held;
    AddWhole(held, ThreeDrivers().Build(), "/races/one.vcr");
    AddWhole(held, ThreeDrivers().Build(), "/races/one.vcr");
    const std::vector<const cLap*> laps = held.Laps();
    EXPECT_EQ(Drivers(laps), (std::vector<std::string>{"Zoe", "alan", "Bea", "Zoe", "alan", "Bea"}));
    ASSERT_EQ(laps.size(), 6u);
    EXPECT_EQ(held.SourcePath(laps[4]), "/races/one.vcr");
    EXPECT_EQ(laps[1]->lapNumber, laps[4]->lapNumber);
    held.Remove({laps[1]});
    EXPECT_EQ(Drivers(held.Laps()), (std::vector<std::string>{"Zoe", "Bea", "Zoe", "alan", "Bea"}));
}

TEST(JudgeLoadedFile, ShowsAFileOfTheHeldTrackAndRefusesAnother) {
    HeldLaps none;
    HeldLaps ring;
    AddWhole(ring, ThreeDrivers("Test Ring.gdb").Build(), "/races/one.vcr");
    // The names equal the held one apart from the extension, a trailing "2" and the capitals, so
    // each file tests one part of the comparison.
    const std::unique_ptr<cVCRfile> sameRing = ThreeDrivers("Test Ring.trk").Build();
    const std::unique_ptr<cVCRfile> otherRing = ThreeDrivers("Test Ring 2.gdb").Build();
    const std::unique_ptr<cVCRfile> capitals = ThreeDrivers("test ring.gdb").Build();

    struct Case {
        const char* what;
        const HeldLaps& held;
        const cVCRfile* file;
        bool errors;
        bool shown, otherTrack, warning;
    };
    // A null file stands for one that could not be read. It warns even when the error flag is
    // false, as the last row shows, while a file read with errors is still shown, with a warning.
    // Another track is refused even without read errors.
    const Case cases[] = {
        {"nothing held", none, otherRing.get(), false, true, false, false},
        {"the held track, another extension", ring, sameRing.get(), false, true, false, false},
        {"another track", ring, otherRing.get(), false, false, true, true},
        {"capitals count", ring, capitals.get(), false, false, true, true},
        {"read with errors", ring, sameRing.get(), true, true, false, true},
        {"not read", ring, nullptr, true, false, false, true},
        {"not read, nothing held", none, nullptr, false, false, false, true},
    };
    for (const Case& c : cases) {
        const LoadVerdict verdict = JudgeLoadedFile(c.held, c.file, c.errors);
        EXPECT_EQ(verdict.shown, c.shown) << c.what;
        EXPECT_EQ(verdict.otherTrack, c.otherTrack) << c.what;
        EXPECT_EQ(verdict.warning, c.warning) << c.what;
    }
    const LoadVerdict refused = JudgeLoadedFile(ring, otherRing.get(), false);
    // A refusal carries both track names, again without extensions.
    EXPECT_EQ(refused.fileTrack, "Test Ring 2");
    EXPECT_EQ(refused.heldTrack, "Test Ring");
}

TEST(JudgeTickedLaps, AddsLapsHeldAlreadyAgainAndNothingBeyondTheLimit) {
    const std::unique_ptr<cVCRfile> source = ThreeDrivers().Build();
    HeldLaps held;
    AddWhole(held, ThreeDrivers().Build(), "/races/one.vcr");
    std::vector<const cLap*> ticked = ListedLapsOf(*source);
    ASSERT_EQ(ticked.size(), 3u);

    // The same file's laps, held already: all of them, in the order ticked.
    std::vector<const cLap*> reversed(ticked.rbegin(), ticked.rend());
    AddVerdict verdict = JudgeTickedLaps(held, reversed);
    EXPECT_EQ(verdict.laps, reversed);
    EXPECT_EQ(verdict.held, 3u);
    EXPECT_EQ(verdict.room, static_cast<size_t>(kMaxAssembledLaps) - 3);
    EXPECT_FALSE(verdict.TooMany());

    // The list takes 247 more, laps held already counting as any other.
    const std::unique_ptr<cVCRfile> many = ManyLaps(248).Build();
    std::vector<const cLap*> lots = ListedLapsOf(*many);
    ASSERT_EQ(lots.size(), 248u);
    verdict = JudgeTickedLaps(held, lots);
    EXPECT_TRUE(verdict.TooMany());
    lots.pop_back();
    verdict = JudgeTickedLaps(held, lots);
    EXPECT_FALSE(verdict.TooMany()) << "250 laps in all";
    lots.insert(lots.begin(), ticked.front());
    EXPECT_TRUE(JudgeTickedLaps(held, lots).TooMany());

    held.Clear();
    verdict = JudgeTickedLaps(held, ListedLapsOf(*many));
    EXPECT_EQ(verdict.room, static_cast<size_t>(kMaxAssembledLaps));
    EXPECT_FALSE(verdict.TooMany());
}

}  // namespace
