#include "byteio/byteio.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::FILE* stream_holding(const char* bytes, std::size_t size) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes, 1, size, stream);
    std::rewind(stream);
    return stream;
}

struct ReadCase {
    const char* name;
    unsigned (*read)(std::FILE*);
    std::size_t bytes_available;
    unsigned expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTest : public testing::TestWithParam<ReadCase> {};

// Whole values in both byte orders, and values the stream can only partly
// supply: the missing bytes read as zero.
TEST_P(ReadTest, ReadsValueInItsByteOrder) {
    const ReadCase& c = GetParam();
    std::FILE* stream = stream_holding("\x12\x34\x56\xF8", c.bytes_available);
    EXPECT_EQ(c.read(stream), c.expected);
    std::fclose(stream);
}

INSTANTIATE_TEST_SUITE_P(
    AllReaders, ReadTest,
    testing::Values(ReadCase{"u8", read_u8, 4, 0x12}, ReadCase{"u8_at_end", read_u8, 0, 0},
                    ReadCase{"u16_le", read_u16_le, 4, 0x3412},
                    ReadCase{"u16_be", read_u16_be, 4, 0x1234},
                    ReadCase{"u32_le", read_u32_le, 4, 0xF8563412u},
                    ReadCase{"u32_be", read_u32_be, 4, 0x123456F8u},
                    ReadCase{"u16_le_one_byte_left", read_u16_le, 1, 0x0012},
                    ReadCase{"u32_be_three_bytes_left", read_u32_be, 3, 0x12345600u}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(ByteioTest, ReadAtEndKeepsYieldingZero) {
    std::FILE* stream = stream_holding("\xAB", 1);
    EXPECT_EQ(read_u8(stream), 0xABu);
    EXPECT_EQ(read_u8(stream), 0u);
    EXPECT_EQ(read_u32_le(stream), 0u);
    std::fclose(stream);
}

TEST(ByteioTest, WritersStoreLowBytesLeastSignificantFirst) {
    std::FILE* stream = std::tmpfile();
    EXPECT_EQ(write_u8(stream, 0x1FF), 1);
    EXPECT_EQ(write_u16_le(stream, 0x12345), 1);
    EXPECT_EQ(write_u32_le(stream, -2), 1);
    std::rewind(stream);
    unsigned char got[7] = {};
    ASSERT_EQ(std::fread(got, 1, sizeof got, stream), sizeof got);
    const unsigned char expected[7] = {0xFF, 0x45, 0x23, 0xFE, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], expected[i]) << "byte " << i;
    std::fclose(stream);
}

TEST(ByteioTest, WriterReportsZeroWholeValuesOnFailure) {
    std::FILE* stream = std::fopen("/dev/null", "rb");  // open for reading only
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(write_u8(stream, 1), 0);
    EXPECT_EQ(write_u16_le(stream, 1), 0);
    EXPECT_EQ(write_u32_le(stream, 1), 0);
    std::fclose(stream);
}

}  // namespace
