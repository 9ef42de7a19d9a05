#ifndef KELPWYN_CONVERTER_INSTRUMENT_READER_H
#define KELPWYN_CONVERTER_INSTRUMENT_READER_H

#include <stdio.h>

#include "converter/instrument.h"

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
