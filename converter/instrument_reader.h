#ifndef KELPWYN_CONVERTER_INSTRUMENT_READER_H
#define KELPWYN_CONVERTER_INSTRUMENT_READER_H

#include <stddef.h>
#include <stdio.h>

#include "converter/instrument.h"

constexpr int kMagicLength = 4;

// How a revision's file lays out what follows its magic.
enum class Layout {
    // Two parameter bytes, the pulse source byte, kUnusedBytes unused bytes,
    // the wave block's length in bytes, the name, then the block: the wave
    // rows interleaved, left byte first.
    Interleaved,
    // kParamCount parameter bytes, the name, then the wave, pulse and filter
    // tables, each a row count, all its left bytes, then all its right bytes.
    Columns,
};
constexpr int kUnusedBytes = 4;

struct Revision {
    char magic[kMagicLength + 1];  // no magic holds a zero byte
    Layout layout;
};

// Every revision that the reader takes, revision 1 first: the one list of
// them, which the API, the fuzz target, the page and the documents follow.
constexpr Revision kRevisions[] = {
    {"BRW!", Layout::Interleaved},  // revision 1
    {"BRW2", Layout::Columns},      // revision 2
    {"BRW3", Layout::Columns},      // revision 3
    {"BRW4", Layout::Columns},      // revision 4
};
constexpr int kRevisionCount = sizeof kRevisions / sizeof kRevisions[0];

// The longest file of a layout that the reader reads, in bytes: the magic
// and every field at its largest. Bytes after it change nothing.
constexpr size_t longest_file(Layout layout) {
    return layout == Layout::Interleaved
               ? kMagicLength + 3 + kUnusedBytes + 1 + kNameLength + kTableRows
               : kMagicLength + kParamCount + kNameLength + 3 * (1 + 2 * kTableRows);
}

// The most of a source that the reader ever reads: the longest file of any
// revision. The API, the fuzz target and the page read no more.
constexpr size_t source_capacity() {
    size_t most = 0;
    for (const Revision& revision : kRevisions) {
        most = longest_file(revision.layout) > most ? longest_file(revision.layout) : most;
    }
    return most;
}
constexpr size_t kSourceCapacity = source_capacity();

// Fills `instrument` from a stream positioned at the start of an instrument
// file. The caller learns whether the magic matched from `recognised`; the
// stream is neither opened nor closed here. Reads past the end of the file
// yield zero bytes and are not reported.
void read_instrument(FILE* stream, Instrument& instrument);

// What reading a whole source gave.
enum class SourceRead { Recognised, NotRecognised, ReadError };

// read_instrument, then the stream's error state. A read that failed (a
// failing disk, a dropped share, a folder) would otherwise pass for the end
// of a short file and hand zeros to the encoder, so it outranks whatever the
// magic said; a file that is merely short still reads as padded with zeros.
SourceRead read_source(FILE* stream, Instrument& instrument);

#endif
