/*
 * Turns the text of a case file into a GoldenCase and plays that case against the real program.
 * CaseParser walks the lines and hands each key to Value or Block, which fill one GoldenCase; the
 * checks that need several keys wait until the last line is read. A malformed file ends in a
 * GoldenCaseError, so RunGoldenCase can rely on the combinations the parser has checked.
 * RunGoldenCase lays out a work folder, starts the program there and compares status, output, log
 * and the set of files left behind. It gathers the expected file names along the way and compares
 * them in one go.
 */
#include "golden_case.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cp1252.h"
#include "golden_fixtures.h"
#include "replay/game_variant.h"
#include "replay/vcrfile.h"
#include "run_program.h"
#include "temp_dir.h"

#if !defined(QUORVEL_BIN_V0) || !defined(QUORVEL_BIN_V1) || !defined(QUORVEL_BIN_V4)
#error "QUORVEL_BIN_V0, QUORVEL_BIN_V1 and QUORVEL_BIN_V4 must name the programs of variants 0, 1 and 4"
#endif

namespace fs = std::filesystem;

// Variants 1 and 4 have programs of their own; whatever else gameVariant holds selects the program
// of variant 0.
std::string ProgramUnderTest() {
    return gameVariant == 1 ? QUORVEL_BIN_V1 : gameVariant == 4 ? QUORVEL_BIN_V4 : QUORVEL_BIN_V0;
}

namespace {

// Reads one case file line by line; every error names the file and the line.
class CaseParser {
public:
    explicit CaseParser(const std::string& fileName) : file_(fileName) { case_.name = fileName; }

