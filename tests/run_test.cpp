#include "converter/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "tests/test_files.h"

namespace {

#ifdef __GLIBC__

// A destination whose first `failures` writes fail with EIO and whose later
// ones all succeed, as a device with a passing fault does.
struct FlakyDestination {
    int failures;
    Bytes written;
};

ssize_t write_flaky(void* cookie, const char* buffer, size_t size) {
    auto& destination = *static_cast<FlakyDestination*>(cookie);
    if (destination.failures > 0) {
        --destination.failures;
        errno = EIO;
        return -1;
    }
    destination.written.append(buffer, size);
    return static_cast<ssize_t>(size);
}

// Renders a 125-byte effect as assembler source, about 500 characters, through
// a 64-byte buffer, so that the writer's output reaches the device in pieces.
bool convert_to_flaky(FlakyDestination& destination) {
    cookie_io_functions_t functions = {};
    functions.write = write_flaky;
    std::FILE* stream = fopencookie(&destination, "w", functions);
    static char buffer[64];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    LaterRevisionFile file;
    file.params = Bytes("\x01\x02", 2);
    file.wave = steady_rows(120, 0x41, 0xA0);
    OutputWriter writer = make_output_writer(stream, OutputForm::AssemblerSource);
    EXPECT_EQ(encode_effect(instrument_from(layout(file)), writer), EncodeResult::Ok);
    return close_destination(stream);
}

// Only the first write fails: the flush at the close goes through, and the
// destination holds the tail alone. That must not pass for a good conversion.
TEST(RunTest, WriteErrorThatClearsBeforeTheCloseIsAFailure) {
    FlakyDestination flaky{1, {}};
    EXPECT_FALSE(convert_to_flaky(flaky));
    EXPECT_FALSE(flaky.written.empty()) << "the later writes went through";

    FlakyDestination sound{0, {}};
    EXPECT_TRUE(convert_to_flaky(sound));
    // Seven full lines of 77 characters, and 13 values on the last one.
    EXPECT_EQ(sound.written.size(), 7 * 77 + 13 + 13 * 4 - 1u);
}

#endif

}  // namespace
