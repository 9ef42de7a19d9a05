#include "cli/run.h"

#include <stdio.h>
#include <string.h>

#include "cli/open_file.h"
#include "converter/assembler_syntax.h"
#include "converter/conversion.h"
#include "converter/instrument.h"
#include "converter/messages.h"
#include "converter/output_form.h"

namespace {

// "--syntax=NAME"; a bare "--syntax" names the empty name, which is unknown.
const char kSyntaxOption[] = "--syntax";
constexpr size_t kSyntaxOptionLength = sizeof kSyntaxOption - 1;

int fail(const char* message) {
    fputs(message, stdout);
    return 1;
}

// The destination path, created (an existing file truncated) in the mode
// that the form needs: the text forms get the platform's line ends.
FILE* create_destination(const void* path, bool binary) {
    return open_file(static_cast<const char*>(path), binary ? "wb" : "w");
}

// Folds only A to Z, whatever the locale says.
char fold_case(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

RunOptions scan_options(int argc, const char* const* argv) {
    int form = 0;  // the row of kOutputForms of highest precedence that an option named
    RunOptions options{ConversionOptions{}, true};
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
            if (!find_assembler_syntax(name, options.conversion.directive)) {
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
        for (int row = 0; row < kOutputFormCount; ++row) {
            if (kOutputForms[row].option == letter &&
                kOutputForms[row].precedence > kOutputForms[form].precedence) {
                form = row;
            }
        }
    }
    options.conversion.form = kOutputForms[form].form;
    return options;
}

int run(int argc, const char* const* argv) {
    if (argc <= 2) {
        return fail(kUsageText);
    }
    const RunOptions options = scan_options(argc, argv);
    if (!options.syntax_known) {
        write_unknown_syntax_message(stdout);
        return 1;
    }

    FILE* source = open_file(argv[1], "rb");
    if (source == nullptr) {
        return fail(conversion_message(ConversionStatus::SourceUnreadable));
    }
    Instrument instrument;
    const DestinationMaker destination{create_destination, argv[2]};
    const ConversionOutcome outcome =
        convert_source(source, instrument, destination, options.conversion);
    if (outcome.status == ConversionStatus::Converted) {
        return 0;
    }
    return fail(conversion_message(outcome.status));
}
