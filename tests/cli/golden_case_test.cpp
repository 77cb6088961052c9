// Reading case files: what a well-formed file gives, and that a malformed one
// is refused with a message naming the file and the line.
#include <gtest/gtest.h>

#include "golden_case.h"

namespace {

// Covers each key except 'input-text', which cannot stand beside 'input'. The text passes through
// two layers of escapes: '\\n' in the source is a backslash and an 'n' in the case file, which the
// parser turns into a line feed.
TEST(GoldenCaseFile, ReadsEveryKey) {
    const std::string text =
        "# A comment, then blank lines\n"
        "\n"
        "input: race\n"
        "second-input: pair\n"
        "folder: a.b\n"
        "folder: \"with space\"\n"
        "locale: C\r\n"  // a file saved with CR LF reads the same
        "log-file: run.log\n"
        "log-before: an earlier run\n"
        "kept-output: an earlier merge\n"
        "args: -input in.vcr -driver \"Alex Marlow\" \"\" \"q?\\\"\\\\\"\n"
        "args: no\\ndir \\x01ctl\n"
        "exit: 1\n"
        "log: Error: first\n"
        "log:\n"
        "| \tsecond, tab kept\n"
        "|\n"
        "|   indented\n"
        "stdout:\n"
        "| a,b\\r\n"
        "output-file: \"out_J\xC3\xBCrgen.vcr\" \"J\xC3\xBCrgen\" 9 94.5\n"
        "merged-lap: \"Ben Ortiz\" 96\n"
        "merged-lap: Dan -1\n"
        "merged-duration: 118\n"
        "skip-on-windows: Windows drops a trailing dot\n"
        "only-on-windows: Windows folds capitals\n";
    const GoldenCase c = ParseGoldenCase(text, "x.case");
    EXPECT_EQ(c.name, "x.case");
    EXPECT_EQ(c.input, "race");
    EXPECT_EQ(c.inputText, "");
    EXPECT_EQ(c.secondInput, "pair");
    EXPECT_EQ(c.folders, (std::vector<std::string>{"a.b", "with space"}));
    // The CR before this line's line feed must not end up in the locale's name.
    EXPECT_EQ(c.locale, "C");
    EXPECT_EQ(c.logFile, "run.log");
    EXPECT_EQ(c.logBefore, "an earlier run\n");
    EXPECT_EQ(c.keptOutput, "an earlier merge\n");
    // Both 'args' lines run into one list. The quoted empty word survives, and an escaped line
    // feed stays inside its word. The last literal is split because C++ would read the 'c' of
    // 'ctl' as another hex digit.
    EXPECT_EQ(c.args, (std::vector<std::string>{"-input", "in.vcr", "-driver", "Alex Marlow", "", "q?\"\\",
                                                "no\ndir", "\x01" "ctl"}));
    EXPECT_EQ(c.status, 1);
    // The value on the key's own line comes first, then the block. Only a space is dropped after
    // the bar, so the tab stays; the lone '|' gives the empty line, and 'indented' keeps two of
    // its three spaces.
    EXPECT_EQ(c.log, "Error: first\n\tsecond, tab kept\n\n  indented\n");
    // The CR comes from an escape; a real one at the end of the line would have been stripped.
    EXPECT_EQ(c.stdoutText, "a,b\r\n");
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0].path, "out_J\xC3\xBCrgen.vcr");
    // Two UTF-8 bytes, C3 BC, became the single byte FC, while the path above kept both.
    EXPECT_EQ(c.files[0].driver, "J\xFCrgen") << "Windows-1252, as the replay holds it";
    EXPECT_EQ(c.files[0].slot, 9);
    EXPECT_EQ(c.files[0].duration, 94.5f);
    ASSERT_EQ(c.merged.size(), 2u);
    EXPECT_EQ(c.merged[0].driver, "Ben Ortiz");
    EXPECT_EQ(c.merged[0].lapTime, 96.0f);
    EXPECT_EQ(c.merged[1].lapTime, -1.0f);
    EXPECT_EQ(c.mergedDuration, 118.0f);
    EXPECT_EQ(c.skipOnWindows, "Windows drops a trailing dot");
    EXPECT_EQ(c.onlyOnWindows, "Windows folds capitals");
}