    // All lines are collected first because a key without a value must look ahead for its '|'
    // lines. case_ and seen_ fill up as it goes and are not reset, so one parser serves one text.
    GoldenCase Parse(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // Takes off the CR of a CR LF line end; a CR that belongs to a value has to be written
            // as the escape \r.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            // Stays at the key's line while the inner loop moves i over a block, so an error
            // inside a block names the line of its key.
            line_ = i + 1;
            const std::string& line = lines[i];
            // Blank means empty or spaces alone, and testing that first makes line[0] valid. A '#'
            // starts a comment only in the first column.
            if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#') continue;
            // The block loop below consumes the '|' lines that directly follow a bare key. One
            // that arrives here comes after a key with a value, a blank line, a comment, or
            // nothing at all.
            if (line[0] == '|') Fail("a '|' line belongs to a key that ends with ':' on the line before");
            const size_t colon = line.find(':');
            // Without a colon the key becomes empty, so 'exit 0' and ': 0' fail in the same check.
            // Fail does not return, hence colon is a real position from there on.
            const std::string key = line.substr(0, colon == std::string::npos ? 0 : colon);
            if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos)
                Fail("expected 'key: value', found '" + line + "'");
            // Only spaces before the value are dropped; those after it stay. A key followed by
            // nothing but spaces counts as having no value and starts a block.
            const size_t valueAt = line.find_first_not_of(' ', colon + 1);
            if (valueAt != std::string::npos) {
                Value(key, line.substr(valueAt));
                continue;
            }
            // A block: the lines after the key that begin with '|'.
            std::vector<std::string> block;
            // Advancing i here keeps the outer loop from seeing the block's lines again. An empty
            // line ends the block; an empty line of content is written as a lone '|'.
            for (; i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] == '|'; ++i) {
                std::string content = lines[i + 1].substr(1);
                // One space after the bar is layout, further ones are content: '|   indented'
                // gives two spaces and 'indented'.
                if (!content.empty() && content[0] == ' ') content.erase(0, 1);
                block.push_back(content);
            }
            if (block.empty()) Fail("'" + key + "' has no value");
            Block(key, block);
        }
        // From here errors concern the file as a whole, and 0 makes Fail leave the line number
        // out.
        line_ = 0;
        // Asks seen_ rather than the status, since a status of 0 looks the same whether given or
        // left at its default.
        if (!seen_.count("exit")) Fail("no 'exit'");
        if (case_.args.empty()) Fail("no 'args'");
        if (!case_.input.empty() && !case_.inputText.empty()) Fail("both 'input' and 'input-text' given");
        // Each count is 0 or 1, so they differ exactly when one key is there without the other.
        if (seen_.count("merged-lap") != seen_.count("merged-duration"))
            Fail("'merged-lap' and 'merged-duration' go together");
        // Checked at the end so that 'log-file' and 'log-before' may come in either order.
        if (case_.logFile.empty() && !case_.logBefore.empty()) Fail("'log-before' with 'log-file: none'");
        return case_;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw GoldenCaseError(file_ + (line_ ? ":" + std::to_string(line_) : std::string()) + ": " + what);
    }

    // The escape at text[i] ('\\'), appended to `out`; i moves past it.
    void Escape(const std::string& text, size_t& i, std::string& out) const {
        if (i + 1 >= text.size()) Fail("a backslash ends the line (write \\\\ for one)");
        const char c = text[i + 1];
        // Pairs of characters: the letter after the backslash, then what it stands for. The loop
        // steps by two so that it compares with the letters alone.
        const std::string simple = "\\\\t\tr\rn\n\"\"";
        for (size_t k = 0; k < simple.size(); k += 2)
            if (c == simple[k]) {
                out += simple[k + 1];
                i += 2;
                return;
            }
        // Takes exactly two hex digits: '\x01ctl' is byte 1 and then 'ctl', although 'c' is a hex
        // digit too. With fewer than two, as in '\x4' at the end, it falls through to the unknown
        // escape error.
        if (c == 'x' && i + 3 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 4;
            return;
        }
        Fail(std::string("unknown escape '\\") + c + "' (use \\\\, \\t, \\r, \\n, \\\" or \\xHH)");
    }

    // Resolves escapes and nothing else: spaces and double quotes stay as they are, unlike in
    // Words.
    std::string Text(const std::string& value) const {
        std::string out;
        for (size_t i = 0; i < value.size();) {
            if (value[i] == '\\')
                Escape(value, i, out);
            else
                out += value[i++];
        }
        return out;
    }

    // Words separated by spaces; double quotes keep spaces in one (and make an
    // empty word).
    std::vector<std::string> Words(const std::string& value) const {
        std::vector<std::string> words;
        size_t i = 0;
        for (;;) {
            while (i < value.size() && value[i] == ' ') ++i;
            // The only way out without an error. Spaces are skipped before the test, so trailing
            // ones add no empty word.
            if (i == value.size()) return words;
            std::string word;
            bool quoted = false;
            while (i < value.size() && (quoted || value[i] != ' ')) {
                // A quote switches the mode without ending the word: a" "b is the one word 'a b'.
                // An escaped quote goes through Escape and switches nothing.
                if (value[i] == '"') {
                    quoted = !quoted;
                    ++i;
                } else if (value[i] == '\\') {
                    Escape(value, i, word);
                } else {
                    word += value[i++];
                }
            }
            if (quoted) Fail("a double quote is not closed");
            words.push_back(word);
        }
    }

    // Insists on the exact count, which lets callers index the result without a check. An empty
    // quoted word counts as one.
    std::vector<std::string> WordsOf(const std::string& key, const std::string& value, size_t count) const {
        std::vector<std::string> words = Words(value);
        if (words.size() != count)
            Fail("'" + key + "' takes " + std::to_string(count) + (count == 1 ? " word" : " words") + ", found " +
                 std::to_string(words.size()));
        return words;
    }

    // from_chars stops at the first character that does not fit, so the end pointer must be
    // compared too: '1x' would otherwise read as 1. A number too large for int fails through ec,
    // and neither leading spaces nor a '+' are taken.
    int Integer(const std::string& text) const {
        int value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            Fail("'" + text + "' is no whole number");
        return value;
    }

    // Works as Integer does, with '94.5' or '-1' accepted; '1:30' is refused because parsing stops
    // at the colon.
    float Number(const std::string& text) const {
        float value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            Fail("'" + text + "' is no number");
        return value;
    }

    // Looking the name up while parsing puts a misspelt fixture down to its line, before any
    // folder is made or program run.
    std::string Fixture(const std::string& key, const std::string& value) const {
        const std::string name = WordsOf(key, value, 1)[0];
        if (!FixtureExists(name)) {
            std::string known;
            for (const std::string& n : FixtureNames()) known += (known.empty() ? "" : ", ") + n;
            Fail("unknown fixture '" + name + "' (there are: " + known + ")");
        }
        return name;
    }

    // Keys that hold a text of lines, each ending with a line feed.
    std::string* LinesOf(const std::string& key) {
        if (key == "log") return &case_.log;
        if (key == "stdout") return &case_.stdoutText;
        if (key == "input-text") return &case_.inputText;
        if (key == "log-before") return &case_.logBefore;
        if (key == "kept-output") return &case_.keptOutput;
        // A null result also tells the callers what kind of key it is: Block refuses such a key,
        // and Value goes on to its other branches.
        return nullptr;
    }

    // Appends, so 'log: a' followed by a 'log:' block gives one text holding both, in file order.
    void Block(const std::string& key, const std::vector<std::string>& block) {
        std::string* lines = LinesOf(key);
        if (!lines) Fail("'" + key + "' takes its value on its own line");
        for (const std::string& line : block) *lines += Text(line) + "\n";
        seen_.insert(key);
    }

    void Value(const std::string& key, const std::string& value) {
        // Keys that may come again add to what they hold.
        const bool repeatable = LinesOf(key) || key == "args" || key == "folder" || key == "output-file" ||
                                key == "merged-lap";
        // Must come before the insert below, or the first use of a key would already count as its
        // second.
        if (!repeatable && seen_.count(key)) Fail("'" + key + "' is given twice");
        seen_.insert(key);
        if (std::string* lines = LinesOf(key)) {
            *lines += Text(value) + "\n";
        } else if (key == "args") {
            // Several 'args' lines build one argument list in file order.
            for (const std::string& word : Words(value)) case_.args.push_back(word);
        } else if (key == "folder") {
            case_.folders.push_back(WordsOf(key, value, 1)[0]);
        } else if (key == "input") {
            case_.input = Fixture(key, value);
        } else if (key == "second-input") {
            case_.secondInput = Fixture(key, value);
        } else if (key == "locale") {
            case_.locale = WordsOf(key, value, 1)[0];
        } else if (key == "log-file") {
            const std::string name = WordsOf(key, value, 1)[0];
            // An empty name makes RunGoldenCase expect no log file, so one that appears fails the
            // comparison of files.
            case_.logFile = name == "none" ? "" : name;
        } else if (key == "exit") {
            case_.status = Integer(value);
        } else if (key == "output-file") {
            const std::vector<std::string> words = WordsOf(key, value, 4);
            // The words are path, driver, slot and duration. Only the driver is converted, to
            // match the bytes in a replay; the path keeps the case file's bytes.
            case_.files.push_back({words[0], qtest::Utf8ToCp1252(words[1]), Integer(words[2]), Number(words[3])});
        } else if (key == "merged-lap") {
            const std::vector<std::string> words = WordsOf(key, value, 2);
            case_.merged.push_back({qtest::Utf8ToCp1252(words[0]), Number(words[1])});
        } else if (key == "merged-duration") {
            case_.mergedDuration = Number(value);
        } else if (key == "skip-on-windows") {
            case_.skipOnWindows = Text(value);
        } else if (key == "only-on-windows") {
            case_.onlyOnWindows = Text(value);
        } else {
            Fail("unknown key '" + key + "'");
        }
    }

    std::string file_;
    // Counted from 1; 0 stands for the whole file.
    size_t line_ = 0;
    GoldenCase case_;
    std::set<std::string> seen_;
};

}  // namespace

