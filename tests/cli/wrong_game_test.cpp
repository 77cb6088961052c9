// Each program names the program of another game's replay in its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compression.h"
#include "golden_case.h"
#include "replay/game_variant.h"
#include "replay_file_builder.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each game's replay opened in another game's program: the read's messages,
// then one line that names the program to use. The program's own game gets
// no such line.
TEST(CommandLine, AnotherGamesReplayNamesItsProgram) {
    // One row for each game: the variant to generate, and the line that the other games' programs
    // must print for it.
    const struct {
        int variant;
        const char* hint;
    } games[] = {
        {0, "This looks like an rFactor replay: open it with quorvel."},
        {1, "This looks like a Game Stock Car replay: open it with quorvel-gsc."},
        {4, "This looks like an rFactor 2 replay: open it with quorvel-rf2."},
    };
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    for (const auto& game : games) {
        SCOPED_TRACE(game.variant);
        qtest::ReplayFileBuilder race = qtest::GenerateRace(game.variant, 4, 6);
        // The flag is set before Bytes() is taken below, so the bytes that get gzipped already
        // carry it.
        race.MarkCompressed();
        {
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before a program reads it.
            std::ofstream(work + "/in.vcr", std::ios::binary) << qtest::Gzip(race.Bytes());
        }
        // Every mode that reads a replay.
        const std::vector<std::vector<std::string>> modes = {
            {"-input", "in.vcr", "-list"},
            {"-input", "in.vcr", "-output", "m.vcr", "-fastest"},
            {"-merge", "-output", "m.vcr", "-input", "in.vcr"},
            {"-input", "in.vcr", "-chart", "laptimes", "-output", "m.svg"},
            {"-input", "in.vcr", "-report", "m.html"},
        };
        for (const std::vector<std::string>& args : modes) {
            // The joined arguments go into the trace, since a failure would otherwise not tell
            // which mode it came from.
            std::string shown;
            for (const std::string& a : args) shown += a + " ";
            SCOPED_TRACE(shown);
            const ProgramRun run = RunProgramUnderTest(ProgramUnderTest(), args, work);
            const std::string err = WithUnixLineEnds(run.err);
            size_t hints = 0;
            // Counts every occurrence, because a mode that reads the file more than once must
            // still give the hint only once.
            for (size_t at = err.find("This looks like"); at != std::string::npos; at = err.find("This looks like", at + 1))
                ++hints;
            // gameVariant is the game of the program under test, so the same table serves each
            // program and only its own row must succeed without a hint.
            if (game.variant == gameVariant) {
                EXPECT_EQ(hints, 0u) << err;
                EXPECT_EQ(run.status, 0) << err;
            } else {
                EXPECT_EQ(hints, 1u) << err;
                // The hint must follow a colon and a space and end its line, so extra text after
                // it fails too.
                EXPECT_NE(err.find(std::string(": ") + game.hint + "\n"), std::string::npos) << err;
            }
            // Outputs are cleared after each run, so the next mode finds only the input and no
            // m.vcr left by the one before.
            for (const auto& entry : fs::directory_iterator(work))
                if (entry.path().filename() != "in.vcr") fs::remove(entry.path());
        }
    }
}

}  // namespace
