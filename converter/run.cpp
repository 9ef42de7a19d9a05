#include "converter/run.h"

#include <stdio.h>

#include "converter/effect_encoder.h"
#include "converter/instrument.h"
#include "converter/instrument_reader.h"
#include "converter/open_file.h"

namespace {

const char kUsage[] =
    "Usage: KELPWYN <srcfile> <destfile> <options>\n"
    "-b Produce binary output\n"
    "-c Produce output in Hollowquench format (deprecated)\n"
    "\n"
    "Takes a Brindlewick V1 or V2 instrument and outputs the corresponding Sparrow-\n"
    "glint effect data as source code (default) or binary. Things that cannot be\n"
    "converted and will result in an error:\n"
    "- Waveforms greater than $81\n"
    "- Relative notes\n"
    "- Wavetable longer than 128 bytes\n"
    "- Octave 0\n"
    "Things that will be lost in conversion:\n"
    "- Wavetable loops\n"
    "- Pulsewidth modulation\n"
    "- Filter effects\n";

const char kCantOpenSource[] = "ERROR: Can't open instrumentfile\n";
const char kNotAnInstrument[] = "ERROR: File is not a Brindlewick instrument!\n";
const char kCantWrite[] = "ERROR: Can't write to output file.\n";
const char kBadNote[] = "ERROR: Relative note or octave 0 found\n";
const char kBadWaveform[] = "ERROR: Waveform greater than $81 found\n";
const char kTooLong[] = "ERROR: Sound effect exceeds 255 bytes\n";

int fail(const char* message) {
    fputs(message, stdout);
    return 1;
}

// Folds only A to Z, whatever the locale says.
char fold_case(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Closes the destination and tells whether everything written reached it.
// The explicit flush comes first because some C runtimes (Windows' msvcrt)
// report success from fclose even when its own final flush failed.
bool close_cleanly(FILE* stream) {
    const bool flushed = fflush(stream) == 0;
    const bool had_error = ferror(stream) != 0;
    return fclose(stream) == 0 && flushed && !had_error;
}

}  // namespace

OutputForm scan_options(int argc, const char* const* argv) {
    bool binary_output = false;
    bool hexlist_output = false;
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        // Only the second character counts: -bin acts as -b, -cb as -c, and
        // --b, a lone "-" and plain words are ignored.
        if ((arg[0] != '-' && arg[0] != '/') || arg[1] == '\0') {
            continue;
        }
        const char letter = fold_case(arg[1]);
        if (letter == 'b') {
            binary_output = true;
        } else if (letter == 'c') {
            hexlist_output = true;
        }
    }
    if (binary_output) {
        return OutputForm::Binary;
    }
    return hexlist_output ? OutputForm::HexList : OutputForm::AssemblerSource;
}

int run(int argc, const char* const* argv) {
    if (argc <= 2) {
        return fail(kUsage);
    }
    const OutputForm form = scan_options(argc, argv);

    FILE* source = open_file(argv[1], "rb");
    if (source == nullptr) {
        return fail(kCantOpenSource);
    }
    Instrument instrument;
    const SourceRead outcome = read_source(source, instrument);
    // Closed before the destination exists, so one path may be both.
    fclose(source);
    if (outcome == SourceRead::ReadError) {
        return fail(kCantOpenSource);
    }
    if (outcome == SourceRead::NotRecognised) {
        return fail(kNotAnInstrument);
    }

    FILE* destination = open_file(argv[2], form == OutputForm::Binary ? "wb" : "w");
    if (destination == nullptr) {
        return fail(kCantWrite);
    }
    OutputWriter writer = make_output_writer(destination, form);
    switch (encode_effect(instrument, writer)) {
        case EncodeResult::BadNote:
            fputs(kBadNote, stdout);
            fclose(destination);
            return 1;
        case EncodeResult::BadWaveform:
            fputs(kBadWaveform, stdout);
            fclose(destination);
            return 1;
        case EncodeResult::TooLong:
            fclose(destination);
            return fail(kTooLong);
        case EncodeResult::Ok:
            break;
    }
    // A full disk must not pass for a good conversion.
    return close_cleanly(destination) ? 0 : fail(kCantWrite);
}