GoldenCase ParseGoldenCase(const std::string& text, const std::string& fileName) {
    return CaseParser(fileName).Parse(text);
}

GoldenCase ReadGoldenCase(const std::string& path) {
    // Binary mode hands the bytes over unchanged, leaving line ends to Parse.
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) throw GoldenCaseError(path + ": cannot be read");
    std::ostringstream text;
    // An empty file leaves the text empty, and Parse then reports the missing 'exit'.
    text << in.rdbuf();
    return ParseGoldenCase(text.str(), path);
}

// A stamp is recognised by its shape alone: '12:34:56: Error: x' becomes 'Error: x', and other
// lines pass whole. Every line comes out with a line feed, even a last one that had none; empty
// text stays empty.
std::string WithoutTimeStamps(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const bool stamped = line.size() >= 10 && std::isdigit((unsigned char)line[0]) &&
                             std::isdigit((unsigned char)line[1]) && line[2] == ':' &&
                             std::isdigit((unsigned char)line[3]) && std::isdigit((unsigned char)line[4]) &&
                             line[5] == ':' && std::isdigit((unsigned char)line[6]) &&
                             std::isdigit((unsigned char)line[7]) && line.compare(8, 2, ": ") == 0;
        out += stamped ? line.substr(10) : line;
        out += '\n';
    }
    return out;
}

// Folders are left out, so those a case creates need no entry among the expected files.
std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

