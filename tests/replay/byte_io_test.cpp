// The bounded reader: a read past the end fails for good, and the little-endian
// loads and stores agree with the file's byte order.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "replay/byte_io.h"

namespace {

TEST(ByteReader, ReadPastTheEndFailsEveryLaterReadWithZeros) {
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    ByteReader in(bytes, sizeof bytes);
    uint32_t u = 0;
    ASSERT_TRUE(in.U32(u));
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_TRUE(in.Ok());

    EXPECT_FALSE(in.U32(u));  // two bytes left
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0u);

    uint8_t b = 7;
    uint16_t w = 7;
    float f = 7;
    EXPECT_FALSE(in.U8(b));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(in.U16(w));
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(in.F32(f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(in.U8Or255(), 0xFF);
    // Even a read of nothing fails once the reader has failed.
    EXPECT_EQ(in.Take(0), nullptr);
    EXPECT_FALSE(in.Skip(0));
    EXPECT_FALSE(in.Ok());
}

TEST(ByteReader, LengthsNearTheTopOfSizeTDoNotWrap) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    for (const size_t n : {std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max() - 2, size_t(4)}) {
        SCOPED_TRACE(n);
        ByteReader in(bytes, sizeof bytes);
        ASSERT_NE(in.Take(1), nullptr);
        EXPECT_EQ(in.Take(n), nullptr);
        EXPECT_FALSE(in.Ok());
        EXPECT_EQ(in.Position(), sizeof bytes);
    }
    ByteReader exact(bytes, sizeof bytes);
    EXPECT_EQ(exact.Take(4), bytes);
    EXPECT_TRUE(exact.Ok());
    EXPECT_TRUE(exact.AtEnd());
}

// A cut record keeps the bytes that are there; the rest reads as zeros.
TEST(ByteReader, ReadUpToKeepsWhatIsThereAndZerosTheRest) {
    const uint8_t bytes[] = {0x11, 0x22, 0x33};
    ByteReader in(bytes, sizeof bytes);
    uint8_t out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(in.ReadUpTo(out, 5), 3u);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 5)), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0, 0}));
    EXPECT_FALSE(in.Ok());

    ByteReader whole(bytes, sizeof bytes);
    uint8_t two[2] = {};
    EXPECT_EQ(whole.ReadUpTo(two, 2), 2u);
    EXPECT_TRUE(whole.Ok());
    EXPECT_EQ(whole.Remaining(), 1u);
}

TEST(ByteOrder, LoadsAndStoresAreLittleEndian) {
    // -10.0f is 0xC1200000.
    const uint8_t minusTen[4] = {0x00, 0x00, 0x20, 0xC1};
    EXPECT_EQ(LoadF32LE(minusTen), -10.0f);
    EXPECT_EQ(LoadU32LE(minusTen), 0xC1200000u);
    EXPECT_EQ(LoadU16LE(minusTen + 2), 0xC120u);

    uint8_t out[4] = {};
    StoreU32LE(out, 0x01020304u);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{4, 3, 2, 1}));
    StoreF32LE(out, -10.0f);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>(minusTen, minusTen + 4)));

    std::string written;
    ByteWriter w(written);
    w.F32(-10.0f);
    w.U16(0xC120);
    EXPECT_EQ(written, std::string("\x00\x00\x20\xC1\x20\xC1", 6));
}

}  // namespace
