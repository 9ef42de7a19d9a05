#include "converter/instrument_reader.h"

#include <string.h>

#include "byteio/byteio.h"

namespace {

// The revision that the magic names, from 1 (kRevisions' first row), or 0
// for none. The magic's positions that a short file does not supply stay
// zero, and no magic holds a zero byte, so such a file matches nothing.
int read_revision(FILE* stream) {
    char magic[kMagicLength] = {};
    read_bytes(stream, magic, kMagicLength);
    for (int i = 0; i < kRevisionCount; ++i) {
        if (memcmp(magic, kRevisions[i].magic, kMagicLength) == 0) {
            return i + 1;
        }
    }
    return 0;
}

constexpr bool no_zero_byte(const char* magic) {
    for (int i = 0; i < kMagicLength; ++i) {
        if (magic[i] == '\0') {
            return false;
        }
    }
    return true;
}
constexpr bool magics_hold_no_zero_byte() {
    for (const Revision& revision : kRevisions) {
        if (!no_zero_byte(revision.magic)) {
            return false;
        }
    }
    return true;
}
static_assert(magics_hold_no_zero_byte(), "a short file's zeros must match no magic");

// The interleaved layout: the wave table as one block of interleaved rows,
// with a length in bytes; an odd length fills only the left byte of its
// last row.
void read_interleaved(FILE* stream, Instrument& instrument) {
    instrument.params[0] = static_cast<unsigned char>(read_u8(stream));
    instrument.params[1] = static_cast<unsigned char>(read_u8(stream));
    instrument.pulse_byte = static_cast<unsigned char>(read_u8(stream) & 0xFEu);
    for (int i = 0; i < kUnusedBytes; ++i) {
        read_u8(stream);  // unused bytes
    }
    instrument.wave_length = static_cast<int>(read_u8(stream));
    read_bytes(stream, instrument.name, kNameLength);

    unsigned char block[kTableRows] = {};
    read_bytes(stream, block, static_cast<size_t>(instrument.wave_length));
    for (int i = 0; i < instrument.wave_length; ++i) {
        TablePair& row = instrument.wave[i / 2];
        if (i % 2 == 0) {
            row.left = block[i];
        } else {
            row.right = block[i];
        }
    }
}

// The columns layout stores each table column by column: a row count, all left
// bytes, then all right bytes. Each column is one block read into a zeroed
// buffer, so a column cut short by the end of the file reads as zeros, as
// read_u8 would give byte by byte, at a fraction of the cost per byte.
int read_table(FILE* stream, TablePair (&table)[kTableRows]) {
    const int rows = static_cast<int>(read_u8(stream));
    unsigned char left[kTableRows] = {};
    unsigned char right[kTableRows] = {};
    read_bytes(stream, left, static_cast<size_t>(rows));
    read_bytes(stream, right, static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        table[row].left = left[row];
        table[row].right = right[row];
    }
    return rows;
}

void read_columns(FILE* stream, Instrument& instrument) {
    for (unsigned char& param : instrument.params) {
        param = static_cast<unsigned char>(read_u8(stream));
    }
    read_bytes(stream, instrument.name, kNameLength);
    instrument.wave_length = read_table(stream, instrument.wave);
    instrument.pulse_rows = read_table(stream, instrument.pulse);
    instrument.filter_rows = read_table(stream, instrument.filter);

    // Low nibble of the left byte on top, high nibble of the right byte below.
    const TablePair first = instrument.pulse[0];
    instrument.pulse_byte =
        static_cast<unsigned char>(((first.left << 4u) | (first.right >> 4u)) & 0xFFu);
}

}  // namespace

void read_instrument(FILE* stream, Instrument& instrument) {
    // Rows the file does not supply must be zero rows: the encoder's note
    // check then stops at them.
    instrument = Instrument{};
    const int revision = read_revision(stream);
    if (revision == 0) {
        return;
    }
    switch (kRevisions[revision - 1].layout) {
        case Layout::Interleaved:
            read_interleaved(stream, instrument);
            break;
        case Layout::Columns:
            read_columns(stream, instrument);
            break;
    }
    instrument.revision = revision;
    instrument.recognised = true;
}

SourceRead read_source(FILE* stream, Instrument& instrument) {
    read_instrument(stream, instrument);
    if (ferror(stream) != 0) {
        return SourceRead::ReadError;
    }
    return instrument.recognised ? SourceRead::Recognised : SourceRead::NotRecognised;
}