void RunGoldenCase(const GoldenCase& c) {
    SCOPED_TRACE(c.name);
    if (TestingWindowsBuild() && !c.skipOnWindows.empty()) GTEST_SKIP() << c.skipOnWindows;
    if (!TestingWindowsBuild() && !c.onlyOnWindows.empty()) GTEST_SKIP() << c.onlyOnWindows;
    // Such a case would only repeat the default one there.
    if (TestingWindowsBuild() && c.locale != "C.UTF-8")
        GTEST_SKIP() << "Windows hands a program its arguments as UTF-16, whatever the locale";
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    for (const std::string& folder : c.folders) fs::create_directories(fs::path(work) / folder);
    // These two lie beside the work folder, not in it. Each step below that puts a file in place,
    // or expects one, adds its name.
    std::set<std::string> expectedFiles = {"work.stdout", "work.stderr"};
    if (!c.input.empty()) {
        ASSERT_TRUE(WriteFixture(c.input, work + "/in.vcr"));
        expectedFiles.insert("work/in.vcr");
    } else if (!c.inputText.empty()) {
        ASSERT_TRUE(qtest::WriteFile(work + "/in.vcr", c.inputText));
        expectedFiles.insert("work/in.vcr");
    }
    // The parser guarantees a log file name here; a GoldenCase built by hand must do the same.
    if (!c.logBefore.empty()) {
        ASSERT_TRUE(qtest::WriteFile(work + "/" + c.logFile, c.logBefore));
    }
    if (!c.secondInput.empty()) {
        ASSERT_TRUE(WriteFixture(c.secondInput, work + "/in2.vcr"));
        expectedFiles.insert("work/in2.vcr");
    }
    if (!c.keptOutput.empty()) {
        ASSERT_TRUE(qtest::WriteFile(work + "/m.vcr", c.keptOutput));
        expectedFiles.insert("work/m.vcr");
    }

    const ProgramRun run = RunProgramUnderTest(ProgramUnderTest(), c.args, work, {{"LC_ALL", c.locale}});

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(WithoutTimeStamps(run.err), c.log) << "standard error";
    EXPECT_EQ(run.out, c.stdoutText) << "standard output";
    if (!c.logFile.empty()) {
        expectedFiles.insert("work/" + c.logFile);
        std::string log = ReadFile(work + "/" + c.logFile);
        if (TestingWindowsBuild()) log = WithUnixLineEnds(log);
        // Has to be an ASSERT: once the prefix matches, the log is at least that long, and the
        // substr below cannot throw.
        ASSERT_EQ(log.compare(0, c.logBefore.size(), c.logBefore), 0) << "the log is appended to";
        EXPECT_EQ(WithoutTimeStamps(log.substr(c.logBefore.size())), c.log) << "log file";
    }
    for (const GoldenCase::OutputFile& f : c.files) expectedFiles.insert("work/" + f.path);
    if (!c.merged.empty()) expectedFiles.insert("work/m.vcr");
    // Equality of sets catches both a missing file and an unexpected one.
    EXPECT_EQ(FilesUnder(root.Path()), expectedFiles);
    if (!c.keptOutput.empty()) {
        EXPECT_EQ(ReadFile(work + "/m.vcr"), c.keptOutput) << "m.vcr was replaced";
    }

    if (!c.merged.empty()) {
        auto out = LoadReplay(work + "/m.vcr");
        ASSERT_TRUE(out);
        // Stops before the loop indexes participants; 'merged-lap' lines must stand in the order
        // of the replay's participants.
        ASSERT_EQ(out->header->participants.size(), c.merged.size());
        for (size_t i = 0; i < c.merged.size(); ++i) {
            const cParticipant& p = *out->header->participants[i];
            SCOPED_TRACE("participant " + std::to_string(i));
            EXPECT_EQ(p.driverName, c.merged[i].driver);
            const cLap* lap = p.FastestLap();
            ASSERT_TRUE(lap);
            // Compared without tolerance, so a case must give enough digits to reach the same
            // float.
            EXPECT_EQ(lap->lapTime, c.merged[i].lapTime);
        }
        EXPECT_EQ(out->header->duration, c.mergedDuration);
    }

    for (const GoldenCase::OutputFile& f : c.files) {
        SCOPED_TRACE(f.path);
        auto out = LoadReplay(work + "/" + f.path);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->header->participants.size(), 1u);
        EXPECT_EQ(out->header->participants[0]->driverName, f.driver);
        EXPECT_EQ(out->header->participants[0]->slot, f.slot);
        EXPECT_EQ(out->header->duration, f.duration);
        EXPECT_EQ(out->header->startTime, 0.0f);
    }
}
