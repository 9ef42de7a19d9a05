// Renders the effect stream byte by byte in one of the three output forms.
#ifndef KELPWYN_CONVERTER_OUTPUT_WRITER_H
#define KELPWYN_CONVERTER_OUTPUT_WRITER_H

#include <stdio.h>

enum class OutputForm { Binary, AssemblerSource, HexList };

// The directive that opens each line of the assembler form: dc.b (the
// default), !byte or .byte. The text forms' layout is the same for all.
enum class ByteDirective {
    DcB,
    BangByte,
    DotByte,
    Count,  // not a directive: how many there are
};

// Values on one text line before the line is broken.
constexpr int kValuesPerLine = 16;

struct OutputWriter {
    FILE* stream;  // not owned: the run sequence closes it
    OutputForm form;
    ByteDirective directive;  // used by the assembler form only
    int line_count;           // values already on the current text line, 0 to 16
};

OutputWriter make_output_writer(FILE* stream, OutputForm form,
                                ByteDirective directive = ByteDirective::DcB);

// Writes one byte (0 to 255) at once. Nothing is written before the first
// byte or after the last: a stream needs no opening or closing step.
void emit_byte(OutputWriter& writer, unsigned value);

#endif
