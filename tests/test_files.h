// Fixture builders and stream helpers shared by the unit tests.
#ifndef KELPWYN_TESTS_TEST_FILES_H
#define KELPWYN_TESTS_TEST_FILES_H

#include <cstdio>
#include <string>
#include <vector>

#include "converter/effect_encoder.h"
#include "converter/instrument.h"
#include "converter/instrument_reader.h"
#include "converter/output_writer.h"

using Bytes = std::string;
using Rows = std::vector<TablePair>;

// The magic of the first revision of kRevisions with this layout.
Bytes magic_of(Layout layout);

// Magics that no revision of kRevisions takes: each revision's with one
// byte changed, lower case, and one byte short of a magic.
std::vector<Bytes> unknown_magics();

// A file of the columns layout: 9 parameter bytes, a 16-byte name, then the
// wave, pulse and filter tables, each as a row count, its left column and its
// right column. Nine parameter bytes are always written, padded with zeros.
struct LaterRevisionFile {
    Bytes magic = magic_of(Layout::Columns);
    Bytes params;
    Rows wave;
    Rows pulse;
    Rows filter;
};
Bytes layout(const LaterRevisionFile& file);

// A file of the interleaved layout: two parameter bytes, the pulse source byte, four unused
// bytes, the wave block's length in bytes, a 16-byte name and the block.
Bytes revision_1_file(unsigned char param0, unsigned char param1, unsigned char pulse_source,
                      const Bytes& wave_block);

// Wave rows converting to the same note under one waveform, then an end row.
Rows steady_rows(int count, unsigned char waveform, unsigned char note);
extern const TablePair kEndRow;

// The worked example: params 09 00, pulse row (88, 00), four wave rows; it
// encodes to 08 09 00 DF 81 A0 41 A0 00.
Bytes worked_example_file();

Instrument instrument_from(const Bytes& file_bytes);

struct Encoded {
    EncodeResult result;
    Bytes bytes;  // the binary form of everything emitted
};
Encoded encode(const Instrument& instrument);

// What write puts into a stream, as text.
Bytes written_by(void (*write)(std::FILE*));

// Renders the values through emit_byte in the given form.
Bytes render(OutputForm form, const Bytes& values, ByteDirective directive = ByteDirective::DcB);

#endif
