/*
 * Encodes instruments built in memory and compares the result code and the bytes written, on
 * failure as well as on success. The parameterised cases fix how single rows are judged and
 * written, each starting from the same three header bytes. The tests after them cover the whole
 * worked example, the 255-byte limit and the nibble swap behind the first header byte.
 */
#include "converter/effect_encoder.h"

#include <gtest/gtest.h>

#include "tests/test_files.h"

namespace {

Instrument instrument_with(unsigned char pulse_byte, unsigned char param0, unsigned char param1,
                           const Rows& wave) {
    // Zeroed first, so rows that wave leaves out hold note 0, which is refused: a short list
    // without an end row fails just after its last row. Rows past kTableRows are dropped.
    Instrument instrument{};
    instrument.recognised = true;
    instrument.pulse_byte = pulse_byte;
    instrument.params[0] = param0;
    instrument.params[1] = param1;
    for (std::size_t i = 0; i < wave.size() && i < static_cast<std::size_t>(kTableRows); ++i) {
        instrument.wave[i] = wave[i];
    }
    return instrument;
}

struct EncodeCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    Rows wave;
    EncodeResult result;
    Bytes after_header;  // what follows the header bytes 08 01 02
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EmitsStepsAndStopsAtTheFirstBadRow) {
    const EncodeCase& c = GetParam();
    const Encoded got = encode(instrument_with(0x80, 0x01, 0x02, c.wave));
    EXPECT_EQ(got.result, c.result);
    // The header is written before any row is judged, so its bytes are there even when row 0
    // fails. 08 is the pulse byte 0x80 with its nibbles swapped.
    EXPECT_EQ(got.bytes, Bytes("\x08\x01\x02", 3) + c.after_header);
}

// Left is the waveform, right the note. A row writes its note, then its waveform if that differs
// from the row before: 11/92 after 21/91 gives 92 11, and the next 11/93 gives 93 alone. The first
// waveform is written even when it is 0. Left 0xFF ends the table before the note is judged, so
// the 0x55 beside it is not refused as too low.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodeTest,
    testing::Values(
        EncodeCase{"EndRowFirst", {{0xFF, 0x55}}, EncodeResult::Ok, Bytes("\0", 1)},
        EncodeCase{"LeftZeroFirstWritesWaveformZero",
                   {{0x00, 0x90}, kEndRow},
                   EncodeResult::Ok,
                   Bytes("\x90\x00\x00", 3)},
        EncodeCase{"WaveformThatComesBackIsWrittenAgain",
                   {{0x11, 0x90}, {0x21, 0x91}, {0x11, 0x92}, {0x11, 0x93}, kEndRow},
                   EncodeResult::Ok,
                   Bytes("\x90\x11\x91\x21\x92\x11\x93\x00", 8)},
        EncodeCase{"LowestNotePasses",
                   {{0x41, 0x8C}, kEndRow},
                   EncodeResult::Ok,
                   Bytes("\x8C\x41\x00", 3)},
        EncodeCase{"NoteBelowRangeFails",
                   {{0x41, 0xA0}, {0x41, 0x8B}, kEndRow},
                   EncodeResult::BadNote,
                   Bytes("\xA0\x41", 2)},
        EncodeCase{"HighestWaveformPasses",
                   {{0x81, 0xFF}, kEndRow},
                   EncodeResult::Ok,
                   Bytes("\xFF\x81\x00", 3)},
        EncodeCase{"WaveformAboveRangeFails",
                   {{0x41, 0xA0}, {0x82, 0xA0}, kEndRow},
                   EncodeResult::BadWaveform,
                   Bytes("\xA0\x41", 2)},
        EncodeCase{"NoteCheckedBeforeWaveform", {{0x82, 0x8B}}, EncodeResult::BadNote, Bytes()},
        EncodeCase{"AllZeroTableFailsAtRowZero", {}, EncodeResult::BadNote, Bytes()},
        EncodeCase{"EndRowHidesEverythingAfterIt",
                   {kEndRow, {0x82, 0x00}},
                   EncodeResult::Ok,
                   Bytes("\0", 1)}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(EffectEncoderTest, WorkedExample) {
    const Encoded got = encode(instrument_from(worked_example_file()));
    EXPECT_EQ(got.result, EncodeResult::Ok);
    EXPECT_EQ(got.bytes, Bytes("\x08\x09\x00\xDF\x81\xA0\x41\xA0\x00", 9));
}

// 3 header bytes, one note a row, one waveform byte, the end marker.
TEST(EffectEncoderTest, LimitIsTestedAfterTheLastByte) {
    const Encoded fits = encode(instrument_with(0, 1, 2, steady_rows(250, 0x41, 0xA0)));
    EXPECT_EQ(fits.result, EncodeResult::Ok);
    EXPECT_EQ(fits.bytes.size(), 255u);
    EXPECT_EQ(fits.bytes.back(), '\0');

    // One row more makes 3 + 251 + 1 + 1 = 256. Every byte, the end marker included, is written
    // before the length is refused.
    const Encoded over = encode(instrument_with(0, 1, 2, steady_rows(251, 0x41, 0xA0)));
    EXPECT_EQ(over.result, EncodeResult::TooLong);
    EXPECT_EQ(over.bytes.size(), 256u);
    EXPECT_EQ(over.bytes.back(), '\0');
}

TEST(EffectEncoderTest, TableWithoutEndRowIsTooLong) {
    const Rows rows(kTableRows, TablePair{0x41, 0xA0});
    const Encoded got = encode(instrument_with(0, 1, 2, rows));
    EXPECT_EQ(got.result, EncodeResult::TooLong);
    EXPECT_EQ(got.bytes.size(), 3u + 255u + 1u);
}

// A bad row is reported as such even when the stream is already too long.
TEST(EffectEncoderTest, BadRowPastTheLimitReportsTheRow) {
    // The good rows alone make 3 + 252 + 1 = 256 bytes, but the length is tested only after the
    // rows, so row 252 is still reached and refused. No end marker follows it.
    Rows rows(252, TablePair{0x41, 0xA0});
    rows.push_back({0x41, 0x20});
    const Encoded got = encode(instrument_with(0, 1, 2, rows));
    EXPECT_EQ(got.result, EncodeResult::BadNote);
    EXPECT_EQ(got.bytes.size(), 3u + 252u + 1u);
}

TEST(EffectEncoderTest, SwapNibbles) {
    EXPECT_EQ(swap_nibbles(0x80), 0x08u);
    EXPECT_EQ(swap_nibbles(0x3C), 0xC3u);
    EXPECT_EQ(swap_nibbles(0xFF), 0xFFu);
    EXPECT_EQ(swap_nibbles(0x00), 0x00u);
}

}  // namespace
