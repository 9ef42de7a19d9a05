/*
 * Checks the text and binary forms that the output writer gives to a run of bytes. Each test
 * passes its values to render, which sends them through emit_byte one at a time and returns what
 * reached the stream, so separators and line breaks are tested as they arise between single bytes.
 * The expected text comes from fixed strings, from printf, or from the default directive's output
 * with the line starts exchanged.
 */
#include "converter/output_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/test_files.h"

namespace {

// 0x00, 0x01, ... 0x(count-1) with the top bit set on every other value, so
// both digit cases show.
Bytes values(int count) {
    Bytes out;
    // Index 10 gives 0x0A and index 11 gives 0xAB, so leading zeros and letter digits both occur.
    for (int i = 0; i < count; ++i) out += static_cast<char>((i % 2 ? 0xA0 : 0x00) + i);
    return out;
}

const char kAssembler16[] =
    "        dc.b $00,$A1,$02,$A3,$04,$A5,$06,$A7,$08,$A9,$0A,$AB,$0C,$AD,$0E,$AF\n";
// No line end here, unlike the assembler line above: the hex list writes its comma and line break
// only when a seventeenth value follows, while the assembler form ends the line right after the
// sixteenth.
const char kHexList16[] =
    "0x00,0xa1,0x02,0xa3,0x04,0xa5,0x06,0xa7,0x08,0xa9,0x0a,0xab,0x0c,0xad,0x0e,0xaf";

struct RenderCase {
    const char* name;
    OutputForm form;
    int count;
    Bytes expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, BreaksLinesAfterSixteenValues) {
    const RenderCase& c = GetParam();
    EXPECT_EQ(render(c.form, values(c.count)), c.expected);
}

// The lambda turns each case's name into part of the test's name, so the names must be unique and
// hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, RenderTest,
    testing::Values(
        RenderCase{"NothingBeforeTheFirstByte", OutputForm::AssemblerSource, 0, ""},
        RenderCase{"AssemblerOne", OutputForm::AssemblerSource, 1, "        dc.b $00"},
        RenderCase{"AssemblerSixteen", OutputForm::AssemblerSource, 16, kAssembler16},
        RenderCase{"AssemblerSeventeen", OutputForm::AssemblerSource, 17,
                   Bytes(kAssembler16) + "        dc.b $10"},
        RenderCase{
            "AssemblerThirtyTwo", OutputForm::AssemblerSource, 32,
            Bytes(kAssembler16) +
                "        dc.b $10,$B1,$12,$B3,$14,$B5,$16,$B7,$18,$B9,$1A,$BB,$1C,$BD,$1E,$BF\n"},
        RenderCase{"HexListOne", OutputForm::HexList, 1, "0x00"},
        RenderCase{"HexListSixteen", OutputForm::HexList, 16, kHexList16},
        RenderCase{"HexListSeventeen", OutputForm::HexList, 17, Bytes(kHexList16) + ",\n0x10"},
        RenderCase{"BinaryUnchanged", OutputForm::Binary, 17, values(17)}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

TEST(OutputWriterTest, WorkedExampleInTextForms) {
    // The length is given because the stream holds zero bytes, at which a plain literal would be
    // cut.
    const Bytes stream("\x08\x09\x00\xDF\x81\xA0\x41\xA0\x00", 9);
    EXPECT_EQ(render(OutputForm::AssemblerSource, stream),
              "        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
    EXPECT_EQ(render(OutputForm::HexList, stream), "0x08,0x09,0x00,0xdf,0x81,0xa0,0x41,0xa0,0x00");
    EXPECT_EQ(render(OutputForm::Binary, stream), stream);
}

// Every value against printf's own rendering, sixteen to a line.
TEST(OutputWriterTest, EveryByteValueRendersAsTwoHexDigits) {
    Bytes all;
    Bytes assembler;
    Bytes hex_list;
    for (int v = 0; v < 256; ++v) {
        all += static_cast<char>(v);
        char text[32];
        // The first value of a line gets the directive, the others a comma, and the sixteenth also
        // the line end, so value 255 closes the last line.
        std::snprintf(text, sizeof text, "%s$%02X%s", v % 16 ? "," : "        dc.b ", v,
                      v % 16 == 15 ? "\n" : "");
        assembler += text;
        // The separator belongs to the value after it: none before 0, a comma and line break
        // before 16, 32 and so on, a plain comma otherwise. The list therefore ends without a line
        // break.
        std::snprintf(text, sizeof text, "%s0x%02x", v == 0 ? "" : v % 16 ? "," : ",\n", v);
        hex_list += text;
    }
    EXPECT_EQ(render(OutputForm::AssemblerSource, all), assembler);
    EXPECT_EQ(render(OutputForm::HexList, all), hex_list);
    EXPECT_EQ(render(OutputForm::Binary, all), all);
}

// Only the directive changes: the same values, commas and line ends.
TEST(OutputWriterTest, DirectiveStartsEveryAssemblerLine) {
    const struct {
        ByteDirective directive;
        const char* line_start;
    } cases[] = {{ByteDirective::DcB, "        dc.b "},
                 {ByteDirective::BangByte, "        !byte "},
                 {ByteDirective::DotByte, "        .byte "}};
    // 33 values make two full lines and a third with one value, so the directive has to appear
    // three times.
    const Bytes dc_b = render(OutputForm::AssemblerSource, values(33));
    for (const auto& c : cases) {
        Bytes expected = dc_b;
        // The search resumes behind each replacement. For DcB the new text equals the old, and
        // searching again from the same place would never end. The 13 is the length of the
        // searched text, eight spaces and five characters.
        for (size_t at = 0; (at = expected.find("        dc.b ", at)) != Bytes::npos;) {
            expected.replace(at, 13, c.line_start);
            at += std::strlen(c.line_start);
        }
        EXPECT_EQ(render(OutputForm::AssemblerSource, values(33), c.directive), expected)
            << c.line_start;
        // The other forms take no directive.
        EXPECT_EQ(render(OutputForm::HexList, values(33), c.directive),
                  render(OutputForm::HexList, values(33)));
        EXPECT_EQ(render(OutputForm::Binary, values(33), c.directive), values(33));
    }
}

}  // namespace
