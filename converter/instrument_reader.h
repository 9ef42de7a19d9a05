#ifndef KELPWYN_CONVERTER_INSTRUMENT_READER_H
#define KELPWYN_CONVERTER_INSTRUMENT_READER_H

#include <stdio.h>

#include "converter/instrument.h"

// Fills `instrument` from a stream positioned at the start of an instrument
// file. The caller learns whether the magic matched from `recognised`; the
// stream is neither opened nor closed here. Reads past the end of the file
// yield zero bytes and are not reported.
void read_instrument(FILE* stream, Instrument& instrument);

#endif
