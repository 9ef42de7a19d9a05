#include "converter/output_writer.h"

#include "byteio/byteio.h"
#include "byteio/char_io.h"
#include "converter/output_form.h"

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
// the directive and one space.
const char* const kLineStarts[] = {"        dc.b ", "        !byte ", "        .byte "};
static_assert(sizeof kLineStarts / sizeof kLineStarts[0] ==
                  static_cast<unsigned>(ByteDirective::Count),
              "one line start for each ByteDirective");

constexpr int text_length(const char* text) {
    int length = 0;
    while (text != nullptr && text[length] != '\0') {
        ++length;
    }
    return length;
}

// A piece of a row's layout, of kLength characters, a character at a time:
// the row is a constant of each emitter's instance, so these calls come out
// as a text form's own writer would make them, with no loop.
template <int kLength>
void put_text(const char* text, FILE* stream) {
    if constexpr (kLength > 0) {
        put_char(text[0], stream);
        put_text<kLength - 1>(text + 1, stream);
    }
}

// A text form's line start: the row's own, or the syntax's where the row
// has none.
template <int kRow>
void put_line_start(const OutputWriter& writer) {
    constexpr const char* kStart = kOutputForms[kRow].layout.line_start;
    if constexpr (kStart == nullptr) {
        fputs(writer.line_start, writer.stream);
    } else {
        put_text<text_length(kStart)>(kStart, writer.stream);
    }
}

// The one text emitter, made for each text form's row: the row's layout is
// known where it is compiled, so each form costs what a writer of its own
// would.
template <int kRow>
void emit_text(OutputWriter& writer, unsigned value) {
    constexpr TextLayout layout = kOutputForms[kRow].layout;
    constexpr int kSeparator = text_length(layout.separator);
    constexpr int kPrefix = text_length(layout.prefix);
    static_assert(kOutputForms[kRow].text, "a text form's row");
    value &= 0xFFu;
    FILE* const stream = writer.stream;
    const unsigned char* const digits = layout.upper_digits ? kUpperDigits : kLowerDigits;
    const int high = digits[value >> 4];
    const int low = digits[value & 0x0Fu];
    const int count = writer.line_count;
    if constexpr (layout.line_break == LineBreak::AfterLastValue) {
        const bool line_full = count + 1 == layout.values_per_line;
        writer.line_count = line_full ? 0 : count + 1;
        if (count == 0) {
            put_line_start<kRow>(writer);
        } else {
            put_text<kSeparator>(layout.separator, stream);
        }
        put_text<kPrefix>(layout.prefix, stream);
        put_char(high, stream);
        put_char(low, stream);
        if (line_full) {
            put_char('\n', stream);
        }
    } else {
        writer.line_count = count == layout.values_per_line ? 1 : count + 1;
        if (count != 0) {
            put_text<kSeparator>(layout.separator, stream);
            if (count == layout.values_per_line) {
                put_char('\n', stream);
            }
        }
        if constexpr (layout.line_start == nullptr || text_length(layout.line_start) > 0) {
            if (count == 0 || count == layout.values_per_line) {
                put_line_start<kRow>(writer);
            }
        }
        put_text<kPrefix>(layout.prefix, stream);
        put_char(high, stream);
        put_char(low, stream);
    }
}

void emit_binary(OutputWriter& writer, unsigned value) {
    write_u8(writer.stream, static_cast<int>(value & 0xFFu));
}

void emit_nothing(OutputWriter& /*writer*/, unsigned /*value*/) {}

using Emitter = void (*)(OutputWriter&, unsigned);

// A row's emitter: the text emitter made for it, or the binary one.
template <int kRow>
constexpr Emitter emitter() {
    if constexpr (kOutputForms[kRow].text) {
        return emit_text<kRow>;
    } else {
        return emit_binary;
    }
}

// Each form's emitter, by OutputForm: one for each row of the table.
constexpr Emitter kEmitters[] = {emitter<0>(), emitter<1>(), emitter<2>()};
static_assert(sizeof kEmitters / sizeof kEmitters[0] == kOutputFormCount,
              "an emitter for each row of kOutputForms");

}  // namespace

OutputWriter make_output_writer(FILE* stream, const ConversionOptions& options) {
    const char* line_start = "";
    if (options.form != OutputForm::Count) {
        line_start = output_form_info(options.form).layout.line_start;
        if (line_start == nullptr) {
            line_start = kLineStarts[static_cast<int>(options.directive)];
        }
    }
    Emitter emit = emit_nothing;
    if (options.form != OutputForm::Count) {
        emit = kEmitters[static_cast<int>(options.form)];
    }
    return OutputWriter{stream, options, 0, line_start == nullptr ? "" : line_start, emit};
}

void emit_byte(OutputWriter& writer, unsigned value) {
    writer.emit(writer, value);
}

void finish_output(OutputWriter& writer) {
    if (writer.options.form != OutputForm::Count && output_form_info(writer.options.form).text) {
        fputs(output_form_info(writer.options.form).layout.closing, writer.stream);
    }
}
