#include "converter/output_writer.h"

#include "byteio/byteio.h"
#include "byteio/char_io.h"

namespace {

// Text goes out one character at a time with the unlocked putc: a
// printf-family call per value costs more than the rest of the conversion,
// and one fwrite of the value's whole text costs more than its characters'
// putc calls, with glibc and with musl alike. Both digits are looked up and
// line_count updated before the first call, so that little has to live
// across the calls.
const unsigned char kUpperDigits[] = "0123456789ABCDEF";
const unsigned char kLowerDigits[] = "0123456789abcdef";

// What starts a line of the assembler form, by ByteDirective: eight spaces,
// the directive, one space and the first value's dollar sign.
const char* const kLineStarts[] = {"        dc.b $", "        !byte $", "        .byte $"};
static_assert(sizeof kLineStarts / sizeof kLineStarts[0] ==
                  static_cast<unsigned>(ByteDirective::Count),
              "one line start for each ByteDirective");

// What each form writes after the stream's last byte, by OutputForm: none
// of these three needs anything.
const char* const kClosings[] = {"", "", ""};
static_assert(sizeof kClosings / sizeof kClosings[0] == static_cast<unsigned>(OutputForm::Count),
              "a closing text for each OutputForm");

// Every full line ends right after its 16th value; a short last line has no
// line end.
void emit_assembler(OutputWriter& writer, unsigned value) {
    FILE* const stream = writer.stream;
    const int high = kUpperDigits[value >> 4];
    const int low = kUpperDigits[value & 0x0Fu];
    const int count = writer.line_count;
    const bool line_full = count + 1 == kValuesPerLine;
    writer.line_count = line_full ? 0 : count + 1;
    if (count == 0) {
        fputs(kLineStarts[static_cast<int>(writer.options.directive)], stream);
    } else {
        put_char(',', stream);
        put_char('$', stream);
    }
    put_char(high, stream);
    put_char(low, stream);
    if (line_full) {
        put_char('\n', stream);
    }
}

// The line break comes with the separator before a 17th value, so every line
// but the last ends in a comma and nothing follows the last value.
void emit_hex_list(OutputWriter& writer, unsigned value) {
    FILE* const stream = writer.stream;
    const int high = kLowerDigits[value >> 4];
    const int low = kLowerDigits[value & 0x0Fu];
    const int count = writer.line_count;
    writer.line_count = count == kValuesPerLine ? 1 : count + 1;
    if (count != 0) {
        put_char(',', stream);
        if (count == kValuesPerLine) {
            put_char('\n', stream);
        }
    }
    put_char('0', stream);
    put_char('x', stream);
    put_char(high, stream);
    put_char(low, stream);
}

}  // namespace

OutputWriter make_output_writer(FILE* stream, const ConversionOptions& options) {
    return OutputWriter{stream, options, 0};
}

void emit_byte(OutputWriter& writer, unsigned value) {
    value &= 0xFFu;
    switch (writer.options.form) {
        case OutputForm::Binary:
            write_u8(writer.stream, static_cast<int>(value));
            break;
        case OutputForm::AssemblerSource:
            emit_assembler(writer, value);
            break;
        case OutputForm::HexList:
            emit_hex_list(writer, value);
            break;
        case OutputForm::Count:
            break;
    }
}

void finish_output(OutputWriter& writer) {
    if (writer.options.form != OutputForm::Count) {
        fputs(kClosings[static_cast<int>(writer.options.form)], writer.stream);
    }
}
