// Renders the effect stream byte by byte in one of the output forms.
#ifndef KELPWYN_CONVERTER_OUTPUT_WRITER_H
#define KELPWYN_CONVERTER_OUTPUT_WRITER_H

#include <stdio.h>

#include "converter/conversion_options.h"

struct OutputWriter {
    FILE* stream;  // not owned: convert_source, which created it, closes it
    ConversionOptions options;
    int line_count;          // values already on the current text line
    const char* line_start;  // what starts a line of a text form
    // The form's emitter, chosen once from its row: nothing is chosen again
    // for each byte.
    void (*emit)(OutputWriter& writer, unsigned value);
};

OutputWriter make_output_writer(FILE* stream, const ConversionOptions& options);

// Writes one byte (0 to 255) at once; a form's opening text goes out with
// its first byte.
void emit_byte(OutputWriter& writer, unsigned value);

// The closing step: writes the form's closing text after the last byte,
// once the whole stream is written. A stream that the encoder refused is
// left as it stopped, with no closing text.
void finish_output(OutputWriter& writer);

#endif
