// One conversion from an open source stream to a destination that it
// creates, the way in to a conversion for the command (run.cpp) and the
// JavaScript API (wasm/api_entry.cpp, which also encodes the effect once
// more for its own bytes). It prints nothing: the outcome says
// what happened, and conversion_message (messages.h) gives the text that the
// command prints for it.
#ifndef KELPWYN_CONVERTER_CONVERSION_H
#define KELPWYN_CONVERTER_CONVERSION_H

#include <stdio.h>

#include "converter/instrument.h"
#include "converter/output_writer.h"

enum class ConversionStatus {
    Converted,
    SourceUnreadable,  // cannot be opened, or reading it failed
    NotAnInstrument,
    DestinationUnwritable,  // cannot be created, or did not take every byte
    BadNote,
    BadWaveform,
    TooLong,
    Count,  // not a status: how many there are
};
constexpr unsigned kConversionStatusCount = static_cast<unsigned>(ConversionStatus::Count);

struct ConversionOutcome {
    ConversionStatus status;
    bool destination_created;
    int refused_row;  // the wave-table row of BadNote or BadWaveform, else -1
    int limit_row;    // the encoder's limit_row (effect_encoder.h), else -1
};

// Creates the destination, in binary mode for the binary form and in text
// mode otherwise; returns null when it cannot.
struct DestinationMaker {
    FILE* (*create)(const void* context, bool binary);
    const void* context;
};

// Reads the instrument from source into `instrument`, then closes source
// (before the destination exists, so that one file may be both), creates
// the destination only for a recognised instrument, renders the effect into
// it as `options` ask and closes it. `instrument` stays filled for the
// caller.
ConversionOutcome convert_source(FILE* source, Instrument& instrument,
                                 const DestinationMaker& destination,
                                 const ConversionOptions& options);

// Flushes and closes a destination; true when everything written to it
// reached it, false after any write error, even one that later writes got
// past.
bool close_destination(FILE* stream);

#endif