// 'args' and 'exit' are the least a file can hold, so everything else shows its default here.
TEST(GoldenCaseFile, DefaultsAndNoLogFile) {
    const GoldenCase plain = ParseGoldenCase("args: -help\nexit: 0\n", "x.case");
    EXPECT_EQ(plain.locale, "C.UTF-8");
    EXPECT_EQ(plain.logFile, "Quorvel.log");
    EXPECT_EQ(plain.log, "");
    EXPECT_TRUE(plain.files.empty());
    // 'none' has to replace the default name with an empty one.
    EXPECT_EQ(ParseGoldenCase("args: -help\nexit: 0\nlog-file: none\n", "x.case").logFile, "");
    // The value gains a line feed although it stands on the key's line.
    EXPECT_EQ(ParseGoldenCase("input-text: not a replay\nargs: -x\nexit: 1\n", "x.case").inputText,
              "not a replay\n");
}

TEST(GoldenCaseFile, MalformedFilesNameTheFileAndLine) {
    struct Case {
        std::string text;
        std::string message;  // what() in full
    };
    const Case cases[] = {
        {"args: -help\nexti: 0\n", "cases/bad.case:2: unknown key 'exti'"},
        {"args: -help\nexit 0\n", "cases/bad.case:2: expected 'key: value', found 'exit 0'"},
        {"args: -help\n", "cases/bad.case: no 'exit'"},
        {"exit: 0\n", "cases/bad.case: no 'args'"},
        {"args: -help\nexit: 0\nexit: 1\n", "cases/bad.case:3: 'exit' is given twice"},
        {"args: -help\nexit: zero\n", "cases/bad.case:2: 'zero' is no whole number"},
        {"args: -help\nexit: 1x\n", "cases/bad.case:2: '1x' is no whole number"},
        {"args: -driver \"Alex\nexit: 0\n", "cases/bad.case:1: a double quote is not closed"},
        {"args: a\\qb\nexit: 0\n",
         "cases/bad.case:1: unknown escape '\\q' (use \\\\, \\t, \\r, \\n, \\\" or \\xHH)"},
        {"args: a\\x4\nexit: 0\n",
         "cases/bad.case:1: unknown escape '\\x' (use \\\\, \\t, \\r, \\n, \\\" or \\xHH)"},
        {"args: a\\\nexit: 0\n", "cases/bad.case:1: a backslash ends the line (write \\\\ for one)"},
        {"args: -help\nexit: 0\nlog:\nstdout: x\n", "cases/bad.case:3: 'log' has no value"},
        {"args: -help\nexit: 0\n| stray\n",
         "cases/bad.case:3: a '|' line belongs to a key that ends with ':' on the line before"},
        {"args:\n| -help\nexit: 0\n", "cases/bad.case:1: 'args' takes its value on its own line"},
        {"args: -help\nexit: 0\ninput: nosuch\n", "cases/bad.case:3: unknown fixture 'nosuch' (there are: "},
        {"args: -help\nexit: 0\ninput: race solo\n", "cases/bad.case:3: 'input' takes 1 word, found 2"},
        {"args: -help\nexit: 0\noutput-file: o.vcr Alex 3\n",
         "cases/bad.case:3: 'output-file' takes 4 words, found 3"},
        {"args: -help\nexit: 0\noutput-file: o.vcr Alex 3 fast\n", "cases/bad.case:3: 'fast' is no number"},
        {"args: -help\nexit: 0\ninput: race\ninput-text: x\n",
         "cases/bad.case: both 'input' and 'input-text' given"},
        {"args: -help\nexit: 0\nmerged-lap: Alex 92\n",
         "cases/bad.case: 'merged-lap' and 'merged-duration' go together"},
        {"args: -help\nexit: 0\nlog-file: none\nlog-before: x\n",
         "cases/bad.case: 'log-before' with 'log-file: none'"},
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure is identified by its text.
        SCOPED_TRACE(c.text);
        try {
            ParseGoldenCase(c.text, "cases/bad.case");
            // Reached only when nothing was thrown; it does not end the test, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const GoldenCaseError& error) {
            // Compares just as many characters as the row gives. The row for 'nosuch' depends on
            // this, as it stops where the list of fixtures begins and so need not change with that
            // list.
            EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message);
        }
    }
}

// Failing to open the file raises the same exception type as a malformed one, so callers need a
// single handler.
TEST(GoldenCaseFile, UnreadableFileIsNamed) {
    try {
        ReadGoldenCase("/nonexistent/gone.case");
        ADD_FAILURE() << "read";
    } catch (const GoldenCaseError& error) {
        // Compared whole: no line number may appear, as no line was read.
        EXPECT_EQ(std::string(error.what()), "/nonexistent/gone.case: cannot be read");
    }
}

}  // namespace
