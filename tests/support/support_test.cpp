// The test support's own layouts, checked against the file format by hand, so
// a fault shared by the builder and the reader cannot hide.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "compression.h"
#include "cp1252.h"
#include "replay/text.h"
#include "replay_file_builder.h"
#include "samples.h"

using namespace qtest;

TEST(ReplayFileBuilder, HeaderLayout) {
    for (const int variant : {0, 1, 3, 4}) {
        SCOPED_TRACE(variant);
        ReplayFileBuilder b(variant);
        b.modName.text = "ab";
        b.headerText2.text = "";
        b.headerText3.text = "c";
        b.trackName.text = "defg";
        b.AddParticipant(1, "Name");
        const std::string h = b.HeaderBytes();
        const size_t texts = 4 * 4 + 2 + 0 + 1 + 4;
        const size_t record = 83 + 4;
        const size_t extra = variant == 4 ? 0 : 12;
        ASSERT_EQ(h.size(), 44 + 9 + texts + 1 + 1 + 2 + 4 + record + extra + 24);
        EXPECT_EQ(h.substr(0, 44), "//[[gMb1.002f (c)2006    ]] [[            ]]");
        EXPECT_EQ(h.substr(53, 6), std::string("\x02\0\0\0ab", 6));
        EXPECT_EQ(h.substr(h.size() - 16, 4), std::string("\x00\x00\x20\xC1", 4));  // -10.0f
    }
}

TEST(ReplayFileBuilder, EventWordsAndExtraBlock) {
    using namespace word;
    EXPECT_EQ(EventHeaderWord(0, Slot{7}, Size{10}, Type{6}, Class{3}), 0x60000000u | 6u << 18 | 10u << 8 | 7u);
    EXPECT_EQ(EventHeaderWord(1, Slot{7}, Size{10}, Type{6}, Class{3}), 0x60000000u | 6u << 17 | 10u << 8 | 7u);
    EXPECT_EQ(EventHeaderWord(4, Slot{0}, Size{600}, Type{0}, Class{0}), 88u << 8);

    ReplayFileBuilder b(0);
    ExtraEntry e;
    e.text.text = "t";
    e.bytes = "xyz";
    b.extra->entries = {e};
    ReplayFileBuilder plain(0);
    // count1 1, two words, count2 1; entry: id, text, nine words, count3, bytes.
    EXPECT_EQ(b.HeaderBytes().size() - plain.HeaderBytes().size(), 12 + (4 + 5 + 36 + 4 + 3));
}

// The program's code-page table, read backwards: every byte comes back,
// including the five that Windows-1252 leaves undefined (U+0081 and so on).
TEST(Cp1252, Utf8TextsBecomeTheBytesTheyShow) {
    EXPECT_EQ(Utf8ToCp1252("J\u00fcrgen \u20ac\U0001F600\""), "J\xFCrgen \x80?\"");
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");  // cut sequence
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Compression, WrappersInflateBack) {
    const std::string data(5000, 'q');
    std::string out;
    ASSERT_TRUE(Inflate(Gzip(data), out));
    EXPECT_EQ(out, data);
    ASSERT_TRUE(Inflate(Zlib(data), out));
    EXPECT_EQ(out, data);
    EXPECT_EQ(static_cast<uint8_t>(Gzip(data)[0]), 0x1F);
    EXPECT_FALSE(Inflate(Gzip(data).substr(0, 10), out));
}

namespace {

// Sets (or, with nullptr, removes) an environment variable for the lifetime
// of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        Set(value);
    }
    ~ScopedEnv() { Set(hadOld_ ? old_.c_str() : nullptr); }

private:
    void Set(const char* value) {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value ? value : "");
#else
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
#endif
    }
    std::string name_, old_;
    bool hadOld_ = false;
};

void NeedSamples() {
    QUORVEL_REQUIRE_SAMPLES(dir);
    ADD_FAILURE() << "samples found in " << dir;
}

}  // namespace

// Without the shared samples a sample test skips, except on a CI server.
TEST(Samples, MissingSamplesFailUnderCiOnly) {
    ScopedEnv nowhere("QUORVEL_SAMPLES_DIR", "/nonexistent/quorvel-samples");
    ASSERT_EQ(qtest::SamplesDir(), "");
    const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"true", true}, {"false", false}, {"", false}};
    for (const auto& [value, fails] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        ScopedEnv ci("CI", value);
        EXPECT_EQ(qtest::MissingSamplesFail(), fails);
    }
    ScopedEnv ci("CI", "true");
    EXPECT_FATAL_FAILURE(NeedSamples(), "sample replays not found under CI");
}
