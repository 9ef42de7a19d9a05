#include "converter/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace {

struct Maker {
    int calls = 0;
    bool binary = false;
    bool fail = false;
};

FILE* create_scratch(const void* context, bool binary) {
    auto& maker = *static_cast<Maker*>(const_cast<void*>(context));
    ++maker.calls;
    maker.binary = binary;
    return maker.fail ? nullptr : std::tmpfile();
}

ConversionOutcome convert_bytes(const Bytes& file, Maker& maker, OutputForm form) {
    std::FILE* source = std::tmpfile();
    std::fwrite(file.data(), 1, file.size(), source);
    std::rewind(source);
    Instrument instrument;
    return convert_source(source, instrument, DestinationMaker{create_scratch, &maker}, {form});
}

Bytes wave_file(const Rows& wave) {
    LaterRevisionFile file;
    file.wave = wave;
    return layout(file);
}

// Steady rows, then one that changes the waveform (a step of two bytes, its
// note and its waveform), then the end row.
Rows rows_with_a_last_change(int steady) {
    Rows rows = steady_rows(steady, 0x41, 0x90);
    rows.back() = {0x21, 0x90};
    rows.push_back(kEndRow);
    return rows;
}

// The status, whether a destination was made, the row that stopped the
// encoding and the first row that left no room for the end marker, which
// the JavaScript API reports.
TEST(ConversionTest, OutcomeNamesTheRefusedRowAndTheLimit) {
    Rows past_limit_then_bad(252, TablePair{0x41, 0xA0});
    past_limit_then_bad.push_back({0x41, 0x20});
    const struct {
        const char* name;
        Bytes file;
        ConversionStatus status;
        int calls;
        int refused_row;
        int limit_row;
    } cases[] = {
        {"worked example", worked_example_file(), ConversionStatus::Converted, 1, -1, -1},
        {"not an instrument", Bytes("RIFF...."), ConversionStatus::NotAnInstrument, 0, -1, -1},
        {"no wave rows", wave_file({}), ConversionStatus::BadNote, 1, 0, -1},
        {"bad note in row 2", wave_file({{0x41, 0xA0}, {0x41, 0xA0}, {0x41, 0x20}, kEndRow}),
         ConversionStatus::BadNote, 1, 2, -1},
        {"bad waveform in row 1", wave_file({{0x41, 0xA0}, {0x90, 0xA0}, kEndRow}),
         ConversionStatus::BadWaveform, 1, 1, -1},
        {"note before waveform", wave_file({{0x90, 0x20}, kEndRow}), ConversionStatus::BadNote, 1,
         0, -1},
        {"bad row after the end row", wave_file({{0x41, 0xA0}, kEndRow, {0x90, 0x20}}),
         ConversionStatus::Converted, 1, -1, -1},
        // 3 header bytes, a waveform byte and a note a row: 254 bytes after
        // row 249, room for the end marker.
        {"255 bytes", wave_file(steady_rows(250, 0x41, 0x90)), ConversionStatus::Converted, 1, -1,
         -1},
        {"256 bytes", wave_file(steady_rows(251, 0x41, 0x90)), ConversionStatus::TooLong, 1, -1,
         250},
        {"a last step of two bytes", wave_file(rows_with_a_last_change(250)),
         ConversionStatus::TooLong, 1, -1, 250},
        {"a step of two bytes to 255", wave_file(rows_with_a_last_change(249)),
         ConversionStatus::TooLong, 1, -1, 249},
        {"a bad row past the limit", wave_file(past_limit_then_bad), ConversionStatus::BadNote, 1,
         252, 250},
    };
    for (const auto& c : cases) {
        Maker maker;
        const ConversionOutcome outcome = convert_bytes(c.file, maker, OutputForm::Binary);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(maker.calls, c.calls) << c.name;
        EXPECT_EQ(outcome.destination_created, c.calls == 1) << c.name;
        EXPECT_EQ(outcome.refused_row, c.refused_row) << c.name;
        EXPECT_EQ(outcome.limit_row, c.limit_row) << c.name;
    }
}

TEST(ConversionTest, DestinationModeAndFailure) {
    Maker text;
    EXPECT_EQ(convert_bytes(worked_example_file(), text, OutputForm::HexList).status,
              ConversionStatus::Converted);
    EXPECT_FALSE(text.binary);
    Maker binary;
    convert_bytes(worked_example_file(), binary, OutputForm::Binary);
    EXPECT_TRUE(binary.binary);
    Maker failing;
    failing.fail = true;
    const ConversionOutcome outcome =
        convert_bytes(worked_example_file(), failing, OutputForm::AssemblerSource);
    EXPECT_EQ(outcome.status, ConversionStatus::DestinationUnwritable);
    EXPECT_FALSE(outcome.destination_created);
}

#ifdef __GLIBC__

