#include "converter/output_writer.h"

#include "byteio/byteio.h"

namespace {

// Text goes out with putc, one character at a time: a printf-family call per
// value costs more than the rest of the conversion, and fputs or fwrite of a
// two-character string costs about three putc calls.
void put_hex(std::FILE* stream, unsigned value, const char* digits) {
    std::putc(digits[value >> 4], stream);
    std::putc(digits[value & 0x0Fu], stream);
}

// Every full line ends right after its 16th value; a short last line has no
// line end.
void emit_assembler(OutputWriter& writer, unsigned value) {
    if (writer.line_count == 0) {
        std::fputs("        dc.b ", writer.stream);
    } else {
        std::putc(',', writer.stream);
    }
    std::putc('$', writer.stream);
    put_hex(writer.stream, value, "0123456789ABCDEF");
    if (++writer.line_count == kValuesPerLine) {
        writer.line_count = 0;
        std::putc('\n', writer.stream);
    }
}

// The line break comes with the separator before a 17th value, so every line
// but the last ends in a comma and nothing follows the last value.
void emit_hex_list(OutputWriter& writer, unsigned value) {
    if (writer.line_count != 0) {
        std::putc(',', writer.stream);
    }
    if (writer.line_count == kValuesPerLine) {
        std::putc('\n', writer.stream);
        writer.line_count = 0;
    }
    ++writer.line_count;
    std::putc('0', writer.stream);
    std::putc('x', writer.stream);
    put_hex(writer.stream, value, "0123456789abcdef");
}

}  // namespace

OutputWriter make_output_writer(std::FILE* stream, OutputForm form) {
    return OutputWriter{stream, form, 0};
}

void emit_byte(OutputWriter& writer, unsigned value) {
    value &= 0xFFu;
    switch (writer.form) {
        case OutputForm::Binary:
            write_u8(writer.stream, static_cast<int>(value));
            break;
        case OutputForm::AssemblerSource:
            emit_assembler(writer, value);
            break;
        case OutputForm::HexList:
            emit_hex_list(writer, value);
            break;
    }
}
