#include "converter/left_out.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_files.h"

namespace {

// A wave table that converts: two notes, then the end row.
const Rows kWave = {{0x41, 0xA0}, {0x41, 0xA2}, kEndRow};
const Bytes kParams = Bytes("\x01\x02", 2);

Bytes later(const Bytes& magic, const Bytes& params, const Rows& wave, const Rows& pulse,
            const Rows& filter) {
    LaterRevisionFile file;
    file.magic = magic;
    file.params = params;
    file.wave = wave;
    file.pulse = pulse;
    file.filter = filter;
    return layout(file);
}

// Parameters 1 and 2 (the stream's) with parameter N set as well.
Bytes with_parameter(int number) {
    Bytes params = kParams + Bytes(7, '\0');
    params[static_cast<size_t>(number - 1)] = '\x30';
    return params;
}

constexpr unsigned parameter_bit(int number) {
    return 1u << number;
}

struct Case {
    std::string name;
    Bytes file;
    LeftOut expected;
};

bool operator==(const LeftOut& a, const LeftOut& b) {
    return a.pulse_rows == b.pulse_rows && a.filter_rows == b.filter_rows &&
           a.end_row == b.end_row && a.end_value == b.end_value &&
           a.rows_after_end == b.rows_after_end && a.parameters == b.parameters;
}

std::string shown(const LeftOut& l) {
    return "pulse " + std::to_string(l.pulse_rows) + ", filter " + std::to_string(l.filter_rows) +
           ", end row " + std::to_string(l.end_row) + " value " + std::to_string(l.end_value) +
           ", after end " + std::to_string(l.rows_after_end) + ", parameters " +
           std::to_string(l.parameters);
}

constexpr LeftOut kNothing = {0, 0, -1, 0, 0, 0};

TEST(LeftOutTest, EachFactAloneAndAllTogether) {
    const Rows one_pulse = {{0x08, 0x00}};
    const Rows three_pulse = {{0x08, 0x00}, {0x20, 0x10}, {0xFF, 0x00}};
    const Rows two_filter = {{0x90, 0xF1}, {0x00, 0x40}};
    const Rows looping = {{0x41, 0xA0}, {0x41, 0xA2}, {0xFF, 0x01}};
    const Rows rows_after = {{0x41, 0xA0}, kEndRow, {0x41, 0xA4}, {0x11, 0xA6}};
    const Rows everything = {{0x41, 0xA0}, {0x41, 0xA2}, {0xFF, 0x01}, {0x41, 0xA4}, {0x11, 0xA6}};
    std::vector<Case> cases;
    for (const Revision& revision : kRevisions) {
        if (revision.layout != Layout::Columns) continue;
        const std::string m = revision.magic;
        cases.push_back({"nothing " + m, later(m, kParams, kWave, one_pulse, {}), kNothing});
        cases.push_back({"no pulse table " + m, later(m, kParams, kWave, {}, {}), kNothing});
        cases.push_back(
            {"pulse rows " + m, later(m, kParams, kWave, three_pulse, {}), {2, 0, -1, 0, 0, 0}});
        cases.push_back({"filter rows " + m,
                         later(m, kParams, kWave, one_pulse, two_filter),
                         {0, 2, -1, 0, 0, 0}});
        cases.push_back({"the end row's loop " + m,
                         later(m, kParams, looping, one_pulse, {}),
                         {0, 0, 2, 0x01, 0, 0}});
        cases.push_back({"rows after the end " + m,
                         later(m, kParams, rows_after, one_pulse, {}),
                         {0, 0, -1, 0, 2, 0}});
        cases.push_back({"parameter 3 " + m,
                         later(m, with_parameter(3), kWave, one_pulse, {}),
                         {0, 0, -1, 0, 0, parameter_bit(3)}});
        cases.push_back({"parameter 9 " + m,
                         later(m, with_parameter(9), kWave, one_pulse, {}),
                         {0, 0, -1, 0, 0, parameter_bit(9)}});
        cases.push_back({"everything " + m,
                         later(m, with_parameter(5), everything, three_pulse, two_filter),
                         {2, 2, 2, 0x01, 2, parameter_bit(5)}});
    }
    // Only the first end row counts; no end row leaves nothing after it.
    cases.push_back({"two end rows",
                     later(magic_of(Layout::Columns), kParams,
                           {{0x41, 0xA0}, {0xFF, 0x03}, {0xFF, 0x05}}, {}, {}),
                     {0, 0, 1, 0x03, 1, 0}});
    cases.push_back(
        {"no end row",
         later(magic_of(Layout::Columns), kParams, {{0x41, 0xA0}, {0x41, 0xA2}}, {}, {}),
         kNothing});
    // Revision 1 has no pulse or filter table, its pulse source byte and
    // unused bytes are no parameters, and its block counts bytes: 9 bytes
    // after a 1-row start and the end row are 2 rows and a half.
    const Bytes start_and_end = Bytes("\x41\xA0\xFF\x07", 4);
    cases.push_back({"revision 1, nothing",
                     revision_1_file(9, 0, 0xFF, Bytes("\x41\xA0\xFF\x00", 4)), kNothing});
    cases.push_back({"revision 1, the end row's loop",
                     revision_1_file(9, 0, 0x88, start_and_end),
                     {0, 0, 1, 0x07, 0, 0}});
    cases.push_back({"revision 1, rows after the end",
                     revision_1_file(9, 0, 0, start_and_end + Bytes("\x41\xA2\x41\xA4\x11", 5)),
                     {0, 0, 1, 0x07, 3, 0}});
    // An odd block whose half row is the end row: its right byte is absent.
    cases.push_back({"revision 1, a half end row",
                     revision_1_file(9, 0, 0, Bytes("\x41\xA0\xFF", 3)), kNothing});
    for (const Case& c : cases) {
        const Instrument instrument = instrument_from(c.file);
        ASSERT_TRUE(instrument.recognised) << c.name;
        const LeftOut got = find_left_out(instrument);
        EXPECT_TRUE(got == c.expected)
            << c.name << ": got " << shown(got) << ", expected " << shown(c.expected);
    }
}

// A failed conversion's instrument says what it holds all the same: the
// record is read, whatever the encoder does with it.
TEST(LeftOutTest, ReadsTheRecordOfARefusedInstrument) {
    const Rows refused = {{0x41, 0xA0}, {0x41, 0x20}, {0xFF, 0x02}, {0x41, 0xA4}};
    const Instrument instrument =
        instrument_from(later(magic_of(Layout::Columns), kParams, refused, {}, {}));
    EXPECT_EQ(encode(instrument).result, EncodeResult::BadNote);
    const LeftOut got = find_left_out(instrument);
    EXPECT_TRUE(got == (LeftOut{0, 0, 2, 0x02, 1, 0})) << shown(got);
}

}  // namespace