// A destination whose first `failures` writes fail with EIO and whose later
// ones all succeed, as a device with a passing fault does; with
// `close_fails`, its close fails after a good flush, as a network file
// system reports a write error there.
struct FlakyDestination {
    int failures;
    Bytes written;
    bool close_fails = false;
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

int close_flaky(void* cookie) {
    if (static_cast<FlakyDestination*>(cookie)->close_fails) {
        errno = EIO;
        return -1;
    }
    return 0;
}

// Renders a 125-byte effect as assembler source, about 500 characters, through
// a 64-byte buffer, so that the writer's output reaches the device in pieces.
bool convert_to_flaky(FlakyDestination& destination) {
    cookie_io_functions_t functions = {};
    functions.write = write_flaky;
    functions.close = close_flaky;
    std::FILE* stream = fopencookie(&destination, "w", functions);
    static char buffer[64];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    LaterRevisionFile file;
    file.params = Bytes("\x01\x02", 2);
    file.wave = steady_rows(120, 0x41, 0xA0);
    OutputWriter writer = make_output_writer(stream, {OutputForm::AssemblerSource});
    EXPECT_EQ(encode_effect(instrument_from(layout(file)), writer), EncodeResult::Ok);
    return close_destination(stream);
}

// Only the first write fails: the flush at the close goes through, and the
// destination holds the tail alone. That must not pass for a good conversion.
TEST(ConversionTest, WriteErrorThatClearsBeforeTheCloseIsAFailure) {
    FlakyDestination flaky{1, {}};
    EXPECT_FALSE(convert_to_flaky(flaky));
    EXPECT_FALSE(flaky.written.empty()) << "the later writes went through";

    FlakyDestination sound{0, {}};
    EXPECT_TRUE(convert_to_flaky(sound));
    // Seven full lines of 77 characters, and 13 values on the last one.
    EXPECT_EQ(sound.written.size(), 7 * 77 + 13 + 13 * 4 - 1u);
}

// Every byte went out, and then the close failed: that is a failure too.
TEST(ConversionTest, CloseThatFailsAfterAGoodFlushIsAFailure) {
    FlakyDestination closing{0, {}, true};
    EXPECT_FALSE(convert_to_flaky(closing));
    EXPECT_EQ(closing.written.size(), 7 * 77 + 13 + 13 * 4 - 1u) << "every byte was written";
}

// What happened to the streams of one conversion, in order: "source
// closed", "destination made", "destination closed".
struct StreamLog {
    Bytes source;  // what the source holds
    size_t read_at = 0;
    bool source_read_fails = false;
    bool destination_writes_fail = false;
    std::vector<std::string> events;
};

ssize_t read_logged(void* cookie, char* buffer, size_t size) {
    auto& log = *static_cast<StreamLog*>(cookie);
    if (log.source_read_fails) {
        errno = EIO;
        return -1;
    }
    const size_t count = std::min(size, log.source.size() - log.read_at);
    log.source.copy(buffer, count, log.read_at);
    log.read_at += count;
    return static_cast<ssize_t>(count);
}

ssize_t write_logged(void* cookie, const char* /*buffer*/, size_t size) {
    if (static_cast<StreamLog*>(cookie)->destination_writes_fail) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int close_source(void* cookie) {
    static_cast<StreamLog*>(cookie)->events.emplace_back("source closed");
    return 0;
}

int close_logged_destination(void* cookie) {
    static_cast<StreamLog*>(cookie)->events.emplace_back("destination closed");
    return 0;
}

FILE* create_logged(const void* context, bool /*binary*/) {
    auto* log = static_cast<StreamLog*>(const_cast<void*>(context));
    log->events.emplace_back("destination made");
    cookie_io_functions_t functions = {};
    functions.write = write_logged;
    functions.close = close_logged_destination;
    return fopencookie(log, "w", functions);
}

// Every outcome closes each stream that it opened exactly once, the source
// before the destination is made: a stream left open would leak in the
// JavaScript API, which converts many times over in one process.
TEST(ConversionTest, EachStreamIsClosedOnceOnEveryOutcome) {
    const std::vector<std::string> source_only = {"source closed"};
    const std::vector<std::string> both = {"source closed", "destination made",
                                           "destination closed"};
    const struct {
        const char* name;
        Bytes file;
        bool read_fails;
        bool writes_fail;
        ConversionStatus status;
        const std::vector<std::string>& events;
    } cases[] = {
        {"converted", worked_example_file(), false, false, ConversionStatus::Converted, both},
        {"unreadable", worked_example_file(), true, false, ConversionStatus::SourceUnreadable,
         source_only},
        {"not an instrument", Bytes("RIFF...."), false, false, ConversionStatus::NotAnInstrument,
         source_only},
        {"bad note", wave_file({{0x41, 0x20}, kEndRow}), false, false, ConversionStatus::BadNote,
         both},
        {"bad waveform", wave_file({{0x90, 0xA0}, kEndRow}), false, false,
         ConversionStatus::BadWaveform, both},
        {"too long", wave_file(steady_rows(251, 0x41, 0x90)), false, false,
         ConversionStatus::TooLong, both},
        {"writes fail", worked_example_file(), false, true, ConversionStatus::DestinationUnwritable,
         both},
    };
    for (const auto& c : cases) {
        StreamLog log;
        log.source = c.file;
        log.source_read_fails = c.read_fails;
        log.destination_writes_fail = c.writes_fail;
        cookie_io_functions_t functions = {};
        functions.read = read_logged;
        functions.close = close_source;
        std::FILE* source = fopencookie(&log, "r", functions);
        Instrument instrument;
        const ConversionOutcome outcome =
            convert_source(source, instrument, DestinationMaker{create_logged, &log}, {});
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(log.events, c.events) << c.name;
    }
}

#endif

}  // namespace
