// One whole conversion, from the argument vector to the exit status.
#ifndef KELPWYN_CLI_RUN_H
#define KELPWYN_CLI_RUN_H

#include "converter/conversion_options.h"

struct RunOptions {
    ConversionOptions conversion;
    bool syntax_known;  // false when a --syntax named no known assembler
};

// Returns what options argv[3] onward select.
RunOptions scan_options(int argc, const char* const* argv);

// argv[1] is the source path and argv[2] the destination path, whatever they
// look like; argv[3] onward are options. Prints at most one message, on
// standard output, and returns 0 on success and 1 on any failure.
int run(int argc, const char* const* argv);

#endif
