#include "converter/conversion.h"

#include "converter/effect_encoder.h"
#include "converter/instrument_reader.h"
#include "converter/output_form.h"

namespace {

ConversionOutcome outcome(ConversionStatus status, bool destination_created) {
    return ConversionOutcome{status, destination_created, -1, -1};
}

}  // namespace

// The explicit flush comes first because some C runtimes (Windows' msvcrt)
// report success from fclose even when its own final flush failed. The
// error indicator counts too: a write that failed once leaves a hole in the
// destination however well the later ones went.
bool close_destination(FILE* stream) {
    const bool flushed = fflush(stream) == 0;
    const bool had_error = ferror(stream) != 0;
    return fclose(stream) == 0 && flushed && !had_error;
}

ConversionOutcome convert_source(FILE* source, Instrument& instrument,
                                 const DestinationMaker& destination,
                                 const ConversionOptions& options) {
    const SourceRead read = read_source(source, instrument);
    fclose(source);
    if (read == SourceRead::ReadError) {
        return outcome(ConversionStatus::SourceUnreadable, false);
    }
    if (read == SourceRead::NotRecognised) {
        return outcome(ConversionStatus::NotAnInstrument, false);
    }

    FILE* stream = destination.create(destination.context, !output_form_info(options.form).text);
    if (stream == nullptr) {
        return outcome(ConversionStatus::DestinationUnwritable, false);
    }
    OutputWriter writer = make_output_writer(stream, options);
    const EncodeStop stop = encode_effect_stop(instrument, writer);
    // After an encoding error its own message is the one reported, whatever
    // the close says: the destination holds what reached it.
    switch (stop.result) {
        case EncodeResult::BadNote:
        case EncodeResult::BadWaveform: {
            fclose(stream);
            ConversionOutcome refused =
                outcome(stop.result == EncodeResult::BadNote ? ConversionStatus::BadNote
                                                             : ConversionStatus::BadWaveform,
                        true);
            refused.refused_row = stop.refused_row;
            refused.limit_row = stop.limit_row;
            return refused;
        }
        case EncodeResult::TooLong: {
            fclose(stream);
            ConversionOutcome too_long = outcome(ConversionStatus::TooLong, true);
            too_long.limit_row = stop.limit_row;
            return too_long;
        }
        case EncodeResult::Ok:
            break;
    }
    finish_output(writer);
    // A full disk must not pass for a good conversion.
    return outcome(close_destination(stream) ? ConversionStatus::Converted
                                             : ConversionStatus::DestinationUnwritable,
                   true);
}
