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

// Past the end every read gives 0, and a short block read leaves the rest
// of the buffer as it was: a cut-short file reads as zeros.
TEST(ByteioTest, MissingBytesReadAsZero) {
    std::FILE* stream = stream_holding("\xAB\x12\x34", 3);
    EXPECT_EQ(read_u8(stream), 0xABu);
    unsigned char block[4] = {};
    EXPECT_EQ(read_bytes(stream, block, sizeof block), 2u);
    const unsigned char expected[4] = {0x12, 0x34, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], expected[i]) << "byte " << i;
    EXPECT_EQ(read_u8(stream), 0u);
    EXPECT_EQ(read_u8(stream), 0u);
    std::fclose(stream);
}

TEST(ByteioTest, WriterStoresTheLowByte) {
    std::FILE* stream = std::tmpfile();
    EXPECT_EQ(write_u8(stream, 0x1FF), 1);
    EXPECT_EQ(write_u8(stream, -2), 1);
    std::rewind(stream);
    EXPECT_EQ(std::fgetc(stream), 0xFF);
    EXPECT_EQ(std::fgetc(stream), 0xFE);
    EXPECT_EQ(std::fgetc(stream), EOF);
    std::fclose(stream);
}

TEST(ByteioTest, WriterReportsFailure) {
    std::FILE* stream = std::fopen("/dev/null", "rb");  // open for reading only
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(write_u8(stream, 1), 0);
    std::fclose(stream);
}

}  // namespace
