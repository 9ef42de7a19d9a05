#include "converter/run.h"

#include <stdio.h>
#include <string.h>

#include "converter/assembler_syntax.h"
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
// Names every entry of kAssemblerSyntaxes.
const char kUnknownSyntax[] = "ERROR: --syntax takes dasm, acme, ca65, 64tass, xa or kickass\n";

// "--syntax=NAME"; a bare "--syntax" names the empty name, which is unknown.
const char kSyntaxOption[] = "--syntax";
constexpr size_t kSyntaxOptionLength = sizeof kSyntaxOption - 1;

int fail(const char* message) {
    fputs(message, stdout);
    return 1;
}

// Folds only A to Z, whatever the locale says.
char fold_case(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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

RunOptions scan_options(int argc, const char* const* argv) {
    bool binary_output = false;
    bool hexlist_output = false;
    RunOptions options{OutputForm::AssemblerSource, ByteDirective::DcB, true};
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        // The last known name wins; any unknown one fails the run, so that a
        // mistyped name is never taken for the default. Every other argument
        // that starts with "--" is ignored, as the rule below says.
        if (strncmp(arg, kSyntaxOption, kSyntaxOptionLength) == 0 &&
            (arg[kSyntaxOptionLength] == '\0' || arg[kSyntaxOptionLength] == '=')) {
            const char* name = arg + kSyntaxOptionLength;
            if (*name == '=') {
                ++name;
            }
            if (!find_assembler_syntax(name, options.directive)) {
                options.syntax_known = false;
            }
            continue;
        }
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
        options.form = OutputForm::Binary;
    } else if (hexlist_output) {
        options.form = OutputForm::HexList;
    }
    return options;
}

int run(int argc, const char* const* argv) {
    if (argc <= 2) {
        return fail(kUsage);
    }
    const RunOptions options = scan_options(argc, argv);
    if (!options.syntax_known) {
        return fail(kUnknownSyntax);
    }
    const OutputForm form = options.form;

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
    OutputWriter writer = make_output_writer(destination, form, options.directive);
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
    return close_destination(destination) ? 0 : fail(kCantWrite);
}
