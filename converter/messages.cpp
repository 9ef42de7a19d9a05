/*
 * Keeps the command's wording as constant text. A status becomes a message or a name by serving as
 * the index into one shared table, so both lookups depend on its row order. The unknown-syntax
 * line is written straight to a stream instead, as its list of names comes from another function.
 */
#include "converter/messages.h"

#include "converter/assembler_syntax.h"

const char kUsageText[] =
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

namespace {

struct OutcomeText {
    const char* name;
    const char* message;
};

// By ConversionStatus.
const OutcomeText kOutcomeTexts[] = {
    {"converted", ""},
    {"unreadable", "ERROR: Can't open instrumentfile\n"},
    {"not-instrument", "ERROR: File is not a Brindlewick instrument!\n"},
    {"unwritable", "ERROR: Can't write to output file.\n"},
    {"note", "ERROR: Relative note or octave 0 found\n"},
    {"waveform", "ERROR: Waveform greater than $81 found\n"},
    {"length", "ERROR: Sound effect exceeds 255 bytes\n"},
};
// A differing row count stops the build, but swapped rows still compile, so a new row must go at
// its status's numeric position.
static_assert(sizeof kOutcomeTexts / sizeof kOutcomeTexts[0] == kConversionStatusCount,
              "one name and message for each ConversionStatus");

}  // namespace

// The text is static: callers must not free it, and it stays valid for the whole run.
const char* conversion_message(ConversionStatus status) {
    return kOutcomeTexts[static_cast<int>(status)].message;
}

const char* outcome_name(ConversionStatus status) {
    return kOutcomeTexts[static_cast<int>(status)].name;
}

void write_unknown_syntax_message(FILE* stream) {
    fputs("ERROR: --syntax=NAME takes ", stream);
    write_syntax_names(stream);
    fputs("\n", stream);
}
